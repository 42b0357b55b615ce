// The pre-flight checks of bundle structure and executables on a synthetic
// application (the listing benchmarks' tree: files of 10,000 or 50,000 items,
// about 3 % Mach-O taken in turn from the fixture kit, 20 nested bundles; here
// also with Info.plists, an icon and 200 symbolic links): the inventory built
// once, then the rows bundleStructure, info.plist, icnsfile, executables and
// symLinks, each check called on the main thread as a check run by itself
// calls it (assembleHVL returns at once once the inventory is there), beside
// llvm-objdump-14 --macho --private-headers --arch=all over the same Mach-O
// files. Each row's records and the SQL statements it ran are counted.
// Targets, recorded and not asserted: the five rows under 1 s together;
// executables within 1.2 times objdump; 50,000 items within 5.5 times the
// 10,000 figure; no statement per Mach-O file.
//
// Release, 8 shared cores under load, medians of 3, with the checks as their
// branches stood on 18 December (merged for a trial): 10,000 items (325 Mach-O
// files) inventory 0.82 s; bundleStructure 38 ms, info.plist 2 ms, icnsfile
// 2 ms, executables 22 ms (844 records, 4 statements), symLinks 108 ms (201
// statements: one per link), 172 ms together; objdump 189 ms (executables
// 0.17 times). 50,000 items (1,537 Mach-O files): inventory 3.5 s; 121, 9, 8,
// 99 and 479 ms, 0.72 s together, 3.8 times the 10,000 figure; objdump
// 311 ms. The links row grew with the inventory although the links do not:
// each link's query read the whole table, until the inventory indexed its
// paths.
//
// 19 December, 15 shared cores (load 15 to 25), medians of 3, with the paths
// indexed: 10,000 items, bundleStructure 47 ms, info.plist 0.6 ms, icnsfile
// 5 ms, executables 31 ms (858 records, 4 statements), symLinks 19 ms (201
// statements), 102 ms together; objdump 58 ms (executables 0.50 times).
// 50,000 items: 310, 0.6, 5, 159 and 28 ms, 503 ms together, 4.9 times the
// 10,000 figure; bundleStructure grew fastest (one statement per bundle for
// its MacOS folders, each reading the whole table). With the inventory also
// indexed by bundle and kind: bundleStructure 21 ms and 75 ms, 85 ms and
// 210 ms for the five together (2.4 times); executables 37 and 106 ms, 0.52
// and 0.58 times objdump (70 ms, 212 ms).
//
// Then the destination, signing, profile, entitlements, packing and
// submission rows after those five on the 10,000-item application. Targets,
// recorded and not asserted: each under 100 ms, not counting the one tool
// launch of the profile and the submission rows; the whole report of both
// groups under 2 s. Release, 15 shared cores under load (11 to 17), medians
// of 3, 19 December: destinationDisk 2.0 to 2.6 ms, destinationFolder 0.2 ms,
// codesigning 8.5 ms (the team's keychain refresh, the identity and its two
// authorities), provisionProfile 13 to 17 ms with its security launch,
// entitlements 0.04 ms, packing 5 ms (the installer identity and its
// authorities), submission 21 to 24 ms with its xcrun altool launch; the five
// structure rows 75 to 83 ms; the whole report 135 ms.
//
//   check_bench <work folder> <Mach-O kit folder> <icns file> <certificate kit>
//
// The file tool is the toolbox's (KX_TOOLBOX).
#include "bench/BenchTree.h"
#include "bench/KitBenchMain.h"

#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/ASKeychain.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "shared/bridge/Foundation.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "tests/support/ProfileFixtures.h"
#include "tests/support/SigningKeychain.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/core/SystemLog.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

QString gWork;
QString gKit;
QString gIcon;
QString gCerts;
constexpr int kLinks = 200;

