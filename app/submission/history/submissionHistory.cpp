#include "app/submission/history/submissionHistory.h"

#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/notarizationReceiptMap.h"
#include "app/submission/history/progressWindow.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWListboxForAqua.h"
#include "app/controls/small/shellWithTag.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/MainMenuBar.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/DateTimeCaption.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"

#include <QLocale>

#include <utility>
#include <QStringList>

namespace {

const QString kGetHistory = QStringLiteral("getHistory");
const QString kGetInfo = QStringLiteral("getInfo");
const QString kLocation = QStringLiteral("submissionHistory.Shell1.Completed");

// The frame kept between runs under the window's autosave name.
QString frameKey()
{
    return QStringLiteral("NSWindow Frame ") + submissionHistory::kAutosaveName;
}

} // namespace

submissionHistory::submissionHistory()
    : kx::ui::Window(Type::Document)
{
    setTitle(QStringLiteral("Untitled"));
    setWidth(800);
    setHeight(400);
    setMinimumSize(64, 64);
    setResizeable(true);
    // The program's one bar, shared with its other windows.
    setMenuBar(MainMenuBar::instance());

    using H = submissionHistory;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    const kx::ui::table::Rows<H> rows = {
        {.name = "historyList", .left = 0, .top = 0, .width = 800, .height = 400, .lockRight = true, .lockBottom = true,
         .make = make<TWListboxForAqua>(),
         .settings = set<TWListboxForAqua>([](TWListboxForAqua& list) {
             list.setColumnCount(3);
             list.setColumnWidths(QStringLiteral("90, *, 180"));
             list.setHasHeading(true);
             list.setHeading(0, QStringLiteral("Status"));
             list.setHeading(1, QStringLiteral("Receipt"));
             list.setHeading(2, QStringLiteral("Date"));
             list.setRowHeight(24);
             list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
             list.setRowStyle(2);
             list.setScrollbarStyle(AppKit::NSScrollerStyleValue(3));
             list.setBackgroundStyle(1);
             list.setBorderStyle(0);
             list.setWallpaperTinting(0);
         }),
         .handlers = [](H& h, Control& c) {
             h.mhistoryList = &as<TWListboxForAqua>(c);
             h.mhistoryList->DoubleClick.attach([&h](Control&) { h.historyList_DoubleClick(); });
             // The list paints its own cells.
             h.mhistoryList->cellBackgroundPainta.attach([](TWListboxForAqua&, kx::ui::Graphics&, int, int) { return false; });
         }},
        {.name = "closeAnimation", .hasFrame = false,
         .make = make<NSWindowCloseAnimation>(),
         .handlers = [](H& h, Control& c) { h.mcloseAnimation = &as<NSWindowCloseAnimation>(c); }},
        {.name = "TWWC", .hasFrame = false,
         .make = make<TWWallpaperConcealer>(),
         .handlers = [](H& h, Control& c) { h.mTWWC = &as<TWWallpaperConcealer>(c); }},
    };
    kx::ui::table::Builder<H>(*this, "submissionHistory").buildAll(rows);

    mShell1 = std::make_unique<shellWithTag>();
    mShell1->setMode(kx::Shell::Mode::Asynchronous);
    QObject::connect(mShell1.get(), &kx::Shell::completed, mShell1.get(), [this] { Shell1_Completed(); });

    // Once, just after the window is made: a request already running gets its sheet.
    mTimer1 = std::make_unique<kx::Timer>();
    mTimer1->setPeriod(1);
    mTimer1->setAction([this] { Timer1_Action(); });
    mTimer1->setMode(kx::Timer::Mode::Single);

    menuHandlers().add(QStringLiteral("ViewNotarizationHistory"), [this](kx::ui::MenuItem&) {
        updateList();
        return true;
    });
    menuHandlers().add(QStringLiteral("fileClose"), [this](kx::ui::MenuItem&) {
        Close();
        return true;
    });
}

submissionHistory::~submissionHistory() = default;

