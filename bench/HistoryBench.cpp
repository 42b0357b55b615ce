// The notarization history at scale. The altool stand-in lists an account's
// 1,000 requests from the local notary service (a page of 50, then all
// 1,000 on one page); the receipt map of 10,000 rows answers 1,000 lookups;
// the history window turns the 1,000-request listing into rows (parse,
// lookups, rows, its progress sheet) from a child that only prints the
// listing, set beside that bare child.
// Targets (recorded, not asserted): the stand-in within 0.5 s; parse,
// lookups and rows within 100 ms. Measured (Release, the shared 15-core
// machine at a load of about 10): the stand-in 353 ms for a page of 50 and
// 351 ms for all 1,000 (most of it the password check's key derivation);
// 1,000 lookups 16.4 ms; the window's reload 59.7 ms, of which the bare
// child takes 2.9 ms. Filling the map one record at a time, as the job
// queue does, took 20 s for the 10,000 rows (each insert is its own
// transaction on disk).
//
//   history_bench <build folder>
#include "bench/KitBenchMain.h"
#include "bench/Smallest.h"

#include "app/controls/lists/TWListboxForAqua.h"
#include "app/controls/small/shellWithTag.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/services/NotificationCenter.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/notarizationReceiptMap.h"
#include "app/submission/history/submissionHistory.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/SystemLog.h"
#include "platform/system/OwnWrite.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>

#include <cstdio>
#include <cstdlib>

namespace {

const int kRequests = kxbench::sized(1000, 20);
const int kReceipts = kxbench::sized(10000, 100);
const QString kAppleId = QStringLiteral("dev@example.com");
const QByteArray kPassword = "abcd-efgh-ijkl-mnop";

QString gBuild;
QString gWork;
QStringList gIds;   // the service's requests, oldest first
std::shared_ptr<notarizationReceiptMap> gMap;
std::shared_ptr<ASAccount> gAccount;

QString requestId(int index)
{
    return QStringLiteral("2D1A4C9E-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'));
}

QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KX_NOTARY_SERVICE"), gWork + QStringLiteral("/service"));
    environment.insert(QStringLiteral("KX_BENCH_PASSWORD"), QString::fromLatin1(kPassword));
    return environment;
}

QByteArray runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        std::exit(1);
    }
    return process.readAllStandardOutput();
}

QByteArray listHistory()
{
    return runTool(gBuild + QStringLiteral("/toolbox/usr/bin/altool"),
                   {QStringLiteral("--notarization-history"), QStringLiteral("0"), QStringLiteral("-u"), kAppleId,
                    QStringLiteral("-p"), QStringLiteral("@env:KX_BENCH_PASSWORD")});
}

// An account on the service and its 1,000 requests, written straight into
// the service's state (judging 1,000 archives is not what is measured).
void makeService()
{
    const QString notary = gBuild + QStringLiteral("/bin/kx-notary");
    runTool(notary, {QStringLiteral("add-account"), kAppleId, QStringLiteral("TEAM123456")}, kPassword + '\n');
    const QString statePath = gWork + QStringLiteral("/service/state.json");
    QFile in(statePath);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no service state at %s\n", qPrintable(statePath));
        std::exit(1);
    }
    QJsonObject state = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonObject all;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-kRequests);
    for (int i = 0; i < kRequests; ++i) {
        const QString id = requestId(i);
        gIds << id;
        all.insert(id, QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("name"), QStringLiteral("Bench %1.zip").arg(i)},
                                   {QStringLiteral("sha256"), QString(64, u'0')},
                                   {QStringLiteral("appleId"), kAppleId},
                                   {QStringLiteral("teamId"), QStringLiteral("TEAM123456")},
                                   {QStringLiteral("created"), start.addSecs(qint64(i) * 86400).toString(Qt::ISODateWithMs)},
                                   {QStringLiteral("judged"), i % 7 == 0 ? QStringLiteral("Invalid") : QStringLiteral("Accepted")},
                                   {QStringLiteral("polls"), 5},
                                   {QStringLiteral("ticketsIssued"), false}});
    }
    state.insert(QStringLiteral("submissions"), all);
    QFile out(statePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(state).toJson()) <= 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(statePath));
        std::exit(1);
    }
}

// The window's map: every other request of the service among 10,000 rows,
// made in one transaction (the map writes its file out whole on each record
// it adds, one submission at a time) and then read by the map.
void makeReceiptMap()
{
    QElapsedTimer timer;
    timer.start();
    auto folder = kx::system::HeldFolder::open(gWork);
    if (!folder) {
        std::fprintf(stderr, "the work folder cannot be held: %s\n", qPrintable(folder.error()));
        std::exit(1);
    }
    {
        // Made in memory and written out whole, as the map writes its file.
        kx::SQLiteDatabase database;
        if (!database.openInMemory() || !database.execute(QStringLiteral("CREATE TABLE map ( id TEXT PRIMARY KEY, display TEXT );"))
            || !database.begin()) {
            std::fprintf(stderr, "the receipt database cannot be made: %s\n", qPrintable(database.errorMessage()));
            std::exit(1);
        }
        for (int i = 0; i < kReceipts; ++i) {
            const QString id = i < kRequests && i % 2 == 0 ? gIds.at(i) : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            database.execute(QStringLiteral("INSERT INTO map (id, display) VALUES (?, ?)"),
                             {kx::Variant(id), kx::Variant(QStringLiteral("Archive %1.zip").arg(i))});
        }
        database.commit();
        const auto written =
            kx::system::writeOwnFile(folder->descriptor(), QStringLiteral("receiptDatabase.sqlite"), database.serialized());
        if (!written) {
            std::fprintf(stderr, "the receipt database cannot be written: %s\n", qPrintable(written.error()));
            std::exit(1);
        }
    }
    gMap = std::make_shared<notarizationReceiptMap>(std::make_shared<const kx::system::HeldFolder>(std::move(*folder)),
                                                    QStringLiteral("receiptDatabase.sqlite"));
    if (!gMap->hasConnection()) {
        std::fprintf(stderr, "the receipt map cannot be opened: %s\n", qPrintable(gMap->error));
        std::exit(1);
    }
    std::printf("receipt map: %d rows made and read in %lld ms\n", kReceipts, static_cast<long long>(timer.elapsed()));
}

