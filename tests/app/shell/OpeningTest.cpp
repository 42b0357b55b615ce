// Opening files: untitled documents, an application's project document found
// or made through the data folder, the file-type dispatch and the placement
// of new windows. Document windows are doubles.
#include "app/shell/AppDataFolder.h"
#include "app/shell/AppOpening.h"
#include "shared/kit/DataFolderSetting.h"

#include "tests/app/shell/ShellWindowDouble.h"

#include "app/core/services/FileTypes1.h"
#include "app/core/services/TWWindowRestoration.h"

#include "shared/bridge/Foundation.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/PathTexts.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/kit/packageToolsWindowAccess.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/interaction/AlertBox.h"
#include "platform/ui/interaction/ModalLoops.h"
#include "platform/ui/interaction/ModalResponse.h"
#include "platform/ui/interaction/WidgetInteraction.h"

#include "tests/support/BadDocuments.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HeldDescriptors.h"
#include "tests/support/Plistlib.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/Program.h"
#include "platform/system/PlatformHooks.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QFile>

namespace kxtest {
namespace {

// The package tools window: opening gives it the package.
class PackageToolsDouble : public kx::ui::Window, public packageToolsWindowAccess {
public:
    explicit PackageToolsDouble(QStringList& opened) : kx::ui::Window(kx::ui::Window::Type::Document), m_opened(opened) {}
    kx::ui::Window& window() override { return *this; }
    void setInstallerPackage(const kx::FileItem& package) override
    {
        setTitle(QStringLiteral("pkg ") + package.name());
        m_opened << title();
    }
    void setLog(windowLog*) override {}
    void show() override { Show(); }

private:
    QStringList& m_opened;
};

class OpeningTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        TWWindowRestoration::status = TWWindowRestoration::statusValue::idle;
        WindowRegistry& windows = WindowRegistry::instance();
        windows.document.make = [this] {
            auto window = std::make_shared<ShellWindowDouble>();
            m_windows.append(window);
            return window;
        };
        windows.log.open = [this](const kx::FileItem& file) { return sideWindow(QStringLiteral("log ") + file.name()); };
        windows.propertyListEditor.open = [this](std::shared_ptr<Foundation::NSDictionary> dictionary, const kx::FileItem& file) {
            return sideWindow(QStringLiteral("plist ") + file.name() + (dictionary ? QString() : QStringLiteral(" none")));
        };
        windows.packageTools.make = [this]() -> packageToolsWindowAccess* {
            auto window = std::make_shared<PackageToolsDouble>(m_opened);
            m_sideWindows.append(window);
            return window.get();
        };
        windows.creditsEditor.open = [this](const kx::FileItem& file) { return sideWindow(QStringLiteral("rtfd ") + file.name()); };
        windows.iconEditor.open = [this](const kx::FileItem& file, QString& errorText) -> kx::ui::Window* {
            if (!file.isFolder() && file.length() < 8) {
                errorText = QStringLiteral("Not an icon file.");
                return nullptr;
            }
            return sideWindow(QStringLiteral("icns ") + file.name());
        };
        // As start-up leaves it.
        QString error;
        ASSERT_TRUE(AppDataFolder::upgradeDocumentStructure(error));
    }
    void TearDown() override
    {
        WindowRegistry::reset();
        ShellWindows::reset();
        m_windows.clear();
        m_sideWindows.clear();
        ShellTest::TearDown();
    }
    kx::ui::Window* sideWindow(const QString& what)
    {
        auto window = std::make_shared<kx::ui::Window>(kx::ui::Window::Type::Document);
        window->setTitle(what);
        m_sideWindows.append(window);
        m_opened << what;
        return window.get();
    }
    QString documents() const
    {
        return m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Documents");
    }
    QString file(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = m_sandbox.path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    kx::ManualClock m_clock;
    QList<std::shared_ptr<ShellWindowDouble>> m_windows;
    QList<std::shared_ptr<kx::ui::Window>> m_sideWindows;
    QStringList m_opened;
};

TEST_F(OpeningTest, UntitledDocuments)
{
    // The untitled windows are counted for the process and named as the
    // system names new documents: plain "Untitled" first (only in a process
    // of its own), then numbered from 2.
    if (kxtest::ranAgainWith({}))
        return;
    AppOpening::Event_NewDocument();
    EXPECT_TRUE(AppOpening::FileNew());
    ASSERT_EQ(m_windows.size(), 2);
    EXPECT_EQ(m_windows.at(0)->window().title(), QStringLiteral("Untitled"));
    EXPECT_EQ(m_windows.at(1)->window().title(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(m_windows.at(0)->calls, QStringList{"splash"});
    EXPECT_TRUE(m_windows.at(0)->document());
    m_clock.advanceMilliseconds(1);
    EXPECT_TRUE(m_windows.at(0)->window().visible());

    // After a launch that re-opened windows, one request makes none; numbers
    // go on and are never reused.
    m_windows.at(1)->window().Close();
    TWWindowRestoration::status = TWWindowRestoration::statusValue::windowsRestored;
    AppOpening::Event_NewDocument();
    EXPECT_EQ(m_windows.size(), 2);
    EXPECT_EQ(TWWindowRestoration::status, TWWindowRestoration::statusValue::idle);
    AppOpening::Event_NewDocument();
    ASSERT_EQ(m_windows.size(), 3);
    EXPECT_EQ(m_windows.at(2)->window().title(), QStringLiteral("Untitled 3"));
}

// The main road: an application's document is made in "Documents" and
// registered under its bundle identifier; opened again, the same window is
// reused where it stands and the application bound again.
TEST_F(OpeningTest, AnApplicationsDocumentIsMadeThenReused)
{
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    AppOpening::Event_OpenDocument(kx::FileItem(app));
    ASSERT_EQ(m_windows.size(), 1) << boxes().join('\n').toStdString();
    const QString package = documents() + QStringLiteral("/Sample.kx4");
    EXPECT_TRUE(QFileInfo(package).isDir());
    EXPECT_EQ(m_windows.first()->document()->file().nativePath(), package);
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(
                  m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Aliases/com.example.sample"))),
              package);
    EXPECT_TRUE(m_windows.first()->calls.contains(QStringLiteral("setSourceApp Sample.app 0 1")));
    m_clock.advanceMilliseconds(1);
    EXPECT_TRUE(m_windows.first()->window().visible());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();

    m_windows.first()->window().setLeft(200);
    m_windows.first()->window().setTop(150);
    m_windows.first()->calls.clear();
    AppOpening::Event_OpenDocument(kx::FileItem(app));
    EXPECT_EQ(m_windows.size(), 1);
    EXPECT_EQ(m_windows.first()->calls, QStringList{"setSourceApp Sample.app 0 1"});
    EXPECT_EQ(m_windows.first()->window().left(), 200);
    EXPECT_EQ(m_windows.first()->window().top(), 150);

    // Another document gets its window 10 points right of and below the front one.
    const QString other = m_sandbox.path("Other.kx4");
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(other));
    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    AppOpening::Event_OpenDocument(kx::FileItem(other));
    ASSERT_EQ(m_windows.size(), 2) << boxes().join('\n').toStdString();
    EXPECT_EQ(m_windows.at(1)->document()->file().nativePath(), other);
    EXPECT_EQ(m_windows.at(1)->window().left(), 210);
    EXPECT_EQ(m_windows.at(1)->window().top(), 160);
}

// One document, one window: at launch window restoration reopens the
// application's document and the command line names the application, both
// before the first window shows. Whichever road comes second finds the
// window the first one made, and the application is bound to it.
TEST_F(OpeningTest, TwoRoadsToOneDocumentInOneTurnMakeOneWindow)
{
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    AppOpening::Event_OpenDocument(kx::FileItem(app));
    ASSERT_EQ(m_windows.size(), 1) << boxes().join('\n').toStdString();
    const QString package = documents() + QStringLiteral("/Sample.kx4");
    QString error;
    ASSERT_TRUE(m_windows.first()->document()->save(error)) << error.toStdString();
    m_clock.advanceMilliseconds(1);
    m_windows.first()->window().Close();

    struct Case {
        const char* name;
        QStringList roads;
    };
    for (const Case& c : {Case{"the document, then the application", {package, app}},
                          Case{"the application, then the document", {app, package}}}) {
        SCOPED_TRACE(c.name);
        const qsizetype before = m_windows.size();
        for (const QString& road : c.roads)
            AppOpening::Event_OpenDocument(kx::FileItem(road));
        ASSERT_EQ(m_windows.size(), before + 1) << boxes().join('\n').toStdString();
        ShellWindowDouble& window = *m_windows.last();
        EXPECT_TRUE(window.calls.contains(QStringLiteral("setSourceApp Sample.app 0 1")));
        m_clock.advanceMilliseconds(1);
        EXPECT_TRUE(window.window().visible());
        int shown = 0;
        for (kx::ui::Window* open : kx::ui::Window::windowsFrontToBack())
            shown += open->title() == window.window().title();
        EXPECT_EQ(shown, 1);
        window.window().Close();
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

// The package made for a new application holds its settings from the start:
// a document nobody changed is never saved later, and the next start (which
// reopens the package) and the helper both need them.
TEST_F(OpeningTest, ANewApplicationsDocumentIsWrittenAtOnce)
{
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    AppOpening::Event_OpenDocument(kx::FileItem(app));
    ASSERT_EQ(m_windows.size(), 1) << boxes().join('\n').toStdString();
    const QString package = documents() + QStringLiteral("/Sample.kx4");
    EXPECT_TRUE(kxtest::plistlib::read(package + QStringLiteral("/mainData.plist")).isObject());
    EXPECT_EQ(m_windows.first()->document()->needsSaving(), 0);

    QString error;
    const auto reopened = kestrixDocument::createWithFile(kx::FileItem(package), error);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(reopened->locked);
    EXPECT_EQ(reopened->UUID, m_windows.first()->document()->UUID) << "the last source is found by it";
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

// An application of another identifier but the same name is given the
// document of that name, as before, and the window and its log say so,
// naming both identifiers; a copy with the same identifier is found by it
// and nothing is said.
TEST_F(OpeningTest, ADocumentFoundByNameForAnotherIdentifierIsToldAbout)
{
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    AppOpening::Event_OpenDocument(kx::FileItem(app));
    ASSERT_EQ(m_windows.size(), 1) << boxes().join('\n').toStdString();
    ShellWindowDouble& window = *m_windows.first();
    const QString told = QStringLiteral("The application \"Broken.app\" (com.example.broken) opened the document \"Sample\" "
                                        "because it has the same name; that document was made for \"com.example.sample\". "
                                        "Its settings now apply to this application.");

    const QString copy = m_sandbox.path("Copy/Sample.app");
    makeSampleApp(copy);
    window.calls.clear();
    AppOpening::Event_OpenDocument(kx::FileItem(copy));
    EXPECT_EQ(window.calls, QStringList{"setSourceApp Sample.app 0 1"});
    EXPECT_TRUE(window.rows.isEmpty()) << window.rows.join('\n').toStdString();

    const QString broken = m_sandbox.path("Broken.app");
    makeSampleApp(broken);
    const ProgramResult renamed = plistlib::run(
        "import plistlib, sys\np = sys.argv[1]\nd = plistlib.load(open(p, 'rb'))\n"
        "d['CFBundleIdentifier'] = 'com.example.broken'\nplistlib.dump(d, open(p, 'wb'))",
        {broken + "/Contents/Info.plist"});
    ASSERT_TRUE(renamed.ok()) << renamed;
    window.calls.clear();
    AppOpening::Event_OpenDocument(kx::FileItem(broken));
    ASSERT_EQ(m_windows.size(), 1) << "the document of that name, in its window";
    EXPECT_EQ(window.calls, (QStringList{"setSourceApp Broken.app 0 1", "page 5"}));
    EXPECT_EQ(window.rows, QStringList{"caution The document \"Sample\" was found by the application's name | " + told});
    // The window writes its message rows into its log: a line of its own
    // there would say it twice.
    EXPECT_TRUE(window.log.filter(QStringLiteral("because it has the same name")).isEmpty())
        << window.log.join('\n').toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

// A document finds its last source through the link named by its UUID; a
// UUID that is not a name of its own reaches no link outside the folder.
TEST_F(OpeningTest, TheLastSourceComesBackOnlyThroughALinkInsideItsFolder)
{
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    const QString data = m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data");
    QDir().mkpath(data + QStringLiteral("/Last-Sources"));
    QString error;
    for (const char* uuid : {"6F1C2B9A-0D3E-4A5B-8C7D-1E2F3A4B5C6D", "../Outside"}) {
        SCOPED_TRACE(uuid);
        const QString name = QString::fromLatin1(uuid).contains(QLatin1Char('/')) ? QStringLiteral("Crafted.kx4")
                                                                                   : QStringLiteral("Plain.kx4");
        auto document = kestrixDocument::create();
        document->UUID = QString::fromLatin1(uuid);
        document->setFile(kx::FileItem(m_sandbox.path(name)));
        ASSERT_TRUE(document->save(error)) << error.toStdString();
        ASSERT_TRUE(QFile::link(app, data + QStringLiteral("/Last-Sources/") + QString::fromLatin1(uuid)));
        AppOpening::Event_OpenDocument(kx::FileItem(m_sandbox.path(name)));
        ASSERT_FALSE(m_windows.isEmpty());
        const bool safe = name == QStringLiteral("Plain.kx4");
        EXPECT_EQ(m_windows.last()->calls.contains(QStringLiteral("setSourceApp Sample.app 0 1")), safe);
        EXPECT_EQ(m_windows.last()->log.join('\n').contains(QStringLiteral("cannot name a file")), !safe)
            << m_windows.last()->log.join('\n').toStdString();
    }
}

// A document saved on a volume and closed leaves nothing of the program's
// open there: not its package, not its application, not the folder its save
// was staged in. Any of them would keep the volume from being unmounted until
// the program quits. The folder stands for the volume, the temporary folder
// inside it as a volume's own staging place is.
TEST_F(OpeningTest, ADocumentSavedAndClosedHoldsNothingOnItsVolume)
{
    const QString volume = m_sandbox.path("Volume");
    ASSERT_TRUE(QDir().mkpath(volume + QStringLiteral("/tmp")));
    m_sandbox.setEnv("TMPDIR", (volume + QStringLiteral("/tmp")).toUtf8());
    const QString app = volume + QStringLiteral("/Sample.app");
    makeSampleApp(app);
    const QString package = volume + QStringLiteral("/Sample.kx4");
    QString error;
    {
        auto document = kestrixDocument::create();
        document->UUID = QStringLiteral("6F1C2B9A-0D3E-4A5B-8C7D-1E2F3A4B5C6D");
        document->setFile(kx::FileItem(package));
        ASSERT_TRUE(document->save(error)) << error.toStdString();
        const QString lastSources =
            m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Last-Sources");
        ASSERT_TRUE(QDir().mkpath(lastSources));
        ASSERT_TRUE(QFile::link(app, lastSources + u'/' + document->UUID));
    }
    AppOpening::Event_OpenDocument(kx::FileItem(package));
    ASSERT_EQ(m_windows.size(), 1) << boxes().join('\n').toStdString();
    m_clock.advanceMilliseconds(1);
    // From here on the window is the program's alone, as a real one is.
    const std::weak_ptr<ShellWindowDouble> window = m_windows.takeFirst();
    ASSERT_TRUE(window.lock()->source) << "the document's application is open with it";
    ASSERT_TRUE(window.lock()->document()->save(error)) << error.toStdString();
    EXPECT_FALSE(kxtest::heldBeneath(volume).isEmpty()) << "an open document holds its package";

    window.lock()->window().Close();
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(window.expired()) << "the closed window outlives its close";
    EXPECT_EQ(kxtest::heldBeneath(volume), QStringList());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

// Which window each type opens, and what is shown when it cannot.
TEST_F(OpeningTest, FileTypeDispatch)
{
    const auto link = [&](const char* name, const QString& target) {
        const QString path = m_sandbox.path(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    };
    struct Case {
        const char* name;
        QString path;
        QString opened;      // the side window made, empty: none
        QString box;         // the start of the box shown, empty: none
    };
    const QList<Case> cases = {
        {"a log file", file("build.log"), "log build.log", {}},
        {"an installer package", file("Setup.pkg"), "pkg Setup.pkg", {}},
        {"rich text with attachments", [&] { QDir().mkpath(m_sandbox.path("Notes.rtfd")); return m_sandbox.path("Notes.rtfd"); }(),
         "rtfd Notes.rtfd", {}},
        {"a property list", file("Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"), "plist Info.plist", {}},
        // A property list the reader refuses: its reason, where it found the fault.
        {"a cut property list", file("half.plist", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict><key>A</key>"), {},
         "There was a problem opening \"half.plist\". | The data couldn\u2019t be read because it isn\u2019t in the correct format: "
         "XML property list line 3, column 18: "},
        {"an empty property list", file("empty.plist", ""), {},
         "There was a problem opening \"empty.plist\". | The data couldn\u2019t be read because it isn\u2019t in the correct format: it is empty."},
        {"a property list of an array", file("list.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"), {},
         "There was a problem opening \"list.plist\". | The file \u201clist.plist\u201d holds a list, not a "
         "dictionary: the root must be a dictionary."},
        {"an unreadable icon", file("Broken.icns", "ic"), {}, "Unable to open the file \"Broken.icns\", because we hit an error. | Not an icon file."},
        {"an icon", file("Good.icns", "icns 0123456789"), "icns Good.icns", {}},
        {"an icon set", [&] { QDir().mkpath(m_sandbox.path("Icons.iconset")); return m_sandbox.path("Icons.iconset"); }(),
         "icns Icons.iconset", {}},
        {"plain RTF", file("Read Me.rtf"), {}, {}},
        {"a zip archive", file("Archive.zip"), {}, {}},
        {"a disk image", file("Image.dmg"), {}, {}},
        {"a provisioning profile", file("Team.provisionprofile"), {}, {}},
        {"a missing project document", m_sandbox.path("Gone.kx4"), {}, "Unable to open the file \"Gone.kx4\", because we hit an error. | "},
        // Through a link, the file it leads to opens, under its own name.
        {"a link to a property list",
         link("Linked.plist", file("Target.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>")),
         "plist Target.plist", {}},
        {"a link to an icon", link("Linked.icns", file("Target.icns", "icns 0123456789")), "icns Target.icns", {}},
        {"a link that leads nowhere", link("Nowhere.plist", m_sandbox.path("Missing.plist")), {},
         "Unable to open the file \"Nowhere.plist\", because we hit an error. | It is a symbolic link to \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_opened.clear();
        const int boxesBefore = int(boxes().size());
        AppOpening::Event_OpenDocument(kx::FileItem(c.path));
        EXPECT_EQ(m_opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
        const QStringList shown = boxes().mid(boxesBefore);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().startsWith(c.box)) << shown.first().toStdString();
            // The reader's reason, not the pre-check's.
            EXPECT_FALSE(shown.first().contains(QStringLiteral("File doesn't exist at the path"))) << shown.first().toStdString();
        }
    }
    EXPECT_TRUE(m_windows.isEmpty());

    // A file already open in a window is only brought forward.
    m_opened.clear();
    const QString log = m_sandbox.path("build.log");
    kx::ui::Window& logWindow = *m_sideWindows.first();
    m_clock.advanceMilliseconds(1);
    const kx::FileItem logItem(log);
    Tarnkit::NSDocument(logWindow, Tarnkit::NSDocumentCreateFromFolderItem(&logItem));
    AppOpening::Event_OpenDocument(kx::FileItem(log));
    EXPECT_TRUE(m_opened.isEmpty());
}

// The table of bad documents opened as the user opens them: a refused
// document opens no window and tells the reader's reason under its name; one
// that cannot be read opens locked with defaults, and tells the reason too.
TEST_F(OpeningTest, BadDocumentsTellTheReadersReason)
{
    const QString folder = m_sandbox.path("Bad");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(badDocuments::make(folder));
    for (const badDocuments::Row& row : badDocuments::rows()) {
        SCOPED_TRACE(row.package);
        const qsizetype windowsBefore = m_windows.size();
        const qsizetype boxesBefore = boxes().size();
        AppOpening::Event_OpenDocument(kx::FileItem(folder + "/" + row.package));
        const QString reason = badDocuments::reason(row, folder, [](const QString& path) { return Tarnkit::shortpath(path); });
        const QStringList shown = boxes().mid(boxesBefore);
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        if (row.refused) {
            EXPECT_EQ(m_windows.size(), windowsBefore);
            EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Unable to open the file \"") + row.package
                                                 + QStringLiteral("\", because we hit an error. | ") + reason + "\n"))
                << shown.first().toStdString();
        } else {
            ASSERT_EQ(m_windows.size(), windowsBefore + 1);
            EXPECT_TRUE(m_windows.last()->document()->locked);
            EXPECT_TRUE(shown.first().contains(reason + "\n")) << shown.first().toStdString();
        }
    }
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

// A previous-generation folder whose settings hold a section of the wrong
// kind is refused naming the file and the section: no package, no index
// entry, so the next opening tries the import again.
TEST_F(OpeningTest, AnOldFolderThatCannotBeImportedRegistersNothing)
{
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    const QString old = m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix3/com.example.sample");
    ASSERT_TRUE(QDir().mkpath(old));
    ASSERT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainDataFile.plist"), "{'codesigning': [1]}"));
    QFile credits(old + QStringLiteral("/Credits.rtf"));
    ASSERT_TRUE(credits.open(QIODevice::WriteOnly));
    credits.write("{\\rtf1 x}");
    credits.close();

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const qsizetype boxesBefore = boxes().size();
        AppOpening::Event_OpenDocument(kx::FileItem(app));
        EXPECT_TRUE(m_windows.isEmpty());
        const QStringList shown = boxes().mid(boxesBefore);
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown.first().startsWith(
            QStringLiteral("There was an error importing the data for \"com.example.sample\". | The settings file \"")
            + Tarnkit::shortpath(old + QStringLiteral("/mainDataFile.plist"))
            + QStringLiteral("\" cannot be imported: \"codesigning\" holds a list, where a dictionary belongs.\n")))
            << shown.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(documents() + QStringLiteral("/Sample.kx4")));
        EXPECT_FALSE(QFileInfo(m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Aliases/com.example.sample"))
                         .exists());
    }
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/mainDataFile.plist")));
}

// The previous generation's data may come from anywhere the user unpacked
// something: before its identity, channel and entitlements go into the new
// document, they are shown and the user decides. Declined, nothing of it
// is kept; agreed, it is.
TEST_F(OpeningTest, AnImportShowsWhatItBringsAndAsks)
{
    const QString old = m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix3/com.example.sample");
    ASSERT_TRUE(QDir().mkpath(old));
    ASSERT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainDataFile.plist"), "{'versionNumber': {'format': 1}}"));
    ASSERT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainApplication.entitlements"),
                                        "{'com.apple.security.cs.disable-library-validation': True}"));
    const QString key = QStringLiteral("com.apple.security.cs.disable-library-validation");
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agreed" : "declined");
        const QString app = m_sandbox.path(agree ? "Agreed/Sample.app" : "Declined/Sample.app");
        makeSampleApp(app);
        QDir(documents() + QStringLiteral("/Sample.kx4")).removeRecursively();
        QFile::remove(m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Aliases/com.example.sample"));
        const qsizetype boxesBefore = boxes().size();
        interaction().respond(agree ? kx::ui::ModalResponse::FirstButton : kx::ui::ModalResponse::SecondButton);
        AppOpening::Event_OpenDocument(kx::FileItem(app));
        const QStringList shown = boxes().mid(boxesBefore);
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Import the Kestrix 3 settings from this folder?\n\"") + old + u'"'))
            << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(QStringLiteral("Signing identity: none"))) << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(QStringLiteral("Channel: "))) << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(QStringLiteral("Entitlements:\n") + key)) << shown.first().toStdString();
        ASSERT_FALSE(m_windows.isEmpty());
        const auto document = m_windows.last()->document();
        ASSERT_TRUE(document);
        EXPECT_EQ(document->entitlements()->nativeDictionary()->keys().contains(key), agree);
        // What the helper would read: the saved document.
        QString error;
        const auto saved = kestrixDocument::createWithFile(kx::FileItem(documents() + QStringLiteral("/Sample.kx4")), error);
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(saved->entitlements()->nativeDictionary()->keys().contains(key), agree);
        m_windows.clear();
        ShellWindows::reset();
    }
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

