// The update window's design: its members in creation order (one table),
// its construction, the maker the window registry holds, the engine's
// signals wired to the drawing, and the members' accessors.
#include "app/tools/update-window/TLUpdateEngineV9Window.h"

#include "app/core/appkit/NSViewNotificationsHandler.h"

#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/PopupMenu.h"

#include "app/core/kit/ControlTables.h"
#include "app/core/kit/DocumentWindows.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>

namespace {

using W = TLUpdateEngineV9Window;
using kx::ui::Control;

using controlTables::make;
using controlTables::as;

std::function<void(W&, Control&)> label(const QString& text, double size = 0, bool multiline = false, int align = 0)
{
    return [=](W&, Control& c) {
        auto& l = as<kx::ui::Label>(c);
        l.setText(text);
        if (size > 0)
            l.setFontSize(size);
        l.setMultiline(multiline);
        if (align)
            l.setTextAlign(align);
    };
}

std::function<void(W&, Control&)> button(const QString& caption, std::function<void(W&, kx::ui::PushButton&)> extra = {})
{
    return [=](W& w, Control& c) {
        auto& b = as<kx::ui::PushButton>(c);
        b.setCaption(caption);
        if (extra)
            extra(w, b);
    };
}

// The two text areas' shared settings.
void textAreaSettings(kx::ui::TextArea& area)
{
    area.setReadOnly(true);
    area.setStyled(true);
    area.setHasBorder(true);
    area.setScrollbarVertical(true);
    area.setScrollbarHorizontal(false);
    area.setAllowSpellChecking(true);
    area.setAllowTabs(false);
}

std::vector<W::memberRow> makeTable()
{
    std::vector<W::memberRow> t;
    const auto none = [](W&, Control&) {};
    // name, index, page, left, top, width, height, locks (l t r b), visible
    t.push_back({"logViewer", -1, 1, 0, 46, 600, 354, true, true, true, true, true, make<kx::ui::TextArea>(),
                 [](W&, Control& c) {
                     auto& area = as<kx::ui::TextArea>(c);
                     textAreaSettings(area);
                     kx::ui::TextStyle style = area.textStyle();
                     // Menlo where the look has it, else the look's monospaced face.
                     style.fontName = QFontInfo(QFont(QStringLiteral("Menlo"))).family() == QStringLiteral("Menlo")
                                          ? QStringLiteral("Menlo")
                                          : kx::ui::appkit::NSFont::fixedPitchFamily();
                     style.fontSize = 11;
                     area.setTextStyle(style);
                 }});
    t.push_back({"progressTitle", -1, 0, 64, 20, 516, 32, true, true, true, false, true, make<kx::ui::Label>(),
                 [](W& w, Control& c) {
                     label(QStringLiteral("Untitled"), 18)(w, c);
                     c.Open.attach([&w](Control& s) { w.progressTitle_Open(as<kx::ui::Label>(s)); });
                 }});
    t.push_back({"ProgressWheel1", -1, 0, 20, 20, 32, 32, true, true, false, false, true, make<kx::ui::ProgressWheel>(),
                 none});
    t.push_back({"alertIcon", -1, 0, 20, 64, 32, 32, true, true, false, false, false, make<kx::ui::ImageWell>(),
                 [](W& w, Control& c) {
                     c.Open.attach([&w](Control& s) { w.alertIcon_Open(as<kx::ui::ImageWell>(s)); });
                 }});
    t.push_back({"progressMessage", -1, 0, 64, 50, 516, 71, true, true, true, false, false, make<kx::ui::Label>(),
                 label(QStringLiteral("Untitled"), 0, true)});
    t.push_back({"checkAgainButton", 1, 0, 470, 360, 110, 20, false, false, true, true, false,
                 make<kx::ui::PushButton>(), button(QStringLiteral("Check Again"), [](W& w, kx::ui::PushButton& b) {
                     b.setDefault(true);
                     b.Action.attach([&w](Control& s) { w.checkAgainButton_Action(as<kx::ui::PushButton>(s)); });
                 })});
    t.push_back({"productPageButton", -1, 0, 348, 360, 110, 20, false, false, true, true, false,
                 make<kx::ui::PushButton>(), button(QStringLiteral("Product Page"), [](W& w, kx::ui::PushButton& b) {
                     b.Action.attach([&w](Control& s) { w.productPageButton_Action(as<kx::ui::PushButton>(s)); });
                 })});
    t.push_back({"appIcon", -1, 2, 20, 20, 48, 48, true, true, false, false, true, make<kx::ui::ImageWell>(),
                 [](W& w, Control& c) {
                     c.Open.attach([&w](Control& s) { w.appIcon_Open(as<kx::ui::ImageWell>(s)); });
                 }});
    t.push_back({"updateTitle", -1, 2, 80, 23, 398, 20, true, true, true, false, true, make<kx::ui::Label>(),
                 [](W& w, Control& c) {
                     label(QStringLiteral("Untitled"), 15)(w, c);
                     c.Open.attach([&w](Control& s) { w.updateTitle_Open(as<kx::ui::Label>(s)); });
                 }});
    t.push_back({"optionsButton", -1, 2, 530, 23, 50, 26, false, true, true, false, true, make<kx::ui::PopupMenu>(),
                 [](W& w, Control& c) {
                     auto& p = as<kx::ui::PopupMenu>(c);
                     for (const char* row : {"", "-", "Update Now", "Download Update...", "-", "Update Later", "-",
                                             "Ignore this version"}) {
                         if (QLatin1String(row) == QLatin1String("-"))
                             p.AddSeparator();
                         else
                             p.AddRow(QString::fromLatin1(row));
                     }
                     p.setSelectedRowIndex(0);
                     c.Open.attach([&w](Control& s) { w.optionsButton_Open(as<kx::ui::PopupMenu>(s)); });
                     p.Change.attach([&w](Control& s) { w.optionsButton_Change(as<kx::ui::PopupMenu>(s)); });
                     c.MouseDown.attach(
                         [&w](Control& s, int x, int y) { return w.optionsButton_MouseDown(as<kx::ui::PopupMenu>(s), x, y); });
                 }});
    t.push_back({"updateSubTitle", -1, 2, 80, 45, 398, 20, true, true, true, false, true, make<kx::ui::Label>(),
                 label(QStringLiteral("Untitled"), 0, true)});
    t.push_back({"changeInformation", -1, 2, -1, 84, 602, 317, true, true, true, true, true, make<kx::ui::TextArea>(),
                 [](W&, Control& c) { textAreaSettings(as<kx::ui::TextArea>(c)); }});
    for (int member : {0, 1})
        t.push_back({"backButton", member, member == 0 ? 1 : 3, 20, 13, 70, 20, true, true, false, false,
                     true, make<kx::ui::PushButton>(), button(QStringLiteral("Back"), [](W& w, kx::ui::PushButton& b) {
                         b.Open.attach([&w](Control& s) { w.backButton_Open(as<kx::ui::PushButton>(s)); });
                         b.Action.attach([&w](Control& s) { w.backButton_Action(as<kx::ui::PushButton>(s)); });
                     })});
    t.push_back({"preferencesButton", -1, 0, 20, 360, 100, 20, true, false, false, true, false,
                 make<kx::ui::PushButton>(), button(QStringLiteral("Settings"), [](W& w, kx::ui::PushButton& b) {
                     b.Action.attach([&w](Control& s) { w.preferencesButton_Action(as<kx::ui::PushButton>(s)); });
                 })});
    t.push_back({"prefsLabel", 0, 3, 136, 52, 130, 20, true, true, false, false, true, make<kx::ui::Label>(),
                 label(QStringLiteral("Check frequency"), 0, false, 3)});
    t.push_back({"prefsFrequencyMenu", -1, 3, 278, 54, 170, 20, true, true, false, false, true,
                 make<kx::ui::PopupMenu>(), [](W& w, Control& c) {
                     auto& p = as<kx::ui::PopupMenu>(c);
                     p.AddRows({QStringLiteral("Every Launch"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                                QStringLiteral("Monthly")});
                     p.AddSeparator();
                     p.AddRow(QStringLiteral("Never"));
                     p.setSelectedRowIndex(0);
                     c.Open.attach([&w](Control& s) { w.prefsFrequencyMenu_Open(as<kx::ui::PopupMenu>(s)); });
                     p.Change.attach([&w](Control& s) { w.prefsFrequencyMenu_Change(as<kx::ui::PopupMenu>(s)); });
                 }});
    t.push_back({"prefsLabel", 1, 3, 136, 84, 130, 20, true, true, false, false, true, make<kx::ui::Label>(),
                 label(QStringLiteral("Prereleases"), 0, false, 3)});
    t.push_back({"prefsIncludePrereleases", -1, 3, 278, 84, 170, 20, true, true, false, false, true,
                 make<kx::ui::CheckBox>(), [](W& w, Control& c) {
                     auto& box = as<kx::ui::CheckBox>(c);
                     box.setCaption(QStringLiteral("Include when checking"));
                     box.Action.attach([&w](Control& s) { w.prefsIncludePrereleases_Action(as<kx::ui::CheckBox>(s)); });
                 }});
    t.push_back({"checkAgainButton", 0, 3, 245, 227, 110, 20, true, true, false, false, true, make<kx::ui::PushButton>(),
                 button(QStringLiteral("Check Again"), [](W& w, kx::ui::PushButton& b) {
                     b.setDefault(true);
                     b.Action.attach([&w](Control& s) { w.checkAgainButton_Action(as<kx::ui::PushButton>(s)); });
                 })});
    t.push_back({"downloadProgress", -1, 2, 80, 61, 398, 20, true, true, true, false, false,
                 make<kx::ui::ProgressBar>(), [](W&, Control& c) { as<kx::ui::ProgressBar>(c).setMaximum(0); }});
    t.push_back({"buttonUpdateAction", -1, 2, 490, 57, 90, 20, false, true, true, false, false,
                 make<kx::ui::PushButton>(), button(QStringLiteral("Cancel"), [](W& w, kx::ui::PushButton& b) {
                     b.setCancel(true);
                     b.Action.attach([&w](Control& s) { w.buttonUpdateAction_Action(as<kx::ui::PushButton>(s)); });
                 })});
    t.push_back({"prefsResetCache", -1, 3, 244, 259, 110, 20, true, true, false, false, true, make<kx::ui::PushButton>(),
                 button(QStringLiteral("Reset Cache"), [](W& w, kx::ui::PushButton& b) {
                     b.Action.attach([&w](Control& s) { w.prefsResetCache_Action(as<kx::ui::PushButton>(s)); });
                 })});
    t.push_back({"prefsLabel", 2, 3, 136, 116, 130, 20, true, true, false, false, true, make<kx::ui::Label>(),
                 label(QStringLiteral("Data last updated"), 0, false, 3)});
    t.push_back({"PrefsLastDataUpdate", -1, 3, 278, 116, 270, 20, true, true, false, false, true, make<kx::ui::Label>(),
                 label(QString())});
    t.push_back({"prefsLabel", 3, 3, 136, 148, 130, 20, true, true, false, false, true, make<kx::ui::Label>(),
                 label(QStringLiteral("Next update check"), 0, false, 3)});
    t.push_back({"prefsNextCheckDate", -1, 3, 278, 148, 270, 20, true, true, false, false, true, make<kx::ui::Label>(),
                 label(QString())});
    // The invisible observer of the notes' scrolling (the feed sync, the
    // download connection and the timers are the engine's).
    t.push_back({"NSViewNotificationsHandler1", -1, -1, 0, 0, 0, 0, true, true, false, false, true,
                 make<NSViewNotificationsHandler>(), [](W& w, Control& c) {
                     as<NSViewNotificationsHandler>(c).notificationArrived.attach(
                         [&w](NSViewNotificationsHandler& s, const QString& name, std::int64_t object, const QVariantMap&) {
                             w.NSViewNotificationsHandler1_notificationArrived(s, name, object);
                         });
                 }});
    return t;
}

} // namespace

const std::vector<TLUpdateEngineV9Window::memberRow>& TLUpdateEngineV9Window::memberTable()
{
    static const std::vector<memberRow> table = makeTable();
    return table;
}

TLUpdateEngineV9Window::TLUpdateEngineV9Window()
    : kx::ui::Window(Type::Document), m_engine(new TLUpdateEngineV9())
{
    // Layout: the window's own settings.
    setTitle(QStringLiteral("Untitled"));
    setBounds(left(), top(), 600, 400);
    setMinimumSize(400, 200);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setPlacement(3);

    // CreateControls: the page panel, then every member in the table's order.
    auto panel = std::make_unique<kx::ui::PagePanel>(4);
    panel->setName(QStringLiteral("PagePanel1"));
    panel->setFrame(0, 0, 600, 400);
    panel->setLocks(true, true, true, true);
    auto* pages = addControl(std::move(panel));
    pages->setValue(0);
    pages->Change.attach([this](Control& s) { PagePanel1_Change(as<kx::ui::PagePanel>(s)); });
    for (const memberRow& row : memberTable()) {
        std::unique_ptr<Control> made = row.make();
        made->setName(QString::fromLatin1(row.name));
        made->setIndex(row.index);
        made->setFrame(row.left, row.top, row.width, row.height);
        made->setLocks(row.lockLeft, row.lockTop, row.lockRight, row.lockBottom);
        Control* placed = row.page >= 0 ? pages->addControlToPage(std::move(made), row.page) : addControl(std::move(made));
        placed->setVisible(row.visible);
        row.settings(*this, *placed);
    }
    AddMenuHandlers();
    connectEngine();
}

TLUpdateEngineV9Window::~TLUpdateEngineV9Window()
{
    if (m_engine) {
        QObject::disconnect(m_engine, nullptr, nullptr, nullptr);
        delete m_engine.data();
    }
}

TLUpdateEngineV9* TLUpdateEngineV9Window::make()
{
    auto window = std::make_shared<TLUpdateEngineV9Window>();
    // Opened without showing: it keeps itself alive until it closes, and the
    // engine shows it when it has something to show.
    window->openWithoutShowing();
    return &window->engine();
}

TLUpdateEngineV9Window* TLUpdateEngineV9Window::ofEngine(const TLUpdateEngineV9* engine)
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        if (auto* update = dynamic_cast<TLUpdateEngineV9Window*>(window); update && update->m_engine == engine)
            return update;
    return nullptr;
}