void BM_StandInHistoryPageOf50(benchmark::State& state)
{
    runTool(gBuild + QStringLiteral("/bin/kx-notary"), {QStringLiteral("set"), QStringLiteral("history-page-size"), QStringLiteral("50")});
    for (auto _ : state)
        benchmark::DoNotOptimize(listHistory());
}
BENCHMARK(BM_StandInHistoryPageOf50)->Unit(benchmark::kMillisecond);

void BM_StandInHistoryAllOnOnePage(benchmark::State& state)
{
    runTool(gBuild + QStringLiteral("/bin/kx-notary"),
            {QStringLiteral("set"), QStringLiteral("history-page-size"), QString::number(kRequests)});
    for (auto _ : state)
        benchmark::DoNotOptimize(listHistory());
}
BENCHMARK(BM_StandInHistoryAllOnOnePage)->Unit(benchmark::kMillisecond);

void BM_ReceiptMapLookups(benchmark::State& state)
{
    for (auto _ : state) {
        int known = 0;
        for (const QString& id : gIds)
            known += gMap->lookup(id).isEmpty() ? 0 : 1;
        if (known != kRequests / 2) {
            state.SkipWithError("the map named the wrong requests");
            break;
        }
    }
}
BENCHMARK(BM_ReceiptMapLookups)->Unit(benchmark::kMillisecond);

bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// The child alone: the scripted xcrun printing the captured listing.
void BM_ListingChildAlone(benchmark::State& state)
{
    for (auto _ : state) {
        shellWithTag shell;
        shell.setMode(kx::Shell::Mode::Asynchronous);
        bool ended = false;
        QObject::connect(&shell, &kx::Shell::completed, &shell, [&ended] { ended = true; });
        shell.execute(QStringLiteral("xcrun"), {QStringLiteral("altool")});
        if (!waitUntil([&] { return ended; })) {
            state.SkipWithError("the child did not end");
            break;
        }
        benchmark::DoNotOptimize(shell.result());
    }
}
BENCHMARK(BM_ListingChildAlone)->Unit(benchmark::kMillisecond);

// A reload of the window: the same child, then parse, lookups and rows.
void BM_HistoryWindowReload(benchmark::State& state)
{
    submissionHistory* window = submissionHistory::make();
    window->receiptUUIDResolver = gMap;
    window->setAccount(gAccount);
    const auto idle = [window] { return !window->Shell1()->isRunning() && !window->myprogressWindow(); };
    waitUntil(idle);
    for (auto _ : state) {
        window->updateList();
        if (!waitUntil(idle) || window->historyList()->rowCount() != kRequests) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 rows").arg(window->historyList()->rowCount())));
            break;
        }
    }
    window->Close();
    kxbench::flush();
}
BENCHMARK(BM_HistoryWindowReload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench <build folder> [benchmark options]\n");
        return 64;
    }
    gBuild = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        gWork = QString::fromLocal8Bit(qgetenv("HOME"));
        AppKit::init();
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        twNotificationCenter::installBus();
        kx::SystemLog::setSink([](const QString&) {});
        makeService();
        makeReceiptMap();
        // The window's child prints what the stand-in listed, all on one page.
        runTool(gBuild + QStringLiteral("/bin/kx-notary"),
                {QStringLiteral("set"), QStringLiteral("history-page-size"), QString::number(kRequests)});
        const QByteArray listing = listHistory();
        const QString listingPath = gWork + QStringLiteral("/listing.txt");
        QFile file(listingPath);
        file.open(QIODevice::WriteOnly);
        file.write(listing);
        file.close();
        const QString toolbox = gWork + QStringLiteral("/toolbox");
        QDir().mkpath(toolbox + QStringLiteral("/usr/bin"));
        QFile xcrun(toolbox + QStringLiteral("/usr/bin/xcrun"));
        xcrun.open(QIODevice::WriteOnly);
        xcrun.write("#!/bin/sh\nexec cat '" + QFile::encodeName(listingPath) + "'\n");
        xcrun.close();
        xcrun.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv("KX_TOOLBOX", QFile::encodeName(toolbox).constData(), 1);
        gAccount = ASAccount::newBlank();
        gAccount->name = QStringLiteral("Bench Team");
        gAccount->appleID = kAppleId;
        gAccount->useKeychain = false;
    });
}
