// The credits editor: one styled text area over an RTF file or RTFD package,
// a toolbar with three formatting controls (system text-style fonts, system
// colours, and the theme and width switches) and the application's menu bar.
//
// The text lives only in the text area; its reader and writer read and write
// the file. The window holds the file through a reference that follows it
// when it is moved or renamed, and binds it to a platform document, which
// gives the title and lets the openers and restoration find the window by
// its file. Main thread only.
#pragma once

#include "app/core/appkit/NSSharingServiceDelegates.h"
#include "app/core/appkit/NSWindowDelegates.h"
#include "app/core/services/TWRestorableWindow.h"

#include "platform/core/FileItem.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/windows/Window.h"

#include <memory>

class folderitemReference;
class NSWindowCloseAnimation;

namespace kx::ui {
class PopupMenu;
class SegmentedControl;
class TextArea;
class ToolbarButton;
} // namespace kx::ui

// The window's toolbar: three items whose views the window puts in.
class textEditorToolbar : public kx::ui::Toolbar {
public:
    textEditorToolbar();
    kx::ui::ToolbarButton* ToolItem3 = nullptr; // "System Fonts"
    kx::ui::ToolbarButton* ToolItem1 = nullptr; // "System Colors"
    kx::ui::ToolbarButton* ToolItem2 = nullptr; // "Theme"
};

class textEditor : public kx::ui::Window,
                   public TWRestorableWindow,
                   public NSWindowDelegates::NSWindowDelegate,
                   public NSSharingServiceDelegates::NSSharingServiceDelegate {
public:
    static inline const QString kFileSavedNotification = QStringLiteral("com.tarnwell.textEditor.fileSaved");
    // The centred widths of the text area's width cycle.
    static constexpr int kWideCentredWidth = 318;
    static constexpr int kNarrowCentredWidth = 285;

    textEditor();
    ~textEditor() override;

    // A new, hidden editor bound to the file (the registry's opener).
    static textEditor* open(const kx::FileItem& file);

    kx::ui::TextArea& TextArea1() const { return *m_text; }
    textEditorToolbar& textEditorToolbar1() const { return *m_toolbar; }
    NSWindowCloseAnimation& closeAnimation() const { return *m_closeAnimation; }
    kx::ui::PopupMenu& systemFontsMenu() const { return *m_fonts; }
    kx::ui::PopupMenu& systemColorsMenu() const { return *m_colors; }
    kx::ui::SegmentedControl& otherOptions() const { return *m_options; }

    // The file at its current place; none before one is set or once it can no
    // longer be found.
    kx::FileItem fileOnDisk() const;
    // Binds the window to the file and reads it when it exists.
    void setFileOnDisk(const kx::FileItem& file);

    // Writes the text (asking for a place with saveAs, or when there is no
    // file, or after a failed read until one save succeeds); true when written.
    bool performSave(bool saveAs);

    // The native window's animation behaviour chosen at opening: 3 the
    // document window's, 2 none.
    std::int64_t animationBehavior() const { return m_animationBehavior; }

    // ---- restoration ----
    kx::JSONItem storeData() override;
    QString classIdentifier() override { return QStringLiteral("textEditor"); }
    void restoreData(const kx::JSONItem& contents, bool& declined) override;
    bool doNotRestore() override { return false; }

    // ---- the window delegate ----
    void NSWindow_didChangeOcclusionState(std::int64_t) override {}
    void NSWindow_didChangeScreen(std::int64_t window) override;
    void NSWindow_willEnterFullScreen(std::int64_t) override {}
    void NSWindow_willExitFullScreen(std::int64_t) override {}
    void NSWindow_willMove(std::int64_t) override {}
    void NSWindow_willStartLiveResize(std::int64_t) override {}
    void NSWindow_willPositionSheetUsingRect(std::int64_t, std::int64_t, Foundation::NSRect&) override {}
    void NSWindow_willUseFullScreenPresentationOptions(std::int64_t, std::uint64_t&) override {}
    void NSWindow_newWindowForTab(std::int64_t) override {}

    // ---- sharing (never offered by the window itself) ----
    void NSSharingService_didShare(std::int64_t delegate, std::int64_t service, const QVariant& items) override;
    void NSSharingService_failedToShare(std::int64_t delegate, std::int64_t service, const QVariant& items,
                                        const QVariant& error) override;
    kx::ui::Window* NSSharingService_windowForItems(std::int64_t delegate, std::int64_t service, const QVariant& items,
                                                    std::int64_t scope) override;

    // ---- the framework's events ----
    void Event_Open() override;
    void Event_Close() override;
    void Event_ContentsChanged() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_EnableMenuItems() override;
    void Event_Resized() override;
    void Event_Resizing() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

    // ---- the formatting controls ----
    void systemFontsMenu_Open();
    void systemColorsMenu_Open();
    void otherOptions_Open();
    void systemFontsMenu_Change();
    void systemColorsMenu_Change();
    void otherOptions_Pressed(int segmentIndex);
    // The symbol segment 1 shows: the width cycle's next step.
    QString widthSymbol() const { return m_widthSymbol; }

private:
    using Row = kx::ui::table::Row<textEditor>;
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void TextArea1_Open();
    void centreTextArea();
    void applyToSelection(const kx::ui::PopupMenu& menu, bool font);

    bool pasteAndMatchStyle();
    bool editWithTextEdit();

    std::unique_ptr<folderitemReference> mfileOnDisk;
    // Set by a failed read: the next save asks for a place, so the window
    // cannot replace a file it could not show.
    bool m_unreadFile = false;
    std::int64_t m_animationBehavior = 0;
    QString m_widthSymbol;
    std::unique_ptr<textEditorToolbar> m_toolbar;
    kx::ui::TextArea* m_text = nullptr;
    NSWindowCloseAnimation* m_closeAnimation = nullptr;
    kx::ui::PopupMenu* m_fonts = nullptr;
    kx::ui::PopupMenu* m_colors = nullptr;
    kx::ui::SegmentedControl* m_options = nullptr;
};
