// The document window's progress in its control table: the busy display in
// the sidebar's strip above "Code signing" (wheel and "Busy..."), the progress
// list on the page panel's results page, the wheel beside "Results" in the
// page list and the busy counter that shows the two.
#include "app/document/window/documentControlRows.h"

#include "app/document/window/documentControls.h"
#include "app/document/window/documentProgressPane.h"

#include "app/controls/small/taskProgress.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"

namespace documentRows {

// The wheel and label name progressIndicator as parent, so hiding that canvas hides both. Their
// positions count from the same origin as the canvas's, not from its corner: the label runs from
// 118 to 183, inside the canvas's 90 to 190. rowProgress has no parent and is switched separately.
Rows progress()
{
    using kx::ui::table::make;
    using kx::ui::table::set;
    Rows t;
    // 8
    t.push_back({8, "progressIndicator", -1, "sidebar", -1, -1, true, 90, 9, 100, 20, true, true, false, false, false, true,
                 make<kx::ui::Canvas>(), set<kx::ui::Canvas>([](auto& c) { c.setTransparent(true); }), nullptr});
    // 9
    t.push_back({9, "tbProgressWheel", -1, "progressIndicator", -1, -1, true, 97, 11, 16, 16, true, true, false, false,
                 false, true, make<kx::ui::ProgressWheel>(), nullptr, nullptr});
    // 10
    t.push_back({10, "progressLabel", -1, "progressIndicator", -1, -1, true, 118, 10, 65, 18, true, true, false, false,
                 true, true, make<kx::ui::Label>(),
                 set<kx::ui::Label>([](auto& label) {
                     // Set once; the label comes and goes with its parent canvas, not by a change
                     // of text.
                     label.setText(QStringLiteral("Busy..."));
                     label.setBold(true);
                     label.setFontSize(11);
                 }),
                 nullptr});
    // 22
    t.push_back({22, "myProgressList", -1, "PagePanel1", -1, 2, true, 221, 42, 580, 621, true, true, true, true, true, true,
                 make<TWStackView>(), stackView(80, 0),
                 bind<documentProgressPane, TWStackView>([](documentProgressPane& pane, auto& list) {
                     // Listening on the list itself logs rows from whoever adds them, including
                     // runs that reach it through list(). Code that adds a row must not log it
                     // too, or the line appears twice.
                     list.itemAdded.attach([&pane](TWStackView&, TWStackViewItem& row) { pane.rowAdded(row); });
                 })});
    // 32
    t.push_back({32, "rowProgress", -1, nullptr, -1, -1, true, 182, -68, 16, 16, true, true, false, false, false, true,
                 make<kx::ui::ProgressWheel>(), nullptr, nullptr});
    // 33
    t.push_back({33, "busyIndicator", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<taskProgress>(), nullptr,
                 bind<documentControls, taskProgress>([](documentControls& controls, auto& indicator) {
                     // Both controls are looked up when the event comes, and each update sets them
                     // either way, so the same handler shows and hides.
                     indicator.updated.attach([&controls](taskProgress& c) {
                         controls.progressIndicator().setVisible(c.isBusy());
                         // Narrower than the line above: a counter that is busy without user tasks
                         // shows the sidebar display but not the wheel beside Results.
                         controls.rowProgress().setVisible(c.hasUserTasks());
                     });
                 })});
    return t;
}

} // namespace documentRows