// The checks made callable from here.
class BenchThread : public kx4CheckingThread {
public:
    using kx4CheckingThread::checkBundleStructure;
    using kx4CheckingThread::checkExecutables;
    using kx4CheckingThread::checkIcon;
    using kx4CheckingThread::checkInfoPlist;
    using kx4CheckingThread::checkSymlinks;
    using kx4CheckingThread::checkCodesigning;
    using kx4CheckingThread::checkProvisionProfile;
    using kx4CheckingThread::checkEntitlements;
    using kx4CheckingThread::checkDestDisk;
    using kx4CheckingThread::checkDestFolder;
    using kx4CheckingThread::checkPacking;
    using kx4CheckingThread::checkSubmission;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray infoPlist(const QString& executable, const QString& identifier, const QString& type,
                     const QString& extra = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\"><dict>"
                          "<key>CFBundleDevelopmentRegion</key><string>en</string>"
                          "<key>CFBundleExecutable</key><string>%1</string>"
                          "<key>CFBundleIdentifier</key><string>%2</string>"
                          "<key>CFBundleInfoDictionaryVersion</key><string>6.0</string>"
                          "<key>CFBundleName</key><string>%1</string>"
                          "<key>CFBundlePackageType</key><string>%3</string>"
                          "<key>CFBundleShortVersionString</key><string>1.0</string>"
                          "<key>CFBundleVersion</key><string>1</string>"
                          "<key>LSMinimumSystemVersion</key><string>10.13</string>%4"
                          "</dict></plist>\n")
        .arg(executable, identifier, type, extra)
        .toUtf8();
}

void hardLink(const QString& original, const QString& path)
{
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    ::link(QFile::encodeName(original).constData(), QFile::encodeName(path).constData());
}

// The listing benchmarks' tree made into an application the checks can read:
// Info.plists and executables for the application and its nested bundles
// (frameworks with their version links), an icon, the Mach-O files taken in
// turn from the kit, and more symbolic links beside resources, 200 in all.
// Made once per size; a tree made before is reused.
QString makeApplication(int files)
{
    QDir kitFolder(gKit);
    QStringList kit;
    for (const QString& name : kitFolder.entryList(QDir::Files, QDir::Name))
        kit << kitFolder.filePath(name);
    const auto kitFile = [&kit](const QString& prefix, int i) {
        const QStringList some = kit.filter(QRegularExpression(QLatin1Char('/') + prefix));
        return some.isEmpty() ? kit.value(i % kit.size()) : some.value(i % some.size());
    };
    const QString root = kxbench::makeLinkedTree(gWork, kitFile(QStringLiteral("dylib-"), 0), files);
    const QString made = root + QStringLiteral("/../application-made");
    if (QFile::exists(made) || kit.isEmpty())
        return root;

    const QString contents = root + QStringLiteral("/Contents");
    writeFile(contents + QStringLiteral("/Info.plist"),
              infoPlist(QStringLiteral("Bench"), QStringLiteral("com.example.bench"), QStringLiteral("APPL"),
                        QStringLiteral("<key>CFBundleIconFile</key><string>Bench</string>")));
    hardLink(kitFile(QStringLiteral("app-universal"), 0), contents + QStringLiteral("/MacOS/Bench"));
    QFile::copy(gIcon, contents + QStringLiteral("/Resources/Bench.icns"));
    int links = 1; // the tree's own, in MacOS

    // The nested bundles (see makeLinkedTree): odd ones frameworks, even ones
    // extensions.
    for (int i = 0; i < 20; ++i) {
        if (i % 2) {
            const QString name = QStringLiteral("F%1").arg(i);
            const QString framework = contents + QStringLiteral("/Frameworks/") + name + QStringLiteral(".framework");
            writeFile(framework + QStringLiteral("/Versions/A/Resources/Info.plist"),
                      infoPlist(name, QStringLiteral("com.example.bench.") + name, QStringLiteral("FMWK")));
            hardLink(kitFile(QStringLiteral("dylib-"), i), framework + QStringLiteral("/Versions/A/") + name);
            QFile::link(QStringLiteral("A"), framework + QStringLiteral("/Versions/Current"));
            QFile::link(QStringLiteral("Versions/Current/") + name, framework + QLatin1Char('/') + name);
            QFile::link(QStringLiteral("Versions/Current/Resources"), framework + QStringLiteral("/Resources"));
            links += 3;
        } else {
            const QString name = QStringLiteral("P%1").arg(i);
            const QString extension = contents + QStringLiteral("/PlugIns/") + name + QStringLiteral(".appex/Contents");
            writeFile(extension + QStringLiteral("/Info.plist"),
                      infoPlist(name, QStringLiteral("com.example.bench.") + name, QStringLiteral("XPC!")));
            hardLink(kitFile(QStringLiteral("exe-"), i), extension + QStringLiteral("/MacOS/") + name);
        }
    }

    // The loose Mach-O files, each a file of the kit in turn, and links to
    // resources beside them until there are 200.
    QStringList dylibs;
    QStringList texts;
    QDirIterator walk(contents, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (path.endsWith(QLatin1String(".dylib")))
            dylibs << path;
        else if (path.endsWith(QLatin1String(".txt")) && texts.size() < kLinks)
            texts << path;
    }
    // Listed first, replaced after: a walk need not see a name made meanwhile once.
    for (int i = 0; i < dylibs.size(); ++i)
        hardLink(kit[i % kit.size()], dylibs[i]);
    for (int k = 0; links < kLinks && k < texts.size(); ++k, ++links) {
        const QFileInfo target(texts[k]);
        QFile::link(target.fileName(), target.path() + QStringLiteral("/alias%1.txt").arg(k));
    }
    writeFile(made, QByteArray::number(links) + " links\n");
    return root;
}

