// The document window's frame: its settings and its 34 controls, made from
// one table in creation order. Each row names the control, its parent (and
// the page of the page panel it sits on), its frame in the window's content
// coordinates, its anchors and state at creation, its settings, and the
// window's handlers for its events, attached only after the settings. Every
// control exists before any of them opens; the layout test walks the table.
//
// The table comes in sections, each beside the part that owns its controls
// (documentControlRows.h names them); the window's own non-visual controls
// are here. A row's number is its place in the creation order, so the table
// is the sections' rows in the order of their numbers.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/window/documentControlRows.h"
#include "app/document/window/documentControls.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "shared/bundle/gui/halvaneLight.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/services/MainMenuBar.h"

#include "shared/kit/NotificationBus.h"

#include <algorithm>
#include <iterator>

namespace {

using kx::ui::Control;
using W = scriptEditorV4RG2;

// The window's own: the bundle inventory reader, the drop ring and the
// closing animation.
documentRows::Rows frameRows()
{
    using documentRows::bind;
    using kx::ui::table::make;
    using kx::ui::table::set;
    documentRows::Rows t;
    // 27
    t.push_back({27, "halvaneLight1", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<halvaneLight>(), nullptr,
                 bind<documentControls, halvaneLight>([](documentControls& controls, auto& reader) {
                     // The window the reader sits on is the post's sender.
                     reader.completedRead.attach([&controls, window = reader.window()->guard()](halvaneLight& c) {
                         controls.busyIndicator().backgroundTaskRemove();
                         twNotificationCenter::send(QString::fromLatin1(W::kInventoryCompleted),
                                                    kx::Variant::fromGuardedObject(c.guard()),
                                                    kx::Variant::fromGuardedObject(window));
                     });
                     reader.startedRead.attach(
                         [&controls](halvaneLight&) { controls.busyIndicator().backgroundTaskAdd(); });
                 })});
    // 28
    t.push_back({28, "dropRing", -1, nullptr, -1, -1, true, 0, -159, 100, 100, true, true, false, false, true, true,
                 make<TWDropRing>(),
                 set<TWDropRing>([](auto& ring) {
                     ring.setMode(TWDropRing::drawMode::ring);
                     ring.setCornerRadius(0);
                     ring.setInset(0);
                 }),
                 nullptr});
    // 30
    t.push_back({30, "closeAnimation", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<NSWindowCloseAnimation>(), nullptr, nullptr});
    return t;
}

std::vector<W::controlRow> makeTable()
{
    std::vector<W::controlRow> table;
    for (documentRows::Rows (*section)() : {documentRows::toolbar, documentRows::sidebar, documentRows::progress,
                                            documentRows::pageStack, documentRows::notes, frameRows}) {
        documentRows::Rows rows = section();
        std::move(rows.begin(), rows.end(), std::back_inserter(table));
    }
    std::stable_sort(table.begin(), table.end(),
                     [](const W::controlRow& a, const W::controlRow& b) { return a.number < b.number; });
    return table;
}

} // namespace

const std::vector<scriptEditorV4RG2::controlRow>& scriptEditorV4RG2::controlTable()
{
    static const std::vector<controlRow> table = makeTable();
    return table;
}

void scriptEditorV4RG2::Layout()
{
    // The program's one bar, shared with its other windows: the window's menu
    // item accessors look their items up in it.
    setMenuBar(MainMenuBar::instance());
    setTitle(QStringLiteral("Untitled"));
    setWidth(800);
    setHeight(662);
    setMinimumSize(800, 600);
    setMaximumSize(32000, 32000);
    setType(Type::Document);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setResizeable(true);
    setPlacement(2);
    setBackgroundColor(std::nullopt);
    setMenuBarVisible(true);
}

void scriptEditorV4RG2::CreateControls()
{
    kx::ui::table::Builder<scriptEditorV4RG2> builder(*this, "scriptEditorV4RG2");
    builder.whenPlaced([this](const controlRow& row, Control& placed) { m_controlSet->place(row.number, placed); });
    for (const controlRow& row : controlTable()) {
        if (row.number == 29)
            builder.build(row, std::make_unique<scriptEditorToolbarSlot>(*m_toolbar));
        else
            builder.build(row);
    }
}

kx::SQLiteDatabase* scriptEditorV4RG2::inventoryDatabase() { return m_controlSet->halvaneLight1().database(); }
bool scriptEditorV4RG2::inventoryScanning() { return m_controlSet->halvaneLight1().isRunning(); }
halvaneLight* scriptEditorV4RG2::inventoryReader() { return &m_controlSet->halvaneLight1(); }