void TLUpdateEngineV9Window::connectEngine()
{
    TLUpdateEngineV9* e = m_engine;
    QObject::connect(e, &TLUpdateEngineV9::busyStateShown, e, [this] { drawBusyState(); });
    QObject::connect(e, &TLUpdateEngineV9::errorDisplayed, e,
                     [this](const QString& message, const QString& explanation) { drawErrorState(message, explanation); });
    QObject::connect(e, &TLUpdateEngineV9::noUpdateFound, e, [this] { drawNoUpdateState(); });
    QObject::connect(e, &TLUpdateEngineV9::updateFound, e, [this] { drawUpdatePage(); });
    QObject::connect(e, &TLUpdateEngineV9::downloadViewChanged, e, [this] { drawDownloadView(); });
    QObject::connect(e, &TLUpdateEngineV9::hideRequested, e, [this] { Hide(); });
    QObject::connect(e, &TLUpdateEngineV9::showRequested, e, [this] { Tarnkit::showWhenReady(*this); });
    QObject::connect(e, &TLUpdateEngineV9::closeRequested, e, [this] { Close(); });
    // The engine object gone (a reset of the engine) closes its window.
    QObject::connect(e, &QObject::destroyed, QCoreApplication::instance(), [guard = guard()] {
        if (auto window = guard.lock())
            window->Close();
    });
}

