// The update window's design: its members in creation order (one table),
// its construction, the maker the window registry holds, the engine's
// signals wired to the drawing, and the members' accessors.
#include "app/tools/update-window/TLUpdateEngineV9Window.h"

#include "app/core/appkit/NSViewNotificationsHandler.h"

#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/PopupMenu.h"

#include "app/core/kit/DocumentWindows.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>

namespace {

using W = TLUpdateEngineV9Window;
using kx::ui::Control;

using namespace kx::ui::table;
using kx::ui::TextAlign;

// The two text areas' shared settings.
void textAreaSettings(kx::ui::TextArea& area)
{
    // Shared by logViewer and changeInformation, which show text the user may scroll and select
    // but not edit. With no horizontal scrollbar, reading goes in one direction only.
    area.setReadOnly(true);
    area.setStyled(true);
    area.setHasBorder(true);
    area.setScrollbarVertical(true);
    area.setScrollbarHorizontal(false);
    area.setAllowSpellChecking(true);
    area.setAllowTabs(false);
}

// Lists the window's controls as data. PagePanel1 has to come first, since rows are built in order
// and the later ones name it as their parent. A row captures no window: the handler receives the
// window when the row is built, which lets one table serve every window of this class. The event
// lambdas then hold a reference to that window, so they must not outlive it.
std::vector<W::memberRow> makeTable()
{
    std::vector<W::memberRow> t;
    // The panel fills the 600 by 400 window and grows with it. Its four pages answer to the values
    // 0 to 3 of the Page enumeration, which the page numbers in the rows below also use.
    t.push_back({.name = "PagePanel1", .left = 0, .top = 0, .width = 600, .height = 400, .lockRight = true, .lockBottom = true,
                 .make = [] { return std::make_unique<kx::ui::PagePanel>(4); },
                 .handlers = [](W& w, Control& c) {
                     auto& pages = as<kx::ui::PagePanel>(c);
                     // The first page is chosen before Change is attached, so this initial setting
                     // does not run PagePanel1_Change while the other controls are still to be
                     // made.
                     pages.setValue(0);
                     pages.Change.attach([&w](Control& s) { w.PagePanel1_Change(as<kx::ui::PagePanel>(s)); });
                 }});
    t.push_back({.name = "logViewer", .parent = "PagePanel1", .page = 1,
                 .left = 0, .top = 46, .width = 600, .height = 354, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::TextArea>(),
                 .handlers = [](W&, Control& c) {
                     auto& area = as<kx::ui::TextArea>(c);
                     textAreaSettings(area);
                     // The style is a local copy; the edits below take effect only when it is
                     // handed back with setTextStyle.
                     kx::ui::TextStyle style = area.textStyle();
                     // Menlo where the look has it, else the look's monospaced face.
                     style.fontName = QFontInfo(QFont(QStringLiteral("Menlo"))).family() == QStringLiteral("Menlo")
                                          ? QStringLiteral("Menlo")
                                          : kx::ui::appkit::NSFont::fixedPitchFamily();
                     style.fontSize = 11;
                     area.setTextStyle(style);
                 }});
    // The text column starts at 64, which is 12 points to the right of the wheel (20 + 32), and
    // ends at 580, leaving a margin of 20. The lock on the right edge keeps that margin when the
    // window is widened.
    t.push_back(label<W>({.name = "progressTitle", .parent = "PagePanel1", .page = 0,
                          .left = 64, .top = 20, .width = 516, .height = 32, .lockRight = true},
                         {.text = "Untitled", .size = 18}, [](W& w, kx::ui::Label& l) {
                             l.Open.attach([&w](Control& s) { w.progressTitle_Open(as<kx::ui::Label>(s)); });
                         }));
    t.push_back({.name = "ProgressWheel1", .parent = "PagePanel1", .page = 0,
                 .left = 20, .top = 20, .width = 32, .height = 32,
                 .make = make<kx::ui::ProgressWheel>()});
    // Hidden at first, as are the message and the buttons of this page: the page opens with just
    // the wheel and the title, its busy look.
    t.push_back({.name = "alertIcon", .parent = "PagePanel1", .page = 0,
                 .left = 20, .top = 64, .width = 32, .height = 32, .visible = false,
                 .make = make<kx::ui::ImageWell>(),
                 .handlers = [](W& w, Control& c) {
                     c.Open.attach([&w](Control& s) { w.alertIcon_Open(as<kx::ui::ImageWell>(s)); });
                 }});
    t.push_back(label<W>({.name = "progressMessage", .parent = "PagePanel1", .page = 0,
                          .left = 64, .top = 50, .width = 516, .height = 71, .lockRight = true, .visible = false},
                         {.text = "Untitled", .multiline = true}));
    // Index 1 is the button of the progress page; index 0, further down, is the one on the
    // preferences page. Both run the same handler. This one is locked to the right and bottom but
    // not to the left and top, so it keeps its size and stays 20 points from the corner (470 + 110
    // = 580, 360 + 20 = 380).
    t.push_back(button({.name = "checkAgainButton", .index = 1, .parent = "PagePanel1", .page = 0,
                        .left = 470, .top = 360, .width = 110, .height = 20, .lockLeft = false, .lockTop = false, .lockRight = true, .lockBottom = true, .visible = false},
                       {.caption = "Check Again", .isDefault = true}, &W::checkAgainButton_Action));
    // Moves with the corner like its neighbour and ends at 458, so the 12 points between the two
    // buttons hold at any window size.
    t.push_back(button({.name = "productPageButton", .parent = "PagePanel1", .page = 0,
                        .left = 348, .top = 360, .width = 110, .height = 20, .lockLeft = false, .lockTop = false, .lockRight = true, .lockBottom = true, .visible = false},
                       {.caption = "Product Page"}, &W::productPageButton_Action));
    t.push_back({.name = "appIcon", .parent = "PagePanel1", .page = 2,
                 .left = 20, .top = 20, .width = 48, .height = 48,
                 .make = make<kx::ui::ImageWell>(),
                 .handlers = [](W& w, Control& c) {
                     c.Open.attach([&w](Control& s) { w.appIcon_Open(as<kx::ui::ImageWell>(s)); });
                 }});
    t.push_back(label<W>({.name = "updateTitle", .parent = "PagePanel1", .page = 2,
                          .left = 80, .top = 23, .width = 398, .height = 20, .lockRight = true},
                         {.text = "Untitled", .size = 15}, [](W& w, kx::ui::Label& l) {
                             l.Open.attach([&w](Control& s) { w.updateTitle_Open(as<kx::ui::Label>(s)); });
                         }));
    // Released on the left and locked on the right, so it travels with the window's right edge at
    // its fixed width of 50.
    t.push_back({.name = "optionsButton", .parent = "PagePanel1", .page = 2,
                 .left = 530, .top = 23, .width = 50, .height = 26, .lockLeft = false, .lockRight = true,
                 .make = make<kx::ui::PopupMenu>(),
                 .handlers = [](W& w, Control& c) {
                     auto& p = as<kx::ui::PopupMenu>(c);
                     // These rows are placeholders; "-" stands for a separator and the empty text
                     // for the face. They carry no tags, so choosing one has no effect, and
                     // rebuildOptionsButton replaces them all once there is an update to offer.
                     for (const char* row : {"", "-", "Update Now", "Download Update...", "-", "Update Later", "-",
                                             "Ignore this version"}) {
                         if (QLatin1String(row) == QLatin1String("-"))
                             p.AddSeparator();
                         else
                             p.AddRow(QString::fromLatin1(row));
                     }
                     // Selected before Change is attached, so building the menu does not count as
                     // a choice by the user.
                     p.setSelectedRowIndex(0);
                     c.Open.attach([&w](Control& s) { w.optionsButton_Open(as<kx::ui::PopupMenu>(s)); });
                     p.Change.attach([&w](Control& s) { w.optionsButton_Change(as<kx::ui::PopupMenu>(s)); });
                     c.MouseDown.attach(
                         [&w](Control& s, int x, int y) { return w.optionsButton_MouseDown(as<kx::ui::PopupMenu>(s), x, y); });
                 }});
    t.push_back(label<W>({.name = "updateSubTitle", .parent = "PagePanel1", .page = 2,
                          .left = 80, .top = 45, .width = 398, .height = 20, .lockRight = true},
                         {.text = "Untitled", .multiline = true}));
    // The frame is one point larger than the window on three sides: from -1 to 601 across, and
    // down to 84 + 317 = 401. The left, right and bottom borders thus fall outside the window and
    // only the top one is seen, as a line under the header.
    t.push_back({.name = "changeInformation", .parent = "PagePanel1", .page = 2,
                 .left = -1, .top = 84, .width = 602, .height = 317, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::TextArea>(),
                 .handlers = [](W&, Control& c) { textAreaSettings(as<kx::ui::TextArea>(c)); }});
    // Index 0 lies on the log page and index 1 on the preferences page. They share position, look
    // and handler, because backButton_Action needs only the remembered page and not the button
    // that was clicked.
    for (int member : {0, 1})
        t.push_back(button({.name = "backButton", .index = member, .parent = "PagePanel1", .page = member == 0 ? 1 : 3,
                            .left = 20, .top = 13, .width = 70, .height = 20},
                           {.caption = "Back"}, &W::backButton_Action, [](W& w, kx::ui::PushButton& b) {
                               b.Open.attach([&w](Control& s) { w.backButton_Open(as<kx::ui::PushButton>(s)); });
                           }));
    // Locked to the bottom and not to the top, so it stays level with the two buttons at the right
    // of the page when the height changes.
    t.push_back(button({.name = "preferencesButton", .parent = "PagePanel1", .page = 0,
                        .left = 20, .top = 360, .width = 100, .height = 20, .lockTop = false, .lockBottom = true, .visible = false},
                       {.caption = "Settings"}, &W::preferencesButton_Action));
    t.push_back(label<W>({.name = "prefsLabel", .index = 0, .parent = "PagePanel1", .page = 3,
                          .left = 136, .top = 52, .width = 130, .height = 20},
                         {.text = "Check frequency", .align = TextAlign::Right}));
    t.push_back({.name = "prefsFrequencyMenu", .parent = "PagePanel1", .page = 3,
                 .left = 278, .top = 54, .width = 170, .height = 20,
                 .make = make<kx::ui::PopupMenu>(),
                 .handlers = [](W& w, Control& c) {
                     // The order of these rows, separator included, is what
                     // prefsFrequencyMenu_Open relies on when it hands out the tags by position.
                     auto& p = as<kx::ui::PopupMenu>(c);
                     p.AddRows({QStringLiteral("Every Launch"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                                QStringLiteral("Monthly")});
                     p.AddSeparator();
                     p.AddRow(QStringLiteral("Never"));
                     // Set before Change is attached. Otherwise this default row could reach
                     // prefsFrequencyMenu_Change as if the user had picked it.
                     p.setSelectedRowIndex(0);
                     c.Open.attach([&w](Control& s) { w.prefsFrequencyMenu_Open(as<kx::ui::PopupMenu>(s)); });
                     p.Change.attach([&w](Control& s) { w.prefsFrequencyMenu_Change(as<kx::ui::PopupMenu>(s)); });
                 }});
    t.push_back(label<W>({.name = "prefsLabel", .index = 1, .parent = "PagePanel1", .page = 3,
                          .left = 136, .top = 84, .width = 130, .height = 20},
                         {.text = "Prereleases", .align = TextAlign::Right}));
    t.push_back(checkBox({.name = "prefsIncludePrereleases", .parent = "PagePanel1", .page = 3,
                          .left = 278, .top = 84, .width = 170, .height = 20},
                         {.caption = "Include when checking"}, &W::prefsIncludePrereleases_Action));
    t.push_back(button({.name = "checkAgainButton", .index = 0, .parent = "PagePanel1", .page = 3,
                        .left = 245, .top = 227, .width = 110, .height = 20},
                       {.caption = "Check Again", .isDefault = true}, &W::checkAgainButton_Action));
    // Shares the header area with the title and subtitle: it has their left edge and width, and at
    // 61 to 81 it lies just above the notes, which begin at 84. It is hidden until a download is
    // drawn.
    t.push_back({.name = "downloadProgress", .parent = "PagePanel1", .page = 2,
                 .left = 80, .top = 61, .width = 398, .height = 20, .lockRight = true, .visible = false,
                 .make = make<kx::ui::ProgressBar>(),
                 .handlers = [](W&, Control& c) { as<kx::ui::ProgressBar>(c).setMaximum(0); }});
    // Starts 12 points to the right of the progress bar (80 + 398 = 478) and ends at the common
    // margin of 580. The caption given here is only the first one; buttonUpdateAction_Action
    // decides by the caption what a click does, so the text is more than a decoration.
    t.push_back(button({.name = "buttonUpdateAction", .parent = "PagePanel1", .page = 2,
                        .left = 490, .top = 57, .width = 90, .height = 20, .lockLeft = false, .lockRight = true, .visible = false},
                       {.caption = "Cancel", .isCancel = true}, &W::buttonUpdateAction_Action));
    t.push_back(button({.name = "prefsResetCache", .parent = "PagePanel1", .page = 3,
                        .left = 244, .top = 259, .width = 110, .height = 20},
                       {.caption = "Reset Cache"}, &W::prefsResetCache_Action));
    t.push_back(label<W>({.name = "prefsLabel", .index = 2, .parent = "PagePanel1", .page = 3,
                          .left = 136, .top = 116, .width = 130, .height = 20},
                         {.text = "Data last updated", .align = TextAlign::Right}));
    // Has no text at the start; Reset Cache also returns it to that state, once the feed's data is
    // gone.
    t.push_back(label<W>({.name = "PrefsLastDataUpdate", .parent = "PagePanel1", .page = 3,
                          .left = 278, .top = 116, .width = 270, .height = 20}, {}));
    t.push_back(label<W>({.name = "prefsLabel", .index = 3, .parent = "PagePanel1", .page = 3,
                          .left = 136, .top = 148, .width = 130, .height = 20},
                         {.text = "Next update check", .align = TextAlign::Right}));
    // Filled with the result of nextCheckText and likewise empty until then.
    t.push_back(label<W>({.name = "prefsNextCheckDate", .parent = "PagePanel1", .page = 3,
                          .left = 278, .top = 148, .width = 270, .height = 20}, {}));
    // The invisible observer of the notes' scrolling (the feed sync, the
    // download connection and the timers are the engine's).
    t.push_back({.name = "NSViewNotificationsHandler1", .left = 0, .top = 0, .width = 0, .height = 0,
                 .make = make<NSViewNotificationsHandler>(),
                 .handlers = [](W& w, Control& c) {
                     // The notification's fourth argument, its map of values, is not passed on:
                     // the window's handler takes only the name and the object.
                     as<NSViewNotificationsHandler>(c).notificationArrived.attach(
                         [&w](NSViewNotificationsHandler& s, const QString& name, std::int64_t object, const QVariantMap&) {
                             w.NSViewNotificationsHandler1_notificationArrived(s, name, object);
                         });
                 }});
    return t;
}

} // namespace

// The table is made on the first call and then kept for the life of the program, so the returned
// reference stays valid. Sharing it is possible because its rows hold no state of a particular
// window.
const std::vector<TLUpdateEngineV9Window::memberRow>& TLUpdateEngineV9Window::memberTable()
{
    static const std::vector<memberRow> table = makeTable();
    return table;
}

// Creates the engine together with the window and ties the two. The engine has no QObject parent;
// the window's destructor deletes it. It is held through a QPointer because it may also be deleted
// from elsewhere, and the pointer then turns null by itself.
TLUpdateEngineV9Window::TLUpdateEngineV9Window()
    : kx::ui::Window(Type::Document), m_engine(new TLUpdateEngineV9())
{
    // Layout: the window's own settings.
    setTitle(QStringLiteral("Untitled"));
    // The size the table's frames are drawn for. PagePanel1 covers exactly 600 by 400, so the
    // margins of the locked controls come out right only if the window has this size when they are
    // built.
    setBounds(left(), top(), 600, 400);
    // The height limits, 200 here and 32000 below, are the ones buttonUpdateAction_Action restores
    // after a cancelled download; change them in both places.
    setMinimumSize(400, 200);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setPlacement(3);

    // CreateControls: the page panel, then every member in the table's order.
    kx::ui::table::Builder<TLUpdateEngineV9Window>(*this, "TLUpdateEngineV9Window").buildAll(memberTable());
    AddMenuHandlers();
    // Connected last, since the engine's signals lead to drawing methods that look controls up by
    // name, and those exist only after buildAll.
    connectEngine();
}

// All connections are cut before the engine is deleted. Without that, its "destroyed" signal would
// run the closing lambda for a window that is itself being destroyed. If the engine has gone
// first, the QPointer is null and there is nothing left to do.
TLUpdateEngineV9Window::~TLUpdateEngineV9Window()
{
    if (m_engine) {
        QObject::disconnect(m_engine, nullptr, nullptr, nullptr);
        delete m_engine.data();
    }
}

// Returns the engine as a plain pointer that owns nothing: the window owns the engine, so the
// pointer is good only as long as the window lives. Callers who need the window again get it
// through ofEngine.
TLUpdateEngineV9* TLUpdateEngineV9Window::make()
{
    auto window = std::make_shared<TLUpdateEngineV9Window>();
    // Opened without showing: it keeps itself alive until it closes, and the
    // engine shows it when it has something to show.
    window->openWithoutShowing();
    return &window->engine();
}

// Searches the open windows for the one holding this very engine object; the comparison is by
// address. No link from engine to window is stored, so none can go stale when either of them is
// closed.
TLUpdateEngineV9Window* TLUpdateEngineV9Window::ofEngine(const TLUpdateEngineV9* engine)
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        if (auto* update = dynamic_cast<TLUpdateEngineV9Window*>(window); update && update->m_engine == engine)
            return update;
    return nullptr;
}

