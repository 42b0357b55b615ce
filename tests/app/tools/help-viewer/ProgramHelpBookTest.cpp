// The program's own help book as the build stages it: the program's Info.plist
// names it, every help path the program passes (and every help anchor) has its
// page, every page carries its metadata and is in the keyword index, and a help
// anchor opens the page that holds it. Only the sources are read to find the
// help paths: a help button, error record or anchor added there without a page
// fails here.
#include "app/tools/help-viewer/TWHelpViewer.h"

#include "app/tools/help/HTMLPage.h"
#include "app/tools/help/TWLexiconReader.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "app/core/appkit/AppServices.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/web/HTMLViewer.h"

#include "tests/support/WebEngineWait.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace kxtest {
namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(source, target)) << target.toStdString();
    }
}

// The list's entries: a page path, or a page path with "#" and an anchor.
QStringList helpPaths()
{
    QStringList paths;
    for (const QString& line : readText(QStringLiteral(KX_HELP_PATHS)).split(QLatin1Char('\n'))) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith(QLatin1Char('#')))
            paths << entry;
    }
    return paths;
}

struct Passed {
    QSet<QString> pages;
    QSet<QString> anchors;
};

// Every page path literal (a relative path ending ".html") and every anchor
// given to helpShowAnchor in the program's sources, the helper's error
// records included.
Passed passedBySources()
{
    const QRegularExpression pagePath(QStringLiteral("\"([A-Za-z][A-Za-z0-9_-]*/[A-Za-z0-9_/.-]*\\.html)\""));
    const QRegularExpression anchor(QStringLiteral("helpShowAnchor\\(\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    Passed passed;
    for (const char* top : {"app", "shared", "helper"}) {
        QDirIterator it(QStringLiteral(KX_SOURCE_DIR "/") + QLatin1String(top), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString text = readText(it.next());
            for (const auto& match : pagePath.globalMatch(text))
                passed.pages.insert(match.captured(1));
            for (const auto& match : anchor.globalMatch(text))
                passed.anchors.insert(match.captured(1));
        }
    }
    return passed;
}

class ProgramHelpBookTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerAppServices();
        AppKit::init();
        qputenv("LC_ALL", "en_GB.UTF-8");
        TWHelpViewer::helpFolder = kx::FileItem();
        // The program's own Info.plist, with the staged book in its Resources.
        const QString app = m_sandbox.scratch() + QStringLiteral("/Kestrix.app");
        copyTree(QStringLiteral(KX_HELP_BOOK), app + QStringLiteral("/Contents/Resources/Kestrix Help.help"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KX_PROGRAM_INFO_PLIST), app + QStringLiteral("/Contents/Info.plist")));
        QDir().mkpath(app + QStringLiteral("/Contents/MacOS"));
        QFile(app + QStringLiteral("/Contents/MacOS/Kestrix")).open(QIODevice::WriteOnly);
        Foundation::Bundle::setMainExecutablePath(app + QStringLiteral("/Contents/MacOS/Kestrix"));
        m_language = app + QStringLiteral("/Contents/Resources/Kestrix Help.help/Contents/Resources/en.lproj");
    }
    void TearDown() override
    {
        TWHelpViewer::closeHelpViewer();
        AppKit::AppServices::setHelpManager({});
        Foundation::Bundle::setMainExecutablePath({});
        AppKit::registerServices(nullptr);
        GuiTest::TearDown();
    }
    // The titles of the book's pages by each keyword they are filed under,
    // trimmed and in lower case, in the order the pages are met.
    QMap<QString, QStringList> titlesByKeyword()
    {
        QMap<QString, QStringList> titles;
        QDirIterator it(m_language, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            HTMLPage page(kx::FileItem(it.next()));
            QString error;
            EXPECT_TRUE(page.decomposeHTML(error)) << error.toStdString();
            for (const QString& keyword : page.keywords)
                titles[keyword.trimmed().toLower()] << page.title;
        }
        return titles;
    }
    // The titles a search for `text` lists, in their order.
    static QStringList listed(TWLexiconReader& reader, const QString& text)
    {
        static const QRegularExpression entry(QStringLiteral("<h4>(.*?)</h4>"));
        QStringList titles;
        for (auto match = entry.globalMatch(TWHelpViewer::searchPageText(reader, text)); match.hasNext();)
            titles << match.next().captured(1);
        return titles;
    }
    QString m_language;
};

TEST_F(ProgramHelpBookTest, TheProgramNamesItsBookAndTheBookDescribesItself)
{
    QString error;
    const kx::FileItem book = TWHelpViewer::builtInHelpBook(error);
    ASSERT_FALSE(book.isNull()) << error.toStdString();
    EXPECT_EQ(book.name(), QStringLiteral("Kestrix Help.help"));
    EXPECT_FALSE(Foundation::Bundle::mainBundle()->infoDictionary()->stringValueForKey(QStringLiteral("CFBundleHelpBookName")).isEmpty());
    auto info = kx::ns::PropertyListFile::readDictionary(book.nativePath() + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info.value()->stringValueForKey(QStringLiteral("HPDBookAccessPath")), QStringLiteral("index.html"));
    EXPECT_EQ(info.value()->stringValueForKey(QStringLiteral("HPDBookTitle")), QStringLiteral("Kestrix Help"));
    for (const char* key : {"CFBundleIdentifier", "CFBundleShortVersionString", "CFBundleVersion"})
        EXPECT_FALSE(info.value()->stringValueForKey(QString::fromLatin1(key)).isEmpty()) << key;
    EXPECT_TRUE(TWHelpViewer::isHelpAvailable());
}