void submissionHistory::setAccount(const std::shared_ptr<ASAccount>& account)
{
    if (!account)
        throw kx::NilObjectException(QStringLiteral("submissionHistory.account"));
    maccount = account;
    setTitle(account->name + QStringLiteral(" Notarization History"));
    updateList();
}

void submissionHistory::run(const QString& tag, const QStringList& arguments)
{
    if (mShell1->isRunning()) {
        // The running request is stopped; this one starts once it has ended.
        if (!m_pending)
            ++m_dropped;
        m_pending = std::make_pair(tag, arguments);
        mShell1->close();
        return;
    }
    mShell1->tag = tag;
    // The keychain reference: no password on any command line, nothing logged.
    mShell1->execute(QStringLiteral("xcrun"), arguments);
}

void submissionHistory::updateList()
{
    mhistoryList->DeleteAllRows();
    // A window not yet given its account has nothing to ask for.
    if (!maccount)
        return;
    run(kGetHistory, QStringList{QStringLiteral("altool"), QStringLiteral("--notarization-history"), QStringLiteral("0")}
                         + maccount->altoolAccountArguments(true));
    showProgress(QStringLiteral("Getting Notarization History..."), true);
}

void submissionHistory::showProgress(const QString& message, bool showWindowFirst)
{
    if (mmyprogressWindow)
        return;
    mmyprogressWindow = std::make_shared<progressWindow>();
    mmyprogressWindow->message()->setText(message);
    if (showWindowFirst && !visible())
        Show();
    mmyprogressWindow->ShowWithin(*this);
}

void submissionHistory::closeProgress()
{
    if (!mmyprogressWindow)
        return;
    Tarnkit::log(QStringLiteral("submissionHistory.Shell1.Completed closing window"));
    const auto sheet = std::move(mmyprogressWindow);
    sheet->Close();
}

void submissionHistory::Timer1_Action()
{
    if (mShell1->isRunning() && !mmyprogressWindow)
        showProgress(QStringLiteral("Getting Notarization History..."), false);
}

void submissionHistory::Shell1_Completed()
{
    if (m_dropped > 0) {
        --m_dropped;
        if (m_pending) {
            const auto [tag, arguments] = *std::exchange(m_pending, std::nullopt);
            run(tag, arguments);
        }
        return;
    }
    const QString output = mShell1->result();
    const QString tag = mShell1->tag.toString();
    if (tag.compare(kGetHistory, Qt::CaseInsensitive) == 0)
        historyCompleted(output, mShell1->exitCode());
    else if (tag.compare(kGetInfo, Qt::CaseInsensitive) == 0)
        infoCompleted(output);
    else
        closeProgress();
}

QString submissionHistory::dateText(const QString& line)
{
    const QString stamp = line.left(25);
    const std::optional<kx::DateTime> date = Tarnkit::dateFromSQLDateTime(stamp);
    if (!date)
        return stamp;
    const QString time = QLocale().toString(QTime(date->hour(), date->minute(), date->second()), QLocale::ShortFormat);
    QString text = sharedStrings::kDateTime();
    const qsizetype at = text.indexOf(QStringLiteral("<date>"));
    if (at >= 0)
        text.replace(at, 6, Tarnkit::relativeDate(*date));
    return text.replace(QStringLiteral("<time>"), time);
}

void submissionHistory::historyCompleted(const QString& output, int status)
{
    if (status != 0) {
        closeProgress();
        Tarnkit::msgBoxError(QStringLiteral("There was an error collecting the Notarization history"), output, kLocation);
        return;
    }
    QString rest = output;
    const qsizetype heading = output.indexOf(QStringLiteral("Notarization History"));
    if (heading >= 0)
        rest = output.mid(heading + 1);
    for (const QString& line : rest.split(u'\n')) {
        if (line.size() < 14 || line.at(13) != u':') {
            Tarnkit::log(QStringLiteral("submissionHistory.Shell1.Completed \"") + (line.size() >= 14 ? line.mid(13, 1) : QString())
                         + QStringLiteral("\" = ") + line);
            continue;
        }
        const QString id = line.mid(25, 37).trimmed();
        const QString statusText = line.mid(63, 8);
        const QString known = receiptUUIDResolver ? receiptUUIDResolver->lookup(id) : QString();
        mhistoryList->AddRow(QStringList{statusText, known.isEmpty() ? id : known, dateText(line)});
        mhistoryList->setRowTag(mhistoryList->lastAddedRowIndex(), id);
    }
    closeProgress();
}