// Turns the engine's signals into calls on the window. The engine is both sender and context, so
// these connections end with it; they capture the bare window, which is sound because the
// destructor disconnects them before the window is gone.
void TLUpdateEngineV9Window::connectEngine()
{
    // Takes the plain pointer out of the QPointer, as the typed form of connect needs a pointer to
    // the sender's own class.
    TLUpdateEngineV9* e = m_engine;
    QObject::connect(e, &TLUpdateEngineV9::busyStateShown, e, [this] { drawBusyState(); });
    QObject::connect(e, &TLUpdateEngineV9::errorDisplayed, e,
                     [this](const QString& message, const QString& explanation) { drawErrorState(message, explanation); });
    QObject::connect(e, &TLUpdateEngineV9::noUpdateFound, e, [this] { drawNoUpdateState(); });
    QObject::connect(e, &TLUpdateEngineV9::updateFound, e, [this] { drawUpdatePage(); });
    QObject::connect(e, &TLUpdateEngineV9::downloadViewChanged, e, [this] { drawDownloadView(); });
    QObject::connect(e, &TLUpdateEngineV9::hideRequested, e, [this] { Hide(); });
    QObject::connect(e, &TLUpdateEngineV9::showRequested, e, [this] { Tarnkit::showWhenReady(*this); });
    // Closing may end the window's life, and the engine's with it, so nothing in this lambda
    // follows the call.
    QObject::connect(e, &TLUpdateEngineV9::closeRequested, e, [this] { Close(); });
    // The engine object gone (a reset of the engine) closes its window.
    QObject::connect(e, &QObject::destroyed, QCoreApplication::instance(), [guard = guard()] {
        // This lambda holds a weak guard in place of the window, and its context is the
        // application object, because the engine is being destroyed when it runs. If the window
        // has already gone, lock gives nothing and the signal is ignored.
        if (auto window = guard.lock())
            window->Close();
    });
}

