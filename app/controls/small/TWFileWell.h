// A container that shows one file (its icon, display name, size and
// modification date) and takes a file by drag and drop or gives the shown one
// by dragging it out. Its owner fills an action menu, reached by a small
// action button (shown while the pointer is over the well or the well has
// the focus), the Space key or a contextual click.
//
// Setters never lay the well out themselves: they request a pass, which runs
// 1 ms later from the event loop. Requests made while a pass is pending
// merge into it (the pass reads the well's state of its own moment, and the
// cause of the latest request names its animation). Passes animate once the
// well has been open 300 ms, while the user allows animation.
//
// A drop canvas covers the whole well and receives every drag into it; it
// passes presses, drags and contextual clicks on to the well, whose own
// handlers decide. The local event monitor for modifier-key changes that
// shows the contextual-menu cursor while Control is held lives only while the
// pointer is inside. A preview panel is answered through the QLDataObject
// child; the well never shows the panel itself.
#pragma once

#include "app/controls/small/TWQLPreviewController.h"
#include "app/controls/wrappers/RadoCanvasDelegate.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Url.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/art/Cursors.h"

#include <QPointF>

#include <cstdint>
#include <memory>
#include <optional>

class TWEventMonitor;

namespace kx::ui {
class Canvas;
class ImageWell;
class Label;
class MenuItem;
class PushButton;
}

class TWFileWell : public kx::ui::ContainerControl, public RadoCanvasDelegate {
public:
    // Bits of the action button's conditions; it shows above 12.
    enum : int { kFocusBit = 1, kPointerBit = 2, kHasButtonBit = 4, kEnabledBit = 8 };

    TWFileWell();
    ~TWFileWell() override;

    // ---- value and properties ----
    kx::FileItem folderitemValue() const { return mfile; }
    // Always runs, also for the file already shown.
    void folderitemValue(const kx::FileItem& value);
    QString hint() const { return mhint; }
    void hint(const QString& text);
    bool hasBackground() const;
    void hasBackground(bool show);
    bool dropRing() const { return mdropRing; }
    void dropRing(bool on);
    bool enabled() const { return kx::ui::ContainerControl::enabled(); }
    void enabled(bool on);
    bool verticalOrientation() const { return mverticalOrientation; }
    void verticalOrientation(bool vertical);
    bool hasActionButton() const { return mActionButtonStatus & kHasButtonBit; }
    void hasActionButton(bool has);
    bool allowDragFrom = false;

    // ---- layout ----
    void updateLayout(const QString& caller);
    void mUpdateLayout();
    void updateLayoutHorizontal();
    void updateLayoutVertically();
    void updateModificationDate();
    // The image for "no file" (not owned by the caller).
    static kx::ns::Object* defaultIcon();

    // ---- drops, the action menu, Quick Look ----
    void AcceptFileDrop(const QString& typeName) override;
    void fireCanAnimate();
    // The modifier monitor's action, given the native event; it answers the
    // event it was given, so the event always goes on.
    std::int64_t NSEventMonitor_action(std::int64_t event);
    // The data source's answers: 1 item while a file is set, and that file's
    // URL object (kept by the well while the panel may read it) at any index.
    std::int64_t QLDataObject_numberOfItems(std::int64_t panel);
    std::int64_t QLDataObject_itemAtIndex(std::int64_t index, std::int64_t panel);

    // ---- children ----
    kx::ui::ImageWell* background() const { return mbackground; }
    kx::ui::Label* fileNameLabel() const { return mfileNameLabel; }
    kx::ui::Label* fileModificationDateLabel() const { return mfileModificationDateLabel; }
    kx::ui::Label* fileSizeLabel() const { return mfileSizeLabel; }
    kx::ui::PushButton* actionButton() const { return mactionButton; }
    kx::ui::Canvas* Canvas1() const { return mCanvas1; }
    kx::ui::ImageWell* fileIcon() const { return mfileIconWell; }
    TWQLPreviewController::TWQLPreviewPanelDataSource* QLDataObject() const { return mQLDataObject; }

    // ---- state, for tests ----
    int actionButtonStatus() const { return mActionButtonStatus; }
    bool actionButtonShown() const { return mActionButtonStatus > 12; }
    int horizontalPadding() const { return mHorizontalPadding; }
    bool canAnimate() const { return mcanAnimate; }
    QString callUpdateLayout() const { return mcallUpdateLayout; }
    std::optional<QPointF> dropLocation() const { return mdropLocation; }
    bool isDragging() const { return misDragging; }
    int layoutPasses() const { return mlayoutPasses; }
    bool iconIsDefault() const { return miconIsDefault; }
    const std::shared_ptr<TWEventMonitor>& modifierMonitor() const { return mNSEventMonitor_Object; }
    bool hasModifierMonitor() const { return mNSEventMonitor_Object != nullptr; }
    // The well's own pointer cursor; none is the default.
    std::optional<kx::ui::CursorKind> mouseCursor() const { return mmouseCursor; }