// "Don't Import" leaves what an opening without earlier data leaves: the
// same files in the data folder, the same settings saved, and none of the
// earlier version's files (its credits, its icon) in the package.
TEST_F(OpeningTest, ADeclinedImportLeavesWhatAnOpeningWithoutEarlierDataLeaves)
{
    const QString data = m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data");
    const QString old = m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix3/com.example.sample");
    // Every item beneath the data folder, with the size of each file; and
    // the settings saved, as plistlib reads them.
    const auto left = [&] {
        QStringList items;
        QDirIterator walk(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QFileInfo item(walk.next());
            items.append(item.filePath().mid(data.size()) + (item.isFile() ? QStringLiteral(" %1").arg(item.size()) : QString()));
        }
        items.sort();
        // Each document is its own: its identifier differs.
        QJsonObject settings = kxtest::plistlib::read(documents() + QStringLiteral("/Sample.kx4/mainData.plist")).toObject();
        settings.remove(QStringLiteral("UUID"));
        return items.join(u'\n') + u'\n' + QString::fromUtf8(QJsonDocument(settings).toJson());
    };
    // The data folder stays from one opening to the next (as it does for
    // the person), the document and its index entry go.
    const auto opening = [&](const char* name, bool earlierData) {
        QDir(documents() + QStringLiteral("/Sample.kx4")).removeRecursively();
        QFile::remove(data + QStringLiteral("/Aliases/com.example.sample"));
        QDir(old).removeRecursively();
        if (earlierData) {
            EXPECT_TRUE(QDir().mkpath(old));
            EXPECT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainDataFile.plist"), "{'versionNumber': {'format': 1}}"));
            EXPECT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainApplication.entitlements"),
                                                "{'com.apple.security.cs.disable-library-validation': True}"));
            file(QStringLiteral("earlier/Credits.rtf"), "{\\rtf1 x}");
            EXPECT_TRUE(QFile::rename(m_sandbox.path("earlier/Credits.rtf"), old + QStringLiteral("/Credits.rtf")));
        }
        const QString app = m_sandbox.path(QStringLiteral("%1/Sample.app").arg(QLatin1String(name)));
        makeSampleApp(app);
        if (earlierData)
            interaction().respond(kx::ui::ModalResponse::SecondButton);   // Don't Import
        AppOpening::Event_OpenDocument(kx::FileItem(app));
        m_windows.clear();
        ShellWindows::reset();
        return left();
    };
    const QString without = opening("Without", false);
    EXPECT_TRUE(without.contains(QStringLiteral("/Documents/Sample.kx4/mainData.plist "))) << without.toStdString();
    const QString declined = opening("Declined", true);
    EXPECT_EQ(declined, without);
}

