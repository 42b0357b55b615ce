// The property-list editor window: the embeddable editor over one dictionary,
// with a toolbar (add pull-down, list/XML switch, search), in one of two
// modes. File mode shows a property-list file, binds it to a platform
// document, asks about unsaved changes on close and writes XML back. Document
// mode edits a project document's own dictionary object in place; Save only
// tells the program, over the bus, that the dictionary was saved, and a close
// with edits not saved hands them to the document as a change of its own
// (which the document then asks to save, as any change), never dropping them.
//
// The window also keeps the editor's column widths in the defaults, fades
// out when it closes, imports and exports property lists, and takes part in
// window restoration (file windows only come back, through their file).
// Main thread only.
#pragma once

#include "app/core/kit/OutsideChange.h"
#include "app/core/kit/QuitLogWindow.h"
#include "app/core/services/TWRestorableWindow.h"

#include "shared/kit/NSDictionary.h"

#include "platform/core/FileItem.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/windows/Window.h"

#include <functional>
#include <memory>

class embedableDictionaryEditor;
class folderitemReference;
class NSSearchField;
class NSSearchToolbarItem;
class NSWindowCloseAnimation;
class RadoToolbarDelegate;
class TWPopupMenu;

namespace kx::ui {
class SegmentedControl;
class TextField;
class ToolbarButton;
} // namespace kx::ui

// Seven buttons; the window keeps Add and Mode, puts its controls into them
// and adds the search item.
class DictionaryEditorToolBar2 : public kx::ui::Toolbar {
public:
    DictionaryEditorToolBar2();
    kx::ui::ToolbarButton* ToolItem1 = nullptr; // "Add"
    kx::ui::ToolbarButton* ToolItem6 = nullptr;
    kx::ui::ToolbarButton* ToolItem7 = nullptr;
    kx::ui::ToolbarButton* ToolItem2 = nullptr;
    kx::ui::ToolbarButton* ToolItem4 = nullptr; // "Mode"
    kx::ui::ToolbarButton* ToolItem5 = nullptr;
    kx::ui::ToolbarButton* ToolItem3 = nullptr; // "Search"
};

class NSDictionaryEditorWindow : public kx::ui::Window, public TWRestorableWindow, public shell::QuitEditorWindow {
public:
    static inline const QString kColumnWidthsKey = QStringLiteral("NSDictionaryEditorWindow.editor.editorColumnWidths");
    static inline const QString kSavedNotification = QStringLiteral("NSDictionaryEditor.dictionary.saved");
    static inline const QString kSearchItemIdentifier = QStringLiteral("com.tarnwell.searchItem");

    NSDictionaryEditorWindow();
    ~NSDictionaryEditorWindow() override;

    // The registry's openers: a file window (the dictionary read from the
    // file, then the file), and a window on a document's own dictionary.
    // Neither is shown.
    static NSDictionaryEditorWindow* open(std::shared_ptr<Foundation::NSDictionary> dictionary, const kx::FileItem& file);
    // `editTaken` is called, at once, when a document-mode window closes with
    // edits that Save did not hand over.
    static NSDictionaryEditorWindow* edit(std::shared_ptr<Foundation::NSDictionary> dictionary,
                                          std::function<void()> editTaken = {});

    embedableDictionaryEditor& editor() const { return *m_editor; }
    TWPopupMenu& addMenu() const { return *m_addMenu; }
    NSSearchField& NSSearchField1() const { return *m_searchField; }
    DictionaryEditorToolBar2& DictionaryEditorToolBar21() const { return *m_toolbar; }
    kx::ui::SegmentedControl& tbViewMode() const { return *m_viewMode; }
    RadoToolbarDelegate& toolbarDelegate() const { return *m_toolbarDelegate; }
    kx::ui::TextField& TextField1() const { return *m_textField; }
    NSWindowCloseAnimation& closeAnimation() const { return *m_closeAnimation; }

    // File mode: the bound file at its current place; none when unbound or lost.
    kx::FileItem file() const;
    // Binds the file (a none item only drops the reference).
    void setFile(const kx::FileItem& file);
    // Document mode: the document's dictionary, shown and edited in place.
    std::shared_ptr<Foundation::NSDictionary> sourceDictionary() const { return msourceDictionary; }
    void setSourceDictionary(std::shared_ptr<Foundation::NSDictionary> dictionary);
    bool isDocumentMode() const { return msourceDictionary != nullptr; }

    // True only when a file was written.
    bool performSave(bool saveAs);
    // The bound file's name, with " - Locked" when it may not be changed.
    void showLockInTitle();

    // The native window's animation behaviour chosen at opening: 3 the
    // document window's, 2 none.
    std::int64_t animationBehavior() const { return m_animationBehavior; }
    // The search items made for the toolbar (tests read them).
    const std::vector<std::unique_ptr<NSSearchToolbarItem>>& searchItems() const { return m_searchItems; }

    // ---- restoration ----
    kx::JSONItem storeData() override { return kx::JSONItem(nullptr); }
    QString classIdentifier() override { return QStringLiteral("plistEditor"); }
    void restoreData(const kx::JSONItem&, bool&) override {}
    bool doNotRestore() override { return false; }

    // ---- the framework's events ----
    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_EnableMenuItems() override;

    // ---- control events ----
    void editor_modified();
    void editor_dictionarySet();
    void editor_viewChanged();
    void addMenu_Open();
    void addMenu_Change();
    void tbViewMode_Open();
    void tbViewMode_Action(int segment);
    void NSSearchField1_performSearch();
    std::int64_t toolbarDelegate_itemForIdentifier(const QString& identifier, bool willBeInserted);

    // ---- menu actions ----
    bool _FileImport_Action();
    bool _FileExport_Action();

private:
    using Row = kx::ui::table::Row<NSDictionaryEditorWindow>;
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void arrangeToolbar();
    // The pending XML applied to the dictionary; false (the reason shown)
    // when it cannot be read.
    bool applyPendingText();
    // Document mode's close: the edits go to the document; false when the
    // pending XML cannot be read (the window stays open).
    bool handEditToDocument();

    std::unique_ptr<folderitemReference> mfile;
    // The bound file as this window read or last wrote it.
    Tarnkit::FileOnDiskStamp m_diskStamp;
    std::shared_ptr<Foundation::NSDictionary> msourceDictionary;
    std::function<void()> m_editTaken;
    std::int64_t m_animationBehavior = 0;
    // The writer's format of the bound file: 100 XML, 200 binary.
    static constexpr std::int64_t kXMLFormat = 100;
    static constexpr std::int64_t kBinaryFormat = 200;
    std::int64_t m_fileFormat = kXMLFormat;
    // The bound file's encoding where it is XML in another than UTF-8, until
    // a save has said that it writes UTF-8.
    QString m_otherEncoding;
    std::vector<std::unique_ptr<NSSearchToolbarItem>> m_searchItems;
    std::unique_ptr<DictionaryEditorToolBar2> m_toolbar;
    embedableDictionaryEditor* m_editor = nullptr;
    TWPopupMenu* m_addMenu = nullptr;
    NSSearchField* m_searchField = nullptr;
    kx::ui::SegmentedControl* m_viewMode = nullptr;
    RadoToolbarDelegate* m_toolbarDelegate = nullptr;
    kx::ui::TextField* m_textField = nullptr;
    NSWindowCloseAnimation* m_closeAnimation = nullptr;
};