    // ---- events to the owner ----
    kx::ui::Event<void(TWFileWell&, kx::ui::DragItem& item, int action)> DropObject{this, "DropObject"};
    kx::ui::Event<void(TWFileWell&)> Open{this, "Open"};
    // The menu may be replaced by the handler; True shows it.
    kx::ui::Event<bool(TWFileWell&, std::shared_ptr<kx::ui::MenuItem>& menu)> constructActionMenu{this, "constructActionMenu"};
    kx::ui::Event<bool(TWFileWell&, kx::ui::MenuItem& item)> menuAction{this, "menuAction"};
    kx::ui::Event<void(TWFileWell&)> valueChanged{this, "valueChanged"};
    kx::ui::Event<void(TWFileWell&)> Closing{this, "Close"};

    // ---- the container's events, handled here ----
    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    bool Event_KeyDown(const QString& key) override;
    bool Event_ConstructContextualMenu(kx::ui::MenuItem& base, int x, int y) override;
    bool Event_ContextualMenuAction(kx::ui::MenuItem& hitItem) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    void Event_GotFocus() override;
    void Event_LostFocus() override;
    bool Event_DragEnter(kx::ui::DragItem& item, int action) override;
    bool Event_DragOver(kx::ui::DragItem& item, int action) override;
    void Event_DragExit(kx::ui::DragItem& item, int action) override;
    void Event_DropObject(kx::ui::DragItem& item, int action) override;
    void Event_Resized() override {}
    void Event_Resizing() override {}

    // ---- the drop canvas and the children ----
    void Canvas1_Paint(kx::ui::PaintContext& g);
    bool Canvas1_DragEnter(kx::ui::DragItem& item, int action);
    bool Canvas1_DragOver(kx::ui::DragItem& item, int action, int x, int y);
    void Canvas1_DragExit(kx::ui::DragItem& item, int action);
    void Canvas1_DropObject(kx::ui::DragItem& item, int action);
    void actionButton_Action();

    // RadoCanvasDelegate
    void gesture_rotate(kx::ns::Handle view, const QVariantMap& event) override;
    void gesture_magnify(kx::ns::Handle view, const QVariantMap& event) override;
    void gesture_smartMagnify(kx::ns::Handle view, const QVariantMap& event) override;
    bool drawFocusRingMask(kx::ns::Handle view) override;
    bool disableBoundsClipping(kx::ns::Handle view) override;
    void viewDidChangeEffectiveAppearance(kx::ns::Handle view) override;
    void viewDidChangeBackingProperties(kx::ns::Handle view) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWFileWell>(); }

private:
    void background_Open();
    void fileIcon_Open();
    void actionButton_Open();
    void showIcon(kx::ns::Object* image, bool isDefault);
    // Tests 2 to 4 of a drag's entry: true refuses.
    bool refusesDrag(kx::ui::DragItem& item);
    void setStatusBit(int bit, bool on, const QString& cause);
    void setMouseCursor(std::optional<kx::ui::CursorKind> cursor);
    void releaseMonitor();
    void applyLabelColours();
    double labelTextWidth(const kx::ui::Label& label, const QString& text) const;

    kx::FileItem mfile;
    QString mhint;
    bool mdropRing = false;
    kx::ns::Ref<kx::ns::Object> mfileIcon;
    bool miconIsDefault = true;
    QPointF dragStart;
    bool misDragging = false;
    std::optional<QPointF> mdropLocation;
    int mHorizontalPadding = 8;
    bool mverticalOrientation = false;
    int mActionButtonStatus = 0;
    bool mcanAnimate = false;
    QString mcallUpdateLayout;
    bool mlayoutPending = false;
    int mlayoutPasses = 0;
    std::shared_ptr<TWEventMonitor> mNSEventMonitor_Object;
    kx::ns::Ref<kx::ns::Url> mQLItem;
    std::optional<kx::ui::CursorKind> mmouseCursor;

    kx::ui::ImageWell* mbackground = nullptr;
    kx::ui::Label* mfileNameLabel = nullptr;
    kx::ui::Label* mfileModificationDateLabel = nullptr;
    kx::ui::Label* mfileSizeLabel = nullptr;
    kx::ui::PushButton* mactionButton = nullptr;
    kx::ui::Canvas* mCanvas1 = nullptr;
    kx::ui::ImageWell* mfileIconWell = nullptr;
    TWQLPreviewController::TWQLPreviewPanelDataSource* mQLDataObject = nullptr;
};