// The import question closed by anything but a click (Escape, its window
// closed, a quit taking the loops down as a signal's does, its loop ended
// under it) is no Import: the new document, and what is saved of it, hold
// none of the earlier version's entitlements, and the package none of its
// files.
TEST_F(OpeningTest, AnImportQuestionClosedWithoutAClickImportsNothing)
{
    const QString old = m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix3/com.example.sample");
    ASSERT_TRUE(QDir().mkpath(old));
    ASSERT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainDataFile.plist"), "{'versionNumber': {'format': 1}}"));
    ASSERT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainApplication.entitlements"),
                                        "{'com.apple.security.cs.disable-library-validation': True, "
                                        "'com.apple.security.cs.allow-dyld-environment-variables': True}"));
    QFile credits(old + QStringLiteral("/Credits.rtf"));
    ASSERT_TRUE(credits.open(QIODevice::WriteOnly));
    credits.write("{\\rtf1 x}");
    credits.close();
    struct Close {
        const char* name;
        std::function<void(kx::ui::AlertBox*)> close;
    };
    const QList<Close> closes = {
        {"Escape", [](kx::ui::AlertBox* box) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(box, &press);
         }},
        {"its window closed", [](kx::ui::AlertBox* box) { box->close(); }},
        {"rejected", [](kx::ui::AlertBox* box) { box->reject(); }},
        {"a quit's end of the modal loops", [](kx::ui::AlertBox*) { kx::ui::endModalLoops(); }},
        {"its loop ended under it", [](kx::ui::AlertBox*) { QCoreApplication::exit(0); }},
    };
    kx::ui::Interaction::install(std::make_shared<kx::ui::WidgetInteraction>());
    for (const Close& close : closes) {
        SCOPED_TRACE(close.name);
        const QString app = m_sandbox.path(QStringLiteral("%1/Sample.app").arg(close.name));
        makeSampleApp(app);
        QDir(documents() + QStringLiteral("/Sample.kx4")).removeRecursively();
        QFile::remove(m_sandbox.home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Aliases/com.example.sample"));
        QString asked;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<kx::ui::AlertBox*>(QApplication::activeModalWidget());
            if (!box || !asked.isEmpty())
                return;
            asked = box->text();
            close.close(box);
        });
        closer.start(5);
        AppOpening::Event_OpenDocument(kx::FileItem(app));
        closer.stop();
        // After an exit every later loop ends at once until the
        // application's own loop has run: it runs once, to end.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        EXPECT_TRUE(asked.startsWith(QStringLiteral("Import the Kestrix 3 settings from this folder?"))) << asked.toStdString();
        ASSERT_FALSE(m_windows.isEmpty());
        const auto document = m_windows.last()->document();
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->entitlements()->nativeDictionary()->keys().isEmpty());
        QString error;
        const auto saved = kestrixDocument::createWithFile(kx::FileItem(documents() + QStringLiteral("/Sample.kx4")), error);
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_TRUE(saved->entitlements()->nativeDictionary()->keys().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(documents() + QStringLiteral("/Sample.kx4/Credits.rtf")));
        m_windows.clear();
        ShellWindows::reset();
    }
    kx::ui::Interaction::install(m_interaction);
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/mainApplication.entitlements")));
}

