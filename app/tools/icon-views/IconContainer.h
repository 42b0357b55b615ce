// The icon well: one image of an icon, drawn square at a size in points times
// a pixel multiplier. Images come in by drops, the open dialog of a double
// click, pasting and an application's icon; they leave by copying, cutting, a
// confirmed delete and the export sheet. The well never touches the icon
// document: it tells its owner through preventChange (a veto), changed and
// updatedFromFile.
#pragma once

#include "shared/bridge/gui/CGImage.h"
#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"
#include "platform/ui/controls/Canvas.h"

#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

class TWConfirmDeletePopover;
class NSSavePanel2019;

namespace kx::ui {
class MenuItem;
class PushButton;
} // namespace kx::ui

class IconContainer : public kx::ui::Canvas {
public:
    using ImageRef = std::shared_ptr<Foundation::CGImage>;

    IconContainer();
    ~IconContainer() override;

    // Edge of the icon in points.
    int imageSize = 16;
    // The icns element type the well stands for; empty for a template source.
    QString identifier;
    // Pixels per point of the element: 1, or 2 for the "@2x" sizes.
    double multiplier = 1.0;
    // The bytes of the PNG file the current image was taken from unchanged;
    // none for every other source. Loads store it before they set the image.
    std::optional<kx::MemoryBlock> imageData;

    // imageSize × multiplier with the fraction dropped.
    int pixelSize() const;

    ImageRef image() const { return mimage; }
    // Asks preventChange first; true there cancels everything.
    void setImage(ImageRef image);
    bool highlight() const { return mhighlight; }
    void setHighlight(bool on);
    bool mouseIn() const { return mmouseIn; }
    void setMouseIn(bool on);
    // A hint drawn while the well has no image.
    QString label() const { return mlabel; }
    void setLabel(const QString& text);

    // ---- events to the owner ----
    // Unhandled it reads false.
    kx::ui::Event<bool(IconContainer&, const ImageRef& newImage)> preventChange{this, "preventChange"};
    kx::ui::Event<void(IconContainer&)> changed{this, "changed"};
    kx::ui::Event<void(IconContainer&, const kx::FileItem& file)> updatedFromFile{this, "updatedFromFile"};

    // ---- loading ----
    virtual bool createFromFile(const kx::FileItem& file, QString& error);
    virtual void createFromCGImage(const CoreGraphics::Image* image);
    virtual bool setIconFromApp(const kx::FileItem& file, QString& error);
    // A size × size point square (pixels: size × multiplier, fraction
    // dropped) holding the image fitted and centred. Small images are
    // enlarged unless `enlarge` is false.
    static ImageRef createSizedCGImageFromCGImage(const CoreGraphics::Image* image, int size, double multiplier,
                                                  bool enlarge = true);

    // ---- commands ----
    void copyAsPicture();
    virtual void confirmDelete();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    // The export sheet's callback (the image file writer).
    virtual void exportPanelCompleted(const kx::FileItem& file, NSSavePanel2019& panel);

    // The popover of the last confirmDelete while it is shown.
    TWConfirmDeletePopover* deletePopover() const;

    // Edit menu handlers, registered by name.
    bool _EditCopy_Action();
    bool _EditPaste_Action();
    bool _EditClear_Action();
    bool _EditCut_Action();

    static QString kHintDragAndDrop() { return QStringLiteral("Drag & drop image here"); }

protected:
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_MouseDown(int x, int y) override;
    bool Event_DragEnter(kx::ui::DragItem& item, int action) override;
    void Event_DragExit(kx::ui::DragItem& item, int action) override;
    void Event_DropObject(kx::ui::DragItem& item, int action) override;
    void Event_Open() override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    void Event_EnableMenuItems() override;
    bool Event_ConstructContextualMenu(kx::ui::MenuItem& base, int x, int y) override;
    bool Event_ContextualMenuAction(kx::ui::MenuItem& hitItem) override;
    bool Event_KeyDown(const QString& key) override;
    void Event_DoubleClick(int x, int y) override;

private:
    // The export sheet of the contextual menu's "Export...".
    void showExportPanel();
    void paintPlaceholder(kx::ui::PaintContext& g, double w, double h);
    void paintImage(kx::ui::PaintContext& g, double w, double h);

    ImageRef mimage;
    bool mhighlight = false;
    bool mmouseIn = false;
    QString mlabel;
    // The popover of the last confirmDelete; a popover is used for one showing.
    std::shared_ptr<TWConfirmDeletePopover> mpopover;
};