bool isMachO(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray::fromHex("cffaedfe") || head == QByteArray::fromHex("cefaedfe")
        || head == QByteArray::fromHex("cafebabe") || head == QByteArray::fromHex("feedfacf")
        || head == QByteArray::fromHex("feedface");
}

QStringList machOFiles(const QString& root)
{
    QStringList found;
    QDirIterator walk(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (isMachO(path))
            found << path;
    }
    return found;
}

// One tree's checked application: the thread, its document and its inventory,
// made once.
struct Checked {
    QString root;
    std::shared_ptr<BenchThread> thread;
    double inventoryMs = 0;
    qint64 inventoryRows = 0;
    QStringList machO;
    qint64 records = 0;
    qint64 statements = 0;
};

int countStatement(unsigned, void* context, void*, void*)
{
    ++static_cast<Checked*>(context)->statements;
    return 0;
}

Checked& checked(int files)
{
    static std::map<int, std::unique_ptr<Checked>> made;
    std::unique_ptr<Checked>& entry = made[files];
    if (entry)
        return *entry;
    entry = std::make_unique<Checked>();
    Checked& one = *entry;
    one.root = makeApplication(files);
    one.machO = machOFiles(one.root);
    auto document = kestrixDocument::create();
    // Distributed on the web: the notarization rules take part.
    document->setChannel(1);
    QString error;
    document->sourceApp = TWSourceApplication::createWithPath(one.root, error);
    if (!document->sourceApp)
        std::fprintf(stderr, "check_bench: %s\n", qPrintable(error));
    one.thread = std::make_shared<BenchThread>();
    QObject::connect(one.thread.get(), &kx::Thread::userInterfaceUpdate, one.thread.get(),
                     [&one](const kx::Dictionary&) { ++one.records; });
    one.thread->scriptEditor({nullptr, {}, nullptr, {}, document});
    QElapsedTimer timer;
    timer.start();
    try {
        // Outside a run, on this thread: listed synchronously, right here.
        one.thread->assembleHVL();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "check_bench: the inventory failed: %s\n", failure.what());
    }
    one.inventoryMs = double(timer.nsecsElapsed()) / 1e6;
    if (one.thread->hvl) {
        one.inventoryRows = one.thread->hvl->itemCount();
        if (kx::SQLiteDatabase* database = one.thread->hvl->database())
            sqlite3_trace_v2(database->handle(), SQLITE_TRACE_STMT, countStatement, &one);
    }
    QCoreApplication::processEvents();
    return one;
}