// ---- members ----

Control& TLUpdateEngineV9Window::member(const char* name, int index) const
{
    return controlTables::named(*this, "TLUpdateEngineV9Window", QString::fromLatin1(name), index);
}

kx::ui::PagePanel& W::PagePanel1() const { return as<kx::ui::PagePanel>(member("PagePanel1")); }
kx::ui::TextArea& W::logViewer() const { return as<kx::ui::TextArea>(member("logViewer")); }
kx::ui::Label& W::progressTitle() const { return as<kx::ui::Label>(member("progressTitle")); }
kx::ui::ProgressWheel& W::ProgressWheel1() const { return as<kx::ui::ProgressWheel>(member("ProgressWheel1")); }
kx::ui::ImageWell& W::alertIcon() const { return as<kx::ui::ImageWell>(member("alertIcon")); }
kx::ui::Label& W::progressMessage() const { return as<kx::ui::Label>(member("progressMessage")); }
kx::ui::PushButton& W::checkAgainButton(int index) const { return as<kx::ui::PushButton>(member("checkAgainButton", index)); }
kx::ui::PushButton& W::productPageButton() const { return as<kx::ui::PushButton>(member("productPageButton")); }
kx::ui::ImageWell& W::appIcon() const { return as<kx::ui::ImageWell>(member("appIcon")); }
kx::ui::Label& W::updateTitle() const { return as<kx::ui::Label>(member("updateTitle")); }
kx::ui::PopupMenu& W::optionsButton() const { return as<kx::ui::PopupMenu>(member("optionsButton")); }
kx::ui::Label& W::updateSubTitle() const { return as<kx::ui::Label>(member("updateSubTitle")); }
kx::ui::TextArea& W::changeInformation() const { return as<kx::ui::TextArea>(member("changeInformation")); }
kx::ui::PushButton& W::backButton(int index) const { return as<kx::ui::PushButton>(member("backButton", index)); }
kx::ui::PushButton& W::preferencesButton() const { return as<kx::ui::PushButton>(member("preferencesButton")); }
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
    return as<NSViewNotificationsHandler>(member("NSViewNotificationsHandler1"));
}