void submissionHistory::historyList_DoubleClick()
{
    if (mhistoryList->selectedRowCount() != 1)
        return;
    const int row = mhistoryList->listIndex();
    displayNameTag = mhistoryList->cell(row, 1);
    const QString id = mhistoryList->rowTag(row).toString();
    run(kGetInfo, QStringList{QStringLiteral("altool"), QStringLiteral("--notarization-info"), id}
                      + maccount->altoolAccountArguments(true));
    showProgress(QStringLiteral("Getting Notarization Info..."), false);
}

void submissionHistory::infoCompleted(const QString& output)
{
    // Every request opens a window of its own, whatever the tool answered.
    if (const auto& show = WindowRegistry::instance().log.show)
        show(displayNameTag + QStringLiteral(" Information"), output);
    else
        Tarnkit::log(kLocation + QStringLiteral(" no log window for ") + displayNameTag);
    closeProgress();
}

// ---- the window ----

void submissionHistory::Event_Open()
{
    m_animationBehavior = Tarnkit::animationUse() ? 3 : 2;
    receiptUUIDResolver = notarizationReceiptMap::sharedDatabase();
    // The frame the last history window had.
    const QString stored = kx::ns::UserDefaults::standard().stringForKey(frameKey());
    const QStringList parts = stored.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() == 4) {
        bool ok[4] = {};
        const double values[4] = {parts[0].toDouble(&ok[0]), parts[1].toDouble(&ok[1]), parts[2].toDouble(&ok[2]),
                                  parts[3].toDouble(&ok[3])};
        if (ok[0] && ok[1] && ok[2] && ok[3] && values[2] >= 64 && values[3] >= 64)
            setBounds(values[0], values[1], values[2], values[3]);
    }
    kx::ui::Window::Event_Open();
}

bool submissionHistory::Event_CancelClose(bool appQuitting)
{
    const kx::ui::Application* application = kx::ui::Application::instance();
    const bool quitting = appQuitting || (application && application->isQuitting());
    if (!quitting && mcloseAnimation->shouldAnimate()) {
        mcloseAnimation->animate();
        return true;
    }
    return kx::ui::Window::Event_CancelClose(appQuitting);
}

void submissionHistory::Event_Close()
{
    (void)kx::ns::UserDefaults::standard().setString(
        QStringLiteral("%1 %2 %3 %4").arg(left()).arg(top()).arg(width()).arg(height()), frameKey());
    m_pending.reset();
    if (mShell1->isRunning()) {
        ++m_dropped;
        mShell1->close();
    }
    closeProgress();
    receiptUUIDResolver.reset();
    kx::ui::Window::Event_Close();
}

void submissionHistory::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    kx::ui::Window::Event_Paint(g, areas);
}

void submissionHistory::Event_EnableMenuItems()
{
    if (kx::ui::MenuBar* bar = menuBar())
        if (kx::ui::MenuItem* item = bar->findByName(QStringLiteral("ViewNotarizationHistory")))
            item->setEnabled(true);
    kx::ui::Window::Event_EnableMenuItems();
}

// ---- the one window per account ----

submissionHistory* submissionHistory::findFor(const QString& accountID)
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
        auto* history = dynamic_cast<submissionHistory*>(window);
        if (history && history->maccount && !accountID.isEmpty()
            && history->maccount->ID.compare(accountID, Qt::CaseInsensitive) == 0)
            return history;
    }
    return nullptr;
}

submissionHistory* submissionHistory::make()
{
    auto window = std::make_shared<submissionHistory>();
    window->Show();
    // Kept alive by itself until it closes.
    window->openWithoutShowing();
    return window.get();
}

submissionHistory* submissionHistory::open(const std::shared_ptr<ASAccount>& account)
{
    submissionHistory* window = make();
    window->setAccount(account);
    return window;
}
