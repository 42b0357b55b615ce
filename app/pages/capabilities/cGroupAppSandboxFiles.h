// The "App Sandbox Files && Folders" page: which App Sandbox file-access
// entitlements the processed application receives, and the absolute paths a
// debugging build may read and write.
//
// Five two-segment access-level controls (Open and Save dialogs, Downloads,
// Movies, Music, Pictures) each store at most one of their two keys: "Read"
// alone stores the read-only key, "Write" (which means read and write, and
// is never shown without "Read") stores the read-write key alone. Both keys
// stored by hand show as read-write and stay until the next click. The two
// bookmark segments are independent; the executables box stores true or
// nothing. Segments and the box write only when the user clicks them; a
// fill changes nothing. Under the segment keys only a Boolean true or a
// non-zero number reads as on; the box ticks only for a number that is true.
//
// The "Debugging Only Paths" list edits the array of paths in the debugging
// entitlements in place (the list marks the document after each change).
// Entries come from file and folder panels (a folder's path gets its final
// "/"), typing, and drops of files, folders or text, one entry per line; a
// drop of the list's own dragged rows adds them again, as any text drop
// does. A drag over the list pushes a drag cursor and its exit or drop pops
// only what it pushed, so a cursor another part of the program pushed stays.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <QString>

#include <array>

class checkBoxWithTag;
class darkSegmentedControl;
class iconWell;
class NSArrayStringListForAqua;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ns {
class Object;
}

namespace kx::ui {
class DragItem;
class Label;
class PopupMenu;
}

class cGroupAppSandboxFiles : public controlsHolder {
public:
    // One access-level control: its two entitlement keys (read-only,
    // read-write) and the help texts of its two segments.
    struct AccessLevel {
        const char* control;
        QString key0;
        QString key1;
        QString help0;
        QString help1;
    };
    static const std::array<AccessLevel, 5>& accessLevels();

    static constexpr const char* kBookmarksAppKey = "com.apple.security.files.bookmarks.app-scope";
    static constexpr const char* kBookmarksDocumentKey = "com.apple.security.files.bookmarks.document-scope";
    static constexpr const char* kExecutablesKey = "com.apple.security.files.user-selected.executable";
    static constexpr const char* kDebuggingPathsKey =
        "com.apple.security.temporary-exception.files.absolute-path.read-write";

    cGroupAppSandboxFiles();

    // The image of a label icon member (5 to 9, 11, 12); nil for another
    // member or an image this system lacks.
    static kx::ns::Object* labelIconImage(int member);
    // A chosen folder's entry: its path with a final "/".
    static QString folderEntry(const QString& path);

    // ---- controls ----
    TWGroupBox* appSandbox() const { return mappSandbox; }
    // Members 11 to 17.
    kx::ui::Label* tLabel(int index) const;
    // Members 5 to 9, 11, 12.
    iconWell* tlabelIcon(int index) const;
    darkSegmentedControl* dialogAccess() const { return mlevels[0]; }
    darkSegmentedControl* downloadsFolderAccess() const { return mlevels[1]; }
    darkSegmentedControl* moviesFolderAccess() const { return mlevels[2]; }
    darkSegmentedControl* musicFolderAccess() const { return mlevels[3]; }
    darkSegmentedControl* picturesFolderAccess() const { return mlevels[4]; }
    // The five access-level controls in the order of accessLevels().
    darkSegmentedControl* accessLevelControl(int index) const;
    darkSegmentedControl* bookmarksAccess() const { return mbookmarksAccess; }
    checkBoxWithTag* createExecutables() const { return mcreateExecutables; }
    kx::ui::Label* Label1() const { return mLabel1; }
    iconWell* sectionIcon() const;
    kx::ui::Label* sectionTitle() const;
    TWDisclosureTriangle* DisclosureTriangle1() const;
    TWGroupBox* GroupBox1() const { return mGroupBox1; }
    NSArrayStringListForAqua* debuggingPaths() const { return mdebuggingPaths; }
    kx::ui::PopupMenu* addMenu() const { return maddMenu; }

    // ---- handlers ----
    virtual void tlabelIcon_Open(iconWell& icon);
    // The one body of the five access-level controls.
    virtual void accessLevel_Action(darkSegmentedControl& control, int segment);
    virtual void bookmarksAccess_Action(int segment);
    virtual void createExecutables_Action();
    virtual void debuggingPaths_Open();
    virtual void debuggingPaths_updated();
    // False: no drag is refused.
    virtual bool debuggingPaths_DragEnter(kx::ui::DragItem& drag, int action);
    virtual void debuggingPaths_DragExit(kx::ui::DragItem& drag, int action);
    virtual void debuggingPaths_DropObject(kx::ui::DragItem& drag, int action);
    // Starts the drag itself; false.
    virtual bool debuggingPaths_DragRow(kx::ui::DragItem& drag, int row);
    virtual void addMenu_Open();
    virtual void addMenu_Change();

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_collapsedChanged(bool collapsed) override;

    // Drag cursors this page pushed and has not popped yet (tests).
    int pushedCursors() const { return m_pushedCursors; }

private:
    void layOut();
    void selectFiles();
    void selectFolder();
    void popPushedCursor();

    TWGroupBox* mappSandbox = nullptr;
    std::array<kx::ui::Label*, 7> mtLabel{};
    std::array<iconWell*, 8> mtlabelIcon{};
    std::array<darkSegmentedControl*, 5> mlevels{};
    darkSegmentedControl* mbookmarksAccess = nullptr;
    checkBoxWithTag* mcreateExecutables = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    TWGroupBox* mGroupBox1 = nullptr;
    NSArrayStringListForAqua* mdebuggingPaths = nullptr;
    kx::ui::PopupMenu* maddMenu = nullptr;
    int m_pushedCursors = 0;
};