TEST_F(ProgramHelpBookTest, EveryPathTheProgramPassesHasItsPage)
{
    const QStringList paths = helpPaths();
    ASSERT_FALSE(paths.isEmpty());
    const QSet<QString> listed(paths.begin(), paths.end());
    const Passed passed = passedBySources();
    // The sources are really read: the help buttons and error records are found.
    EXPECT_GT(passed.pages.size(), 20);
    EXPECT_TRUE(passed.anchors.contains(QStringLiteral("wrappingConsoleApps")));
    for (const QString& page : passed.pages)
        EXPECT_TRUE(listed.contains(page)) << page.toStdString() << " is passed but not in the help path list";
    for (const QString& anchor : passed.anchors) {
        const QString page = TWHelpViewer::pageHoldingAnchor(kx::FileItem(m_language), anchor);
        EXPECT_FALSE(page.isEmpty()) << "no page holds the anchor " << anchor.toStdString();
        EXPECT_TRUE(listed.contains(page + QLatin1Char('#') + anchor)) << anchor.toStdString() << " is not in the list";
    }

    // The viewer's own check finds nothing missing, so it closes the viewer again.
    TWHelpViewer::checkPagePaths(paths);
    EXPECT_EQ(TWHelpViewer::current(), nullptr);
}

TEST_F(ProgramHelpBookTest, EveryPageCarriesItsMetadataAndIsInTheIndex)
{
    QString error;
    auto reader = TWLexiconReader::createReaderWithFile(kx::FileItem(m_language + QStringLiteral("/TWHelpViewer.tlex")), error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    QSet<QString> pages;
    for (const QString& path : helpPaths())
        pages.insert(path.section(QLatin1Char('#'), 0, 0));
    for (const QString& path : pages) {
        SCOPED_TRACE(path.toStdString());
        HTMLPage page(kx::FileItem(m_language + QLatin1Char('/') + path));
        ASSERT_TRUE(page.decomposeHTML(error)) << error.toStdString();
        EXPECT_FALSE(page.title.isEmpty());
        EXPECT_FALSE(page.description.isEmpty());
        ASSERT_FALSE(page.keywords.isEmpty());
        // The page is found under its first keyword.
        const QJsonArray records = QJsonDocument::fromJson(reader->value(page.keywords.first()).toUtf8()).array();
        bool found = false;
        for (const QJsonValue& record : records)
            found = found || record.toObject().value(QStringLiteral("rPth")).toString() == path;
        EXPECT_TRUE(found) << page.keywords.first().toStdString();
    }
}

// Searching for any keyword the book files (a third of them have a blank)
// lists every page filed under it, and the pages filed under a phrase come
// before those that hold only one of its words.
TEST_F(ProgramHelpBookTest, SearchingForAKeywordFindsItsPages)
{
    QString error;
    auto reader = TWLexiconReader::createReaderWithFile(kx::FileItem(m_language + QStringLiteral("/TWHelpViewer.tlex")), error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    const QMap<QString, QStringList> titlesByKeyword = this->titlesByKeyword();
    int phrases = 0;
    for (auto keyword = titlesByKeyword.cbegin(); keyword != titlesByKeyword.cend(); ++keyword) {
        SCOPED_TRACE(keyword.key().toStdString());
        phrases += keyword.key().contains(QLatin1Char(' '));
        const QStringList titles = listed(*reader, keyword.key());
        for (const QString& title : keyword.value())
            EXPECT_TRUE(titles.contains(title)) << titles.join(" / ").toStdString();
        // Filed under the whole phrase: ahead of any page found by one word.
        QStringList first = titles.mid(0, keyword.value().size());
        QStringList expected = keyword.value();
        first.sort();
        expected.sort();
        EXPECT_EQ(first, expected);
    }
    EXPECT_GE(phrases, 20) << "the book's keywords with a blank";
    EXPECT_EQ(listed(*reader, QStringLiteral("Code  Signing")).value(0), QStringLiteral("Problems with code signing"));
    EXPECT_TRUE(listed(*reader, QStringLiteral("hardened runtime")).contains(QStringLiteral("Problems with entitlements")))
        << listed(*reader, QStringLiteral("hardened runtime")).join(" / ").toStdString();
}

// One word of a phrase keyword ("hardened" of "hardened runtime") lists the
// phrase's pages, after the pages filed under that word itself.
TEST_F(ProgramHelpBookTest, SearchingForOneWordOfAPhraseFindsItsPages)
{
    QString error;
    auto reader = TWLexiconReader::createReaderWithFile(kx::FileItem(m_language + QStringLiteral("/TWHelpViewer.tlex")), error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    const QMap<QString, QStringList> titlesByKeyword = this->titlesByKeyword();
    int reachedByAWordOnly = 0;
    for (auto keyword = titlesByKeyword.cbegin(); keyword != titlesByKeyword.cend(); ++keyword) {
        const QStringList words = keyword.key().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        for (const QString& word : words) {
            SCOPED_TRACE((keyword.key() + QStringLiteral(" / ") + word).toStdString());
            const QStringList titles = listed(*reader, word);
            const QStringList ownTitles = titlesByKeyword.value(word);
            const QSet<QString> own(ownTitles.cbegin(), ownTitles.cend());
            for (const QString& title : QSet<QString>(keyword.value().cbegin(), keyword.value().cend())) {
                EXPECT_TRUE(titles.contains(title)) << title.toStdString();
                reachedByAWordOnly += !own.contains(title);
            }
            const QStringList first = titles.mid(0, own.size());
            EXPECT_EQ(QSet<QString>(first.cbegin(), first.cend()), own);
        }
    }
    EXPECT_GE(reachedByAWordOnly, 38) << "listings found through one word of a phrase only";
}

TEST_F(ProgramHelpBookTest, AHelpAnchorOpensThePageThatHoldsIt)
{
    AppKit::AppServices::setHelpManager(TWHelpViewer::helpManager());
    Tarnkit::helpShowAnchor(QStringLiteral("wrappingConsoleApps"));
    auto viewer = TWHelpViewer::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(waitFor([&] { return viewer->currentURL.endsWith(QStringLiteral("/interface/paneGeneral.html")); }))
        << viewer->currentURL.toStdString();
    // Scrolled to the anchor once the page completed.
    QString hash;
    EXPECT_TRUE(waitFor([&] {
        bool arrived = false;
        viewer->HTMLViewer1->evaluateJavaScript(QStringLiteral("location.hash"),
                                                [&](const QVariant& result, const kx::ns::Ref<kx::ns::Error>&) {
                                                    hash = result.toString();
                                                    arrived = true;
                                                });
        waitFor([&] { return arrived; });
        return hash == QStringLiteral("#wrappingConsoleApps");
    })) << hash.toStdString();

    // An anchor no page holds leaves the viewer where it is.
    Tarnkit::helpShowAnchor(QStringLiteral("noSuchAnchor"));
    EXPECT_EQ(TWHelpViewer::current(), viewer);
    EXPECT_TRUE(viewer->currentURL.endsWith(QStringLiteral("/interface/paneGeneral.html#wrappingConsoleApps"))
                || viewer->currentURL.endsWith(QStringLiteral("/interface/paneGeneral.html")));
}

// The heading of the shown page once it has loaded and is the expected one.
QString shownHeading(TWHelpViewer& viewer, const QString& expected)
{
    QString heading;
    waitFor([&] {
        bool arrived = false;
        viewer.HTMLViewer1->evaluateJavaScript(
            QStringLiteral("document.readyState === 'complete' && document.querySelector('h1') ? document.querySelector('h1').textContent : ''"),
            [&](const QVariant& result, const kx::ns::Ref<kx::ns::Error>&) {
                heading = result.toString();
                arrived = true;
            });
        waitFor([&] { return arrived; });
        return heading == expected;
    });
    // A few turns for the engine to paint what it laid out.
    for (int i = 0; i < 5; ++i) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return heading;
}

// In the ordinary run light, in the run started with KX_TEST_DARK_PAGES dark.
TEST_F(ProgramHelpBookTest, RendersItsPagesInTheAppearanceItStartedWith)
{
    const bool dark = qEnvironmentVariableIsSet("KX_TEST_DARK_PAGES");
    const QString suffix = dark ? QStringLiteral("-dark") : QString();
    auto global = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
    if (dark) {
        ASSERT_TRUE(global->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
        ASSERT_TRUE(kx::ui::Theme::instance().refresh());
    }
    TWHelpViewer::showHelpHome();
    auto viewer = TWHelpViewer::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(shownHeading(*viewer, QStringLiteral("Kestrix Help")), QStringLiteral("Kestrix Help"));
    EXPECT_TRUE(hasContent(screenshot(viewer->widget(), QStringLiteral("help-book-index") + suffix)));
    TWHelpViewer::showPage(QStringLiteral("interface/paneGeneral.html#wrappingConsoleApps"));
    EXPECT_EQ(shownHeading(*viewer, QStringLiteral("General settings")), QStringLiteral("General settings"));
    EXPECT_TRUE(hasContent(screenshot(viewer->widget(), QStringLiteral("help-book-page") + suffix)));
    if (dark) {
        (void)global->removeObjectForKey(QStringLiteral("AppleInterfaceStyle"));
        ASSERT_TRUE(kx::ui::Theme::instance().refresh());
    }
}

} // namespace
} // namespace kxtest