// ---- members ----

Control& TLUpdateEngineV9Window::member(const char* name, int index) const
{
    // Each call looks the control up again by class name, member name and index; nothing is
    // cached. The name must be spelled as in the table, and an index of -1 stands for a member
    // that has none.
    return kx::ui::table::named(*this, "TLUpdateEngineV9Window", QString::fromLatin1(name), index);
}

// In these accessors the type given to the cast must agree with the control the row's maker
// creates. Renaming a member or changing its type therefore means editing the table and the
// accessor together.
kx::ui::PagePanel& W::PagePanel1() const { return as<kx::ui::PagePanel>(member("PagePanel1")); }
kx::ui::TextArea& W::logViewer() const { return as<kx::ui::TextArea>(member("logViewer")); }
kx::ui::Label& W::progressTitle() const { return as<kx::ui::Label>(member("progressTitle")); }
kx::ui::ProgressWheel& W::ProgressWheel1() const { return as<kx::ui::ProgressWheel>(member("ProgressWheel1")); }
kx::ui::ImageWell& W::alertIcon() const { return as<kx::ui::ImageWell>(member("alertIcon")); }
kx::ui::Label& W::progressMessage() const { return as<kx::ui::Label>(member("progressMessage")); }
// Index 0 is the button on the preferences page, 1 the one on the progress page.
kx::ui::PushButton& W::checkAgainButton(int index) const { return as<kx::ui::PushButton>(member("checkAgainButton", index)); }
kx::ui::PushButton& W::productPageButton() const { return as<kx::ui::PushButton>(member("productPageButton")); }
kx::ui::ImageWell& W::appIcon() const { return as<kx::ui::ImageWell>(member("appIcon")); }
kx::ui::Label& W::updateTitle() const { return as<kx::ui::Label>(member("updateTitle")); }
kx::ui::PopupMenu& W::optionsButton() const { return as<kx::ui::PopupMenu>(member("optionsButton")); }
kx::ui::Label& W::updateSubTitle() const { return as<kx::ui::Label>(member("updateSubTitle")); }
kx::ui::TextArea& W::changeInformation() const { return as<kx::ui::TextArea>(member("changeInformation")); }
// Index 0 is the button on the log page, 1 the one on the preferences page.
kx::ui::PushButton& W::backButton(int index) const { return as<kx::ui::PushButton>(member("backButton", index)); }
kx::ui::PushButton& W::preferencesButton() const { return as<kx::ui::PushButton>(member("preferencesButton")); }
// The captions of the preferences page from top to bottom: 0 check frequency, 1 prereleases, 2
// data last updated, 3 next update check.
kx::ui::Label& W::prefsLabel(int index) const { return as<kx::ui::Label>(member("prefsLabel", index)); }
kx::ui::PopupMenu& W::prefsFrequencyMenu() const { return as<kx::ui::PopupMenu>(member("prefsFrequencyMenu")); }
kx::ui::CheckBox& W::prefsIncludePrereleases() const { return as<kx::ui::CheckBox>(member("prefsIncludePrereleases")); }
kx::ui::ProgressBar& W::downloadProgress() const { return as<kx::ui::ProgressBar>(member("downloadProgress")); }
kx::ui::PushButton& W::buttonUpdateAction() const { return as<kx::ui::PushButton>(member("buttonUpdateAction")); }
kx::ui::PushButton& W::prefsResetCache() const { return as<kx::ui::PushButton>(member("prefsResetCache")); }
kx::ui::Label& W::PrefsLastDataUpdate() const { return as<kx::ui::Label>(member("PrefsLastDataUpdate")); }
kx::ui::Label& W::prefsNextCheckDate() const { return as<kx::ui::Label>(member("prefsNextCheckDate")); }
NSViewNotificationsHandler& W::NSViewNotificationsHandler1() const
{
    // Unlike the other members this one lies on the window itself, not on a page, and has a frame
    // of zero size, so it takes part in no layout.
    return as<NSViewNotificationsHandler>(member("NSViewNotificationsHandler1"));
}