// A link at "Documents" in a data folder the person chose: no document is
// made through it, and the box names the link.
TEST_F(OpeningTest, NoDocumentIsMadeThroughALinkAtDocuments)
{
    const QString data = m_sandbox.path("Chosen Data");
    const QString victim = m_sandbox.path("victim");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(victim));
    ASSERT_TRUE(QFile::link(victim, data + QStringLiteral("/Documents")));
    ASSERT_TRUE(DataFolderSetting::store(data));
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    AppOpening::Event_OpenDocument(kx::FileItem(app));
    EXPECT_TRUE(QDir(victim).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
    EXPECT_TRUE(m_windows.isEmpty());
    const QString shown = boxes().join(u'\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("\"") + data + QStringLiteral("/Documents\" is a link"))) << shown.toStdString();
}

// An application the reader refuses: its reason is shown, nothing opens.
TEST_F(OpeningTest, AnUnreadableApplicationTellsWhy)
{
    QDir().mkpath(m_sandbox.path("Empty.app/Contents"));
    AppOpening::Event_OpenDocument(kx::FileItem(m_sandbox.path("Empty.app")));
    EXPECT_TRUE(m_windows.isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("Unable to open the file \"Empty\""))
                || boxes().first().startsWith(QStringLiteral("Unable to open the file \"Empty.app\"")))
        << boxes().first().toStdString();
}

} // namespace
} // namespace kxtest
