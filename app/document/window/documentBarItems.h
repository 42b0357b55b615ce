// The items of a document window's menu bar by name: one accessor per item,
// for the window, its menus part and the tests. Main thread only.
#pragma once

#include <vector>

namespace kx::ui {
class MenuItem;
}

// The items of the program's menu bar, menu by menu, in the bar's order: the
// names of the item accessors (documentBarItems).
#define KX_DOCUMENT_BAR_ITEMS(X) \
    X(FileMenu) X(FileNew) X(FileOpen) X(FileOpenRecent) X(UntitledSeparator) X(FileClose) X(FileCloseAll) \
    X(FileSave) X(FileDuplicate) X(FileSaveAs) X(FileRename) X(FileMovefileto) X(UntitledSeparator18) \
    X(FileExport) X(FileImport) X(FileShrinkIcon) X(UntitledSeparator0) X(FileShowinFinder) X(UntitledSeparator1) \
    X(FileWrapApplication) X(UntitledSeparator12) X(FileQuit) \
    X(EditMenu) X(EditUndo) X(EditSeparator1) X(EditCut) X(EditCopy) X(EditPaste) X(EditPasteandMatchStyle) \
    X(editcopyAsIcon) X(editPasteIcon) X(EditClear) X(EditSeparator2) X(EditSelectAll) X(UntitledSeparator2) \
    X(EditFind) X(EditFindNext) \
    X(UntitledSeparator19) X(EditEditInfoplist) X(EditEditEntitlements) X(EditEditinheritedentitlements) \
    X(EditDebuggingEntitlements) X(UntitledSeparator5) X(EditAdvancedOptions) X(UntitledSeparator17) \
    X(UntitledSeparator16) X(UntitledSeparator4) X(EditPreferences) X(EditDumpHalvaneLightDatabase) \
    X(ViewMenu) X(ViewNextTab) X(ViewPreviousTab) X(ViewMoveTabtoWindow) X(ViewMergeAllWindows) \
    X(UntitledSeparator7) X(ViewWrappingLog) X(ViewLastWrappingSessionLog) X(ViewDebugLog) \
    X(UntitledSeparator3) X(ViewClearResults) X(UntitledSeparator13) X(ViewNotarizationHistory) \
    X(UntitledSeparator9) X(ViewZoomIn) X(ViewZoomOut) X(ViewZoomto100) X(viewIntheDock) \
    X(WindowMenu) \
    X(HelpMenu) X(HelpAboutAppname) X(UntitledSeparator6) X(HelpCheckforUpdates) X(UntitledSeparator8) \
    X(HelpCodesigningDiagnostics) X(UntitledSeparator10) X(HelpContactTarnwellforsupportorFeedback) \
    X(UntitledSeparator14) X(HelpWriteareviewofKestrix) X(HelpVisittheTarnwellWebsite) \
    X(HelpTryaPrereleaseversionofKestrix) X(HelpJointheTarnwellmailinglist) X(HelpFollowTarnwellonSocialMedia) \
    X(HelpSpreadthewordaboutKestrix) X(UntitledSeparator11) X(HelpapplicationHelp) X(UntitledSeparator15) \
    X(HelpStartDetailedLogging)

// The items of a document window's menu bar, one accessor per item named as
// the item (letter case as the bar spells it), each looking its item up by
// name in the given bar; null when that bar lacks it. They stand apart from
// the window's members because a command handler and its item share a name.
class documentBarItems {
public:
    explicit documentBarItems(const kx::ui::MenuItem* bar) : m_bar(bar) {}
#define KX_DOCUMENT_BAR_ITEM(name) \
    kx::ui::MenuItem* name() const { return find(#name); }
    KX_DOCUMENT_BAR_ITEMS(KX_DOCUMENT_BAR_ITEM)
#undef KX_DOCUMENT_BAR_ITEM
    // Every accessor's name, in the bar's order.
    static const std::vector<const char*>& names();

private:
    kx::ui::MenuItem* find(const char* name) const;
    const kx::ui::MenuItem* m_bar;
};