double objdumpMs(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    QStringList arguments{QStringLiteral("--macho"), QStringLiteral("--private-headers"), QStringLiteral("--arch=all")};
    arguments << files;
    QByteArray out;
    kxbench::runProgram(QStringLiteral("llvm-objdump-14"), arguments, &out);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The rows' totals of each size, for the 50,000-item ratio.
std::map<int, std::vector<double>>& totals()
{
    static std::map<int, std::vector<double>> all;
    return all;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using Check = void (BenchThread::*)();

// The structure and executables rows, in the order a run checks them.
const std::pair<const char*, Check> kStructureRows[] = {
    {"bundleStructure", &BenchThread::checkBundleStructure},
    {"info.plist", &BenchThread::checkInfoPlist},
    {"icnsfile", &BenchThread::checkIcon},
    {"executables", &BenchThread::checkExecutables},
    {"symLinks", &BenchThread::checkSymlinks},
};

// One row's milliseconds, its records and statements counted afresh; the
// records arrive through the event queue, outside the time.
double timedRow(Checked& one, const char* name, Check check)
{
    one.thread->hasError = false;
    one.records = 0;
    one.statements = 0;
    QElapsedTimer timer;
    timer.start();
    try {
        ((*one.thread).*check)();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "check_bench: %s raised: %s\n", name, failure.what());
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    return ms;
}

void BM_CheckRows(benchmark::State& state)
{
    const int files = int(state.range(0));
    Checked& one = checked(files);
    BenchThread& thread = *one.thread;
    for (auto _ : state) {
        // What a run gives every check: a fresh record of bundle identifiers,
        // no error yet, the notarization rules on.
        thread.bundleIDs = kx::Dictionary();
        thread.checkForNotarizationIssues = true;
        double total = 0;
        double executables = 0;
        for (const auto& [name, check] : kStructureRows) {
            const double ms = timedRow(one, name, check);
            total += ms;
            if (QLatin1String(name) == QLatin1String("executables"))
                executables = ms;
            state.counters[std::string(name) + "_ms"] = ms;
            state.counters[std::string(name) + "_records"] = double(one.records);
            state.counters[std::string(name) + "_statements"] = double(one.statements);
        }
        state.SetIterationTime(total / 1e3);
        const double objdump = objdumpMs(one.machO);
        totals()[files].push_back(total);
        state.counters["objdump_ms"] = objdump;
        state.counters["executables_over_objdump"] = objdump > 0 ? executables / objdump : 0;
        state.counters["inventory_ms"] = one.inventoryMs;
        state.counters["inventory_rows"] = double(one.inventoryRows);
        state.counters["macho_files"] = double(one.machO.size());
        if (files != 10000 && totals().count(10000))
            state.counters["total_over_10000"] = total / median(totals()[10000]);
    }
}
BENCHMARK(BM_CheckRows)->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(50000, 500))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1))
    ->Repetitions(kxbench::repetitions(3));

// A Mac that signs, packs and submits: the kit's identities in the login
// keychain, Xcode installed, the document's team, a profile for the
// application, a zip and an installer to make in a destination folder and an
// account whose password the keychain holds. The account is unknown to the
// notary service: the provider list is still asked for once.
QString prepareSigning(kestrixDocument& document)
{
    const QString installed = kxtest::reinstallSigningKeychain(
        gCerts, {QStringLiteral("developer-id-application"), QStringLiteral("developer-id-installer")});
    if (!installed.isEmpty())
        return installed;
    const QString root = qEnvironmentVariable("KX_ROOT");
    writeFile(root + QStringLiteral("/Applications/Xcode.app/Contents/Info.plist"),
              infoPlist(QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("APPL")));
    QString error;
    auto team = DocumentSigningServices::services()->createFromString(
        QStringLiteral("{\"name\":\"Sample Dev Ltd\",\"ID\":\"A1B2C3D4E5\"}"), error);
    if (!team)
        return error;
    document.codesigning()->setTeam(team);
    document.codesigning()->setHardenRuntime(1);
    const QString package = gWork + QStringLiteral("/Bench.kxproj");
    QDir().mkpath(package);
    document.setFile(kx::FileItem(package));
    const QString out = gWork + QStringLiteral("/Out");
    QDir().mkpath(out);
    namespace keys = DocumentSettingsKeys::Destination;
    document.destination->value(keys::kOptions.key, kx::ns::Number::withInteger(qint64(keys::kToFolder)).get());
    document.destination->value(keys::kPath.key, kx::ns::String::make(out).get());
    document.packing()->setMakeZipFile(true);
    // The installer too, so the packing row tests its signing identity.
    document.packing()->setMakeAppleInstaller(true);
    profiletest::ProfileFields fields;
    fields.applicationIdentifier = QStringLiteral("A1B2C3D4E5.com.example.bench");
    fields.certificates = {QStringLiteral("developer-id-application")};
    fields.expirationDate = QDateTime::currentDateTimeUtc().addDays(180).toString(Qt::ISODate);
    const QString downloaded = gWork + QStringLiteral("/Downloads/Bench.provisionprofile");
    profiletest::writeProfile(downloaded, fields);
    if (!document.profiles->setProfileForChannel(kx::FileItem(downloaded), 1, error))
        return error;
    auto account = ASAccount::newBlank();
    account->name = QStringLiteral("Release");
    account->appleID = QStringLiteral("dev@example.com");
    ASAccount::allAccounts.append(account);
    document.submission()->setAppleAccountID(account->ID);
    document.submission()->setAutoSubmit(1);
    const auto stored = ASKeychain::store().add({account->keychainIdentifier(), account->appleID,
                                                 QStringLiteral("Kestrix"), ASAccount::kKeychainComment,
                                                 QStringLiteral("abcd-efgh-ijkl-mnop")});
    if (!stored.has_value())
        return QStringLiteral("the account's password could not be stored");
    return {};
}

