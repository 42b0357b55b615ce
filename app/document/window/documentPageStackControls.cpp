// The document window's page area in its control table: the scroll view that
// holds the page list in the sidebar, the page panel with the settings stack
// on its first page, and the page list itself. Their events go to the page
// stack.
#include "app/document/window/documentControlRows.h"

#include "app/document/window/documentPageStack.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/controls/lists/TWSourceList.h"

#include "shared/kit/AppKit.h"

#include "platform/ui/controls/PagePanel.h"

namespace documentRows {

// Rows that raise events carry a bind step tying them to the page stack; the scroll view and
// mainArea raise none used here and leave that place null. The panel starts on value 0, the page
// mainArea's row names, so the settings show first.
Rows pageStack()
{
    using kx::ui::Control;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // Row numbers are shared out over the document's tables: 22, between 20 and 23 here, is the
    // progress list in progress(), which sits on page 2 of the PagePanel1 made here.
    Rows t;
    // 19
    t.push_back({19, "TWScrollView20201", -1, "sidebar", -1, -1, true, 0, 285, 222, 220, true, true, true, false, true, true,
                 make<TWScrollView>(),
                 set<TWScrollView>([](auto& view) {
                     // The scroll view and the list in it are both transparent so the sidebar
                     // shows through; one opaque layer would cover it.
                     view.setTransparent(true);
                     view.setScrollbarVertically(false);
                     view.setScrollbarHorizontally(false);
                     view.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
                     view.setScrollingLineStep(30);
                     view.setSelectionStyle(TWScrollView::selectionStyleValue::roundedInset);
                     view.setSelectionBackground(TWScrollView::selectionBackgroundValue::selectionMaterial);
                     // No padding and no centring keep a list shorter than the view at its edge
                     // instead of floating in the middle.
                     view.hPadding = 0;
                     view.contentsCenterHorizontally = false;
                     view.contentsCenterVertically = false;
                 }),
                 nullptr});
    // 20
    t.push_back({20, "PagePanel1", -1, nullptr, -1, -1, true, 222, 0, 578, 662, true, true, true, true, true, true,
                 [] { return std::make_unique<kx::ui::PagePanel>(4); },
                 set<kx::ui::PagePanel>([](auto& panel) { panel.setValue(0); }),
                 bind<documentPageStack, kx::ui::PagePanel>([](documentPageStack& pages, auto& panel) {
                     // The stack is captured by reference, so it must live as long as the panel
                     // can raise Change.
                     panel.Change.attach([&pages](Control&) { pages.panelChanged(); });
                 })});
    // 23
    t.push_back({23, "mainArea", -1, "PagePanel1", -1, 0, true, 222, 0, 578, 662, true, true, true, true, true, true,
                 make<TWStackView>(), stackView(0, 2), nullptr});
    // 34
    t.push_back({34, "pageSelector", -1, nullptr, -1, -1, true, -257, 292, 222, 200, true, true, true, false, true, true,
                 make<TWSourceList>(),
                 set<TWSourceList>([](auto& list) {
                     list.setTransparent(true);
                     // The order here gives the rows their numbers, General 0 to Results 6 and
                     // Notes 7. The painting handler gets nothing but that number, so inserting or
                     // moving a row shifts what the page stack must answer for.
                     for (const char* row : {"General", "Provision Profiles", "Capabilities", "Bundle Contents", "Packing",
                                             "Scripting", "Results", "Notes"})
                         list.AddRow(QString::fromUtf8(row));
                     list.setColumnCount(1);
                     // Eight rows of 24 take 192 of the list's 200; a ninth would need 216.
                     list.setRowHeight(24);
                     list.setHasHeader(false);
                     list.setHasBorder(false);
                     list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
                     list.setVibrantLabels(false);
                     list.setSize(TWSourceList::medium);
                     list.setHighlightRowID(0);
                 }),
                 bind<documentPageStack, TWSourceList>([](documentPageStack& pages, auto& list) {
                     // The stack's answer goes back to the list as the handler's result, which
                     // decides who draws the text; dropping the return would lose that choice.
                     list.cellTextPaint.attach([&pages](TWSourceList&, kx::ui::Graphics& g, int row, int, int, int) {
                         return pages.paintRowText(g, row);
                     });
                     list.Change.attach([&pages](TWSourceList& c) { pages.pageChosen(c); });
                     list.Open.attach([&pages](TWSourceList& c) { pages.listOpened(c); });
                     list.updateIconsEvent.attach([&pages](TWSourceList& c) { pages.updateListIcons(c); });
                 })});
    return t;
}

} // namespace documentRows