// The signing, profile, entitlements, destination, packing and submission
// rows after the structure and executables rows of the same run, on the
// 10,000-item application; the whole report's total beside them.
void BM_SigningRows(benchmark::State& state)
{
    Checked& one = checked(kxbench::sized(10000, 100));
    static QString prepared = [&one] {
        const std::shared_ptr<kestrixDocument> document = one.thread->document();
        // The thread's copy is the document: prepare it, then let the thread
        // take its account and team from it as a window's run would.
        auto original = kestrixDocument::create();
        original->sourceApp = document->sourceApp;
        original->setChannel(1);
        const QString failure = prepareSigning(*original);
        if (failure.isEmpty())
            one.thread->scriptEditor({nullptr, {}, nullptr, {}, original});
        return failure;
    }();
    if (!prepared.isEmpty()) {
        state.SkipWithError(prepared.toUtf8().constData());
        return;
    }
    BenchThread& thread = *one.thread;
    const std::pair<const char*, Check> rows[] = {
        {"destinationDisk", &BenchThread::checkDestDisk},       {"destinationFolder", &BenchThread::checkDestFolder},
        {"codesigning", &BenchThread::checkCodesigning},        {"provisionProfile", &BenchThread::checkProvisionProfile},
        {"entitlements", &BenchThread::checkEntitlements},      {"packing", &BenchThread::checkPacking},
        {"submission", &BenchThread::checkSubmission},
    };
    for (auto _ : state) {
        thread.bundleIDs = kx::Dictionary();
        thread.checkForNotarizationIssues = true;
        double before = 0;
        for (const auto& [name, check] : kStructureRows)
            before += timedRow(one, name, check);
        double total = 0;
        for (const auto& [name, check] : rows) {
            const double ms = timedRow(one, name, check);
            total += ms;
            state.counters[std::string(name) + "_ms"] = ms;
            state.counters[std::string(name) + "_records"] = double(one.records);
        }
        state.SetIterationTime(total / 1e3);
        state.counters["structure_rows_ms"] = before;
        state.counters["whole_report_ms"] = before + total;
    }
}
BENCHMARK(BM_SigningRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1))->Repetitions(kxbench::repetitions(3));

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: check_bench <work folder> <Mach-O kit folder> <icns file> <certificate kit>\n");
        return 1;
    }
    // Absolute: the document's destination is stored as a full path.
    gWork = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    gKit = QString::fromLocal8Bit(argv[2]);
    gIcon = QString::fromLocal8Bit(argv[3]);
    gCerts = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(gWork);
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        // The program's start-up: the Foundation class table the document's
        // values need, and the workspace that tells the source's kind.
        Foundation::init();
        AppKit::consoleInit();
        Security::installDocumentSigningServices();
        // The program's icon reader, so the icon row reads the icon.
        IcnsImageReader::registerReader();
        // No window shows the records: the display's note of each one it
        // skips would only fill the terminal.
        kx::SystemLog::setSink([](const QString&) {});
    });
}
