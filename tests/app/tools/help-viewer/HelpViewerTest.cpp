// The help viewer: its generated pages byte for byte, the keyword search over
// an index the site indexer made, and on a real web engine the loading of
// books (language choice, structural faults, pages kept inside the book) and
// the entry points. Chromium runs on real time, so every wait is bounded and
// ends on the page's own state.
#include "app/tools/help-viewer/TWHelpViewer.h"

#include "app/tools/help/HTMLIndexer.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/SegmentedButton.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/PushButton.h"
#include "app/tools/help-viewer/TWHelpViewToolbar.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/String.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/web/HTMLViewer.h"
#include "platform/ui/windows/Screens.h"

#include "tests/support/WebEngineWait.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/UnansweredMessageCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <optional>

namespace kxtest {
namespace {

// Makes the folders on the way and replaces what the file held. It closes the file on return, so
// the content is there for the next step. An assertion in here ends this helper and marks the test
// as failed, but the test itself runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Builds a page the site indexer can read: title, description and keywords, the last parted by
// commas, so "code signing" is one keyword with a blank. The three texts go in as given and are
// not escaped, which lets a title hold markup. They are filled in one pass, so a place mark inside
// the body is not filled again.
QByteArray page(const QString& title, const QString& keywords, const QString& body = {})
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<meta name=\"description\" content=\"About %1.\"><meta name=\"keywords\" content=\"%2\">"
                          "</head><body><h1>%1</h1>%3</body></html>\n")
        .arg(title, keywords, body)
        .toUtf8();
}

// Writes a property list of string values alone. Keys and values are not escaped, so they must be
// free of markup characters.
QByteArray plist(const QList<std::pair<QString, QString>>& entries)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries)
        text += "<key>" + key.toUtf8() + "</key><string>" + value.toUtf8() + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

// A folder of pages with its index, as the help book builder makes them.
void indexFolder(const QString& folder)
{
    // Reads the pages now in the folder, so it has to run after they are written; a page added
    // later needs a second run.
    HTMLIndexer indexer;
    indexer.siteLocalFolder = kx::FileItem(folder);
    indexer.processSite();
    QString error;
    ASSERT_TRUE(indexer.writeIndexAsTWLexicon(kx::FileItem(folder + QStringLiteral("/TWHelpViewer.tlex")), error))
        << error.toStdString();
}

// A help book with language folders of these names, each with a start page
// and two pages, indexed.
QString makeBook(const QString& at, const QStringList& languages, const QString& accessPath = QStringLiteral("index.html"))
{
    // The access path is the page the book opens with and may carry an anchor, as the anchor test
    // uses it.
    writeFile(at + QStringLiteral("/Contents/Info.plist"),
              plist({{QStringLiteral("HPDBookAccessPath"), accessPath},
                     {QStringLiteral("HPDBookTitle"), QStringLiteral("Example Help")},
                     {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.help")}}));
    for (const QString& language : languages) {
        const QString folder = at + QStringLiteral("/Contents/Resources/") + language;
        // The start page names its language folder in the title, so a test can tell which folder
        // was loaded. The paragraph 2000 pixels down gives the anchor something to scroll to.
        writeFile(folder + QStringLiteral("/index.html"),
                  page(QStringLiteral("Example Help ") + language, QStringLiteral("start, signing"),
                       QStringLiteral("<p>Wrapping console apps, signing and notarizing.</p>"
                                      "<p style='margin-top:2000px' id='far'>Far below</p>")));
        // These pages sit one folder below the start page, so tests can check relative paths as
        // well as names.
        writeFile(folder + QStringLiteral("/pages/signing.html"), page(QStringLiteral("Signing"), QStringLiteral("signing, identity")));
        writeFile(folder + QStringLiteral("/pages/notarizing.html"), page(QStringLiteral("Notarizing"), QStringLiteral("notary")));
        // Each language folder gets its own index, made after its pages.
        indexFolder(folder);
    }
    return at;
}

// Fixture for the tests on a real web engine. It builds books and applications in the sandbox,
// opens viewers and reads their pages by running scripts in them. Loading and scripts answer
// later, so the reading helpers wait for the answer or for the limit to pass.
class HelpViewerTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The program's bridge: views answer native messages, colours are known.
        AppKit::registerGuiServices();
        AppKit::init();
        // The language choice and the information page follow the locale, so it is fixed here: the
        // tests expect "en_GB" and its folder names.
        qputenv("LC_ALL", "en_GB.UTF-8");
        // Static members, which outlive a test. A help folder or link header left from another one
        // would change which home page opens and what the action menu offers.
        TWHelpViewer::helpFolder = kx::FileItem();
        TWHelpViewer::sharingLinkHeader.clear();
    }
    void TearDown() override
    {
        // The current viewer is held by the class and not by the test, so it is closed here while
        // the services it uses are still registered. Without a viewer the call does nothing.
        TWHelpViewer::closeHelpViewer();
        Foundation::Bundle::setMainExecutablePath({});
        AppKit::registerServices(nullptr);
        GuiTest::TearDown();
    }

    // An application whose Info.plist names its help book (or none).
    void makeApplication(const QString& helpBookFolder, const QString& region = QStringLiteral("en"))
    {
        // The name is fixed, so a second call within one test rewrites the same application. The
        // entry point test uses this to take the help book away again.
        const QString app = m_sandbox.scratch() + QStringLiteral("/Example.app");
        QList<std::pair<QString, QString>> info{{QStringLiteral("CFBundleName"), QStringLiteral("Example")},
                                                {QStringLiteral("CFBundleDevelopmentRegion"), region}};
        // Without a name the key is left out altogether, which is how an application without a
        // help book looks.
        if (!helpBookFolder.isEmpty())
            info.append({QStringLiteral("CFBundleHelpBookFolder"), helpBookFolder});
        writeFile(app + QStringLiteral("/Contents/Info.plist"), plist(info));
        writeFile(app + QStringLiteral("/Contents/MacOS/Example"), "");
        QDir().mkpath(app + QStringLiteral("/Contents/Resources"));
        // The bundle is found from the path of its executable, so the path is set once the list
        // and the folders around it exist.
        Foundation::Bundle::setMainExecutablePath(app + QStringLiteral("/Contents/MacOS/Example"));
    }
    // Where a book has to lie to be found as the application's built-in help.
    QString resources() const { return m_sandbox.scratch() + QStringLiteral("/Example.app/Contents/Resources"); }

    // Turns a script's later answer into a return value by waiting until the callback has run. If
    // none comes in time the test fails with the script's text and an invalid value is returned,
    // which textOf reads as "not yet".
    QVariant run(TWHelpViewer& viewer, const QString& script)
    {
        QVariant answer;
        bool arrived = false;
        viewer.HTMLViewer1->evaluateJavaScript(script, [&](const QVariant& result, const kx::ns::Ref<kx::ns::Error>&) {
            answer = result;
            arrived = true;
        });
        EXPECT_TRUE(waitFor([&] { return arrived; })) << script.toStdString();
        return answer;
    }
    // The text of the first element the selector finds once the page has it.
    QString textOf(TWHelpViewer& viewer, const QString& selector)
    {
        // A page read once is marked, so the next read waits for the next page.
        const QString script = QStringLiteral("(function(){var e=document.querySelector('%1');"
                                              "if(window.kxRead||document.readyState!=='complete'||!e)return null;"
                                              "window.kxRead=1;return e.textContent;})()")
                                   .arg(selector);
        // Empty until a page has answered, which keeps "nothing yet" apart from an element with an
        // empty text.
        std::optional<QString> text;
        waitFor([&] {
            // Once a text has been taken the page is marked and would answer null, so a further
            // call of this test must not ask again.
            if (!text) {
                const QVariant value = run(viewer, script);
                if (!value.isNull())
                    text = value.toString();
            }
            return text.has_value();
        });
        // On a timeout the empty string makes the caller's comparison fail.
        return text.value_or(QString());
    }
    // Waits for a page with a message box that has not been read yet, and marks it. Calling it
    // twice for one page would run into the time limit.
    QString errorHeading(TWHelpViewer& viewer) { return textOf(viewer, QStringLiteral(".messageBox h2")); }
    // Of the page whose heading was read last.
    QString errorExplanation(TWHelpViewer& viewer)
    {
        // Runs its script directly, without the mark, because the page has already been read and
        // textOf would wait for another one.
        return run(viewer, QStringLiteral("document.querySelector('.messageBox p').textContent")).toString();
    }
    std::shared_ptr<TWHelpViewer> newViewer()
    {
        auto viewer = std::make_shared<TWHelpViewer>();
        viewer->Show();
        return viewer;
    }
};

// ---- generated pages ----

TEST(HelpViewerPages, TemplateTextsKeepTheirExactBytes)
{
    // The texts are compared as UTF-8, since the sizes below count bytes and not characters.
    const QByteArray head = TWHelpViewer::pageHead().toUtf8();
    // The body's font list names the program's UI font after the system's.
    EXPECT_EQ(head.size(), 1676 + 31);
    EXPECT_TRUE(head.contains("\t\t\tbody { font-family: -apple-system, \"Liberation Sans\", sans-serif; padding: 20px; font-size: 15px }\n"));
    // The last line has no line end, hence the one added to the count.
    EXPECT_EQ(head.count('\n') + 1, 34);
    EXPECT_EQ(TWHelpViewer::pageMessageBox().toUtf8().size(), 132);
    // The other pages end with this text too, so a change here shows in every exact comparison of
    // a whole page.
    EXPECT_EQ(TWHelpViewer::pageTail().toUtf8(), QByteArray("\t</body>\n</html>"));
    EXPECT_TRUE(head.contains("\t\t\t.searchResult a  { text-decoration: none }\n"));
    EXPECT_TRUE(head.contains("margin-left: 12px}\n"));
    // The line of bare tabs and the odd blank before the media rule belong to the fixed text;
    // tidying them would change the page.
    EXPECT_TRUE(head.contains("\n\t\t\t\t\t\t\n\t\t\t @media (prefers-color-scheme: dark) {\n"));
}

TEST(HelpViewerPages, ErrorPageEscapesOnceAndCarriesTheReportLink)
{
    // The ampersand and the angle brackets are replaced, while quotes and accented letters stay.
    // "&" becomes "&amp;" and not "&amp;amp;", so the text is escaped once.
    EXPECT_EQ(TWHelpViewer::textPreapreForHTML(QStringLiteral("a & <b> \"q\" é")), QStringLiteral("a &amp; &lt;b&gt; \"q\" é"));

    const QString withLink = TWHelpViewer::errorPageText(QStringLiteral("Tom & <Jerry>"), QString(),
                                                         QStringLiteral("Tarnwell"), QStringLiteral("support@example.com"));
    EXPECT_TRUE(withLink.contains(QStringLiteral("<h2>\u26A0\uFE0F Tom &amp; &lt;Jerry&gt;</h2>")));
    EXPECT_TRUE(withLink.contains(QStringLiteral("<title>Error</title>")));
    // An empty explanation leaves an empty first paragraph; the link stands alone.
    const QString prefix = QStringLiteral("<p></p><p><a href=\"reportError:");
    // The position of the link is asserted before it is used to cut out the address.
    const qsizetype at = withLink.indexOf(prefix);
    ASSERT_GE(at, 0);
    // The address runs to the next quotation mark. That works because the message inside is
    // percent-encoded and can hold none.
    const qsizetype end = withLink.indexOf(QLatin1Char('"'), at + prefix.size());
    const QString encoded = withLink.mid(at + prefix.size(), end - at - prefix.size());
    // Decoded, the report holds the message as it was given, "Tom & <Jerry>", and not its escaped
    // form: mail is plain text. The line end at the close stands before the empty explanation.
    EXPECT_EQ(QUrl::fromPercentEncoding(encoded.toUtf8()), QStringLiteral("HelpViewer ran into an error: Tom & <Jerry>\n"));
    EXPECT_TRUE(withLink.contains(QStringLiteral("\">Click here to report this error to Tarnwell</a></p>")));

    // A name without an address: no link. The explanation is filled after the message.
    const QString noLink = TWHelpViewer::errorPageText(QStringLiteral("see ${inExplaination}"), QStringLiteral("why"),
                                                       QStringLiteral("Tarnwell"), QString());
    EXPECT_FALSE(noLink.contains(QStringLiteral("reportError:")));
    EXPECT_TRUE(noLink.contains(QStringLiteral("<h2>\u26A0\uFE0F see why</h2>")));
    EXPECT_TRUE(TWHelpViewer::errorPageText({}, {}, {}, {}).contains(QStringLiteral("<h2>\u26A0\uFE0F </h2>")));
}

// Searches an index made from four small pages and reads the generated results as text. No viewer
// and no web engine take part, so nothing has to be waited for.
class HelpSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number in the name keeps test programs that run at the same time apart; what
        // an earlier run with the same number left is removed first.
        folder = QDir::tempPath() + QStringLiteral("/kx-help-search-") + QString::number(QCoreApplication::applicationPid());
        QDir(folder).removeRecursively();
        // The title holds markup on purpose, to see how it comes through the index into the
        // results.
        writeFile(folder + QStringLiteral("/a.html"), page(QStringLiteral("Alpha <b>"), QStringLiteral("signing, notary")));
        writeFile(folder + QStringLiteral("/b.html"), page(QStringLiteral("Beta"), QStringLiteral("signing")));
        writeFile(folder + QStringLiteral("/c.html"), page(QStringLiteral("Gamma"), QStringLiteral("signing, stapler")));
        // One keyword of two words, for the rules about whole runs and single words.
        writeFile(folder + QStringLiteral("/d.html"), page(QStringLiteral("Delta"), QStringLiteral("code signing")));
        indexFolder(folder);
        QString error;
        // The reader opens the written index file, so the tests cover writing and reading
        // together.
        reader = TWLexiconReader::createReaderWithFile(kx::FileItem(folder + QStringLiteral("/TWHelpViewer.tlex")), error);
        ASSERT_TRUE(reader) << error.toStdString();
    }
    void TearDown() override { QDir(folder).removeRecursively(); }
    // The entries' page titles and badges, in page order.
    QStringList shown(const QString& search)
    {
        // The page text is made directly from the index and the typed words.
        const QString text = TWHelpViewer::searchPageText(*reader, search);
        QStringList entries;
        // Finds each title and, if there is one, the badge after it. The third group holds the
        // digits, so an entry reads "Beta:2" with a badge and "Beta" without.
        static const QRegularExpression entry(QStringLiteral("<h4>(.*?)</h4>(<h5 class='index'>(\\d+)</h5>)?"));
        for (auto it = entry.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            entries.append(match.captured(1) + (match.hasCaptured(3) ? QLatin1Char(':') + match.captured(3) : QString()));
        }
        // "none" stands for the page that says so. A page without entries that does not say it
        // gives an empty list, which matches no case.
        if (entries.isEmpty() && text.contains(QStringLiteral("No matching pages found")))
            entries.append(QStringLiteral("none"));
        return entries;
    }
    QString folder;
    std::unique_ptr<TWLexiconReader> reader;
};

TEST_F(HelpSearchTest, CountsListingsAndBadgesOnlyWhenCountsDiffer)
{
    struct Case {
        const char* search;
        QStringList expected;
    };
    // The counts add up over the words typed. "signing notary" gives Alpha 2 + 2 = 4. "signing
    // signing" counts its word twice, 2 + 2 = 4. "code signing" gives Delta 2 x 2² = 8 for the
    // run, and 1 for each of its two words, 10 in all. For "notary  stapler" Alpha and Gamma both
    // have 2, so no badge is shown.
    const QList<Case> cases{
        // A listing under the whole searched word counts 2, a listing under
        // one word of a keyword with a blank ("code signing") 1.
        {"signing", {"Alpha <b>:2", "Beta:2", "Gamma:2", "Delta:1"}},
        {"SIGNING", {"Alpha <b>:2", "Beta:2", "Gamma:2", "Delta:1"}},
        {"signing notary", {"Alpha <b>:4", "Beta:2", "Gamma:2", "Delta:1"}},
        {"signing signing", {"Alpha <b>:4", "Beta:4", "Gamma:4", "Delta:2"}},
        {"notary  stapler", {"Alpha <b>", "Gamma"}},
        {"notary nothing", {"Alpha <b>"}},
        {"   ", {"none"}},
        {"nothing", {"none"}},
        // A keyword with a blank is found whole, and a run found counts twice
        // the square of its words, so its page leads.
        {"code signing", {"Delta:10", "Alpha <b>:2", "Beta:2", "Gamma:2"}},
        {"Code  SIGNING notary", {"Delta:10", "Alpha <b>:4", "Beta:2", "Gamma:2"}},
        // One word of a keyword with a blank finds its page, below a page
        // filed under the word itself.
        {"code", {"Delta"}},
        {"CODE notary", {"Alpha <b>:2", "Delta:1"}},
    };
    // Entries as shown, with the order only among equal counts (adjacent
    // entries with one badge, or all entries without badges) left uncompared.
    auto ranked = [](QStringList entries) {
        // The badge is what follows the last colon; an entry without one gives an empty text, so
        // unbadged entries count as equal.
        const auto count = [](const QString& entry) {
            return entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), -1) : QString();
        };
        // Walks over runs of neighbours with the same badge and sorts within each run alone.
        // "Alpha:2, Beta:2, Gamma:2, Delta:1" falls into the first three and the last one, so
        // Delta cannot move up and a wrong ranking still fails.
        for (qsizetype start = 0; start < entries.size();) {
            qsizetype end = start + 1;
            while (end < entries.size() && count(entries[end]) == count(entries[start]))
                ++end;
            std::sort(entries.begin() + start, entries.begin() + end);
            start = end;
        }
        return entries;
    };
    for (const Case& c : cases)
        EXPECT_EQ(ranked(shown(QString::fromUtf8(c.search))), ranked(c.expected)) << c.search;
}

TEST_F(HelpSearchTest, ResultsPageHasNoBreakAroundItsEntries)
{
    // One page has this keyword, so the result is a single entry and the whole page can be
    // compared byte for byte.
    const QString text = TWHelpViewer::searchPageText(*reader, QStringLiteral("stapler"));
    const QString head = TWHelpViewer::pageHead();
    // The title is filled into the same head the other pages use. The entry has to follow it, and
    // the tail the entry, with no line end put between them.
    const QString expected = QString(head).replace(QStringLiteral("${title}"), QStringLiteral("Search for \"stapler\""))
                             + QStringLiteral("\t\t<div class=\"searchResult\">\n\t\t\t<a href=\"c.html\" title=\"c.html\">\n"
                                              "\t\t\t\t<h4>Gamma</h4>\n\t\t\t\t<p>About Gamma.</p>\n\t\t\t</a>\n\t\t</div>")
                             + TWHelpViewer::pageTail();
    EXPECT_EQ(text, expected);

    // The search words come from the user, so they have to be escaped in the page that repeats
    // them.
    const QString none = TWHelpViewer::searchPageText(*reader, QStringLiteral("<x> & y"));
    EXPECT_TRUE(none.contains(QStringLiteral("<title>Search Results</title>")));
    // A plain page: the reader's own reason for a missing word is not shown.
    EXPECT_TRUE(none.contains(QStringLiteral("There were no results found for \"&lt;x&gt; &amp; y\".<"))) << none.toStdString();
    EXPECT_FALSE(none.contains(QStringLiteral("Error"))) << none.toStdString();
    EXPECT_FALSE(none.contains(QStringLiteral("lexicon"))) << none.toStdString();
}

// ---- books on the web engine ----

TEST_F(HelpViewerTest, ChoosesTheLanguageFolder)
{
    struct Case {
        const char* name;
        QStringList folders;
        QString region;
        QString chosen;
        QString heading;   // an error page's heading, else empty
    };
    // Three steps of the choice under the locale en_GB: its language "en" without the country,
    // then the application's own region, and last whatever folder there is.
    const QList<Case> cases{
        {"en_GB with only en", {QStringLiteral("en.lproj")}, QStringLiteral("en"), QStringLiteral("en.lproj"), {}},
        {"the region's folder", {QStringLiteral("English.lproj")}, QStringLiteral("English"), QStringLiteral("English.lproj"), {}},
        {"the first folder", {QStringLiteral("fr.lproj")}, QStringLiteral("en"), QStringLiteral("fr.lproj"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The application is written anew for each case, since the region it names is part of the
        // choice.
        makeApplication(QString(), c.region);
        // The case's name, with blanks replaced, names the book, so the cases do not share a
        // folder.
        const QString at = m_sandbox.scratch() + QStringLiteral("/") + QString::fromUtf8(c.name).replace(' ', '_')
                           + QStringLiteral(".help");
        makeBook(at, c.folders);
        auto viewer = newViewer();
        viewer->loadHelpBook(kx::FileItem(at));
        // The folder is chosen within the call itself and can be checked at once; the heading on
        // the next line has to be waited for.
        EXPECT_EQ(viewer->localizedContent.name(), c.chosen);
        EXPECT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help ") + c.chosen);
        // The window takes its title from the page, so it is checked after the page has been read.
        EXPECT_EQ(viewer->title(), QStringLiteral("Example Help ") + c.chosen);
        // The index of the chosen folder was opened along with the book.
        ASSERT_NE(viewer->lexicon(), nullptr);
        viewer->Close();
    }

    // A plain file named like the locale's folder is chosen, then refused.
    const QString at = m_sandbox.scratch() + QStringLiteral("/plainfile.help");
    // A good "en.lproj" is there as well. The closer match "en_GB.lproj" must still win and then
    // be refused, with no quiet fall back to the other.
    makeBook(at, {QStringLiteral("en.lproj")});
    writeFile(at + QStringLiteral("/Contents/Resources/en_GB.lproj"), "not a folder");
    auto viewer = newViewer();
    viewer->loadHelpBook(kx::FileItem(at));
    // Just the beginning is compared, as the rest names the kind of thing that was found.
    EXPECT_TRUE(errorHeading(*viewer).startsWith(QStringLiteral("\u26A0\uFE0F Help Book content \"en_GB.lproj\" should be a folder and not a ")));
}

TEST_F(HelpViewerTest, StructuralFaultsShowTheirErrorPage)
{
    makeApplication(QString());
    const QString base = m_sandbox.scratch();
    writeFile(base + QStringLiteral("/file.help"), "x");
    // The Contents folder exists and is empty, so it is the missing list that is reported and not
    // the missing book.
    QDir().mkpath(base + QStringLiteral("/noplist.help/Contents"));
    writeFile(base + QStringLiteral("/badplist.help/Contents/Info.plist"), "garbage");
    // A readable list without the access path.
    writeFile(base + QStringLiteral("/noaccess.help/Contents/Info.plist"), plist({{QStringLiteral("HPDBookTitle"), QStringLiteral("T")}}));
    writeFile(base + QStringLiteral("/nores.help/Contents/Info.plist"), plist({{QStringLiteral("HPDBookAccessPath"), QStringLiteral("index.html")}}));
    writeFile(base + QStringLiteral("/resfile.help/Contents/Info.plist"), plist({{QStringLiteral("HPDBookAccessPath"), QStringLiteral("index.html")}}));
    // "Resources" exists, but as a plain file.
    writeFile(base + QStringLiteral("/resfile.help/Contents/Resources"), "x");
    writeFile(base + QStringLiteral("/nolang.help/Contents/Info.plist"), plist({{QStringLiteral("HPDBookAccessPath"), QStringLiteral("index.html")}}));
    // "Resources" exists and is empty, so the search for a language folder runs through its last
    // step and finds nothing.
    QDir().mkpath(base + QStringLiteral("/nolang.help/Contents/Resources"));

    struct Case {
        QString book;
        QString heading;
        QString explanation;   // null: not compared
    };
    // The books go from the outside inwards, each whole up to the one thing it lacks, so each
    // heading belongs to one step of the loading.
    const QList<Case> cases{
        {QStringLiteral("missing.help"), QStringLiteral("The help book doesn't exist at \"") + base + QStringLiteral("/missing.help\"."), QString("")},
        {QStringLiteral("file.help"), QStringLiteral("The help book is not a folder \"") + base + QStringLiteral("/file.help\"."), QString("")},
        {QStringLiteral("noplist.help"), QStringLiteral("The Help Book is missing it's \"Info.plist\" file"),
         QStringLiteral("The file was not found at \"") + base + QStringLiteral("/noplist.help/Contents/Info.plist\".")},
        {QStringLiteral("badplist.help"), QStringLiteral("Unable to read the Help Book contents"), QString()},
        {QStringLiteral("noaccess.help"), QStringLiteral("HPDBookAccessPath is NIL"),
         QStringLiteral("The value for \"HPDBookAccessPath\" is \" in the plist file \"Contents/Info.plist\".")},
        {QStringLiteral("nores.help"), QStringLiteral("There are no \"Resources\" for this helpBook"),
         QStringLiteral("No Resources found at \"") + base + QStringLiteral("/nores.help\".")},
        {QStringLiteral("nolang.help"), QStringLiteral("Help Book content not found for \"en_GB\", nor a default value either."),
         QStringLiteral("We even checked for \"en\" and manually tried to load the first language we could find.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book.toStdString());
        // A fresh viewer for each book, so the page read is the one this book gave.
        auto viewer = newViewer();
        viewer->loadHelpBook(kx::FileItem(base + QLatin1Char('/') + c.book));
        EXPECT_EQ(errorHeading(*viewer), QStringLiteral("\u26A0\uFE0F ") + c.heading);
        // A null explanation means not compared, while an empty one is a value: for "missing.help"
        // and "file.help" the paragraph must really be empty.
        if (!c.explanation.isNull()) {
            // Read after the heading, which has already waited for the page.
            EXPECT_EQ(errorExplanation(*viewer), c.explanation);
        }
        EXPECT_EQ(viewer->title(), QStringLiteral("Error"));
        viewer->Close();
    }
    auto viewer = newViewer();
    // Kept out of the table because its heading is known by its beginning alone.
    viewer->loadHelpBook(kx::FileItem(base + QStringLiteral("/resfile.help")));
    EXPECT_TRUE(errorHeading(*viewer).startsWith(QStringLiteral("\u26A0\uFE0F \"Resources\" should be a folder and not a \"")));
}

// Without a language folder a page resolves against "dumbness.html" in the
// temporary folder, whose folder is opened to the page: a TMPDIR that names
// nothing keeps its own name there, never the top of the file system.
TEST_F(HelpViewerTest, WithoutALanguageFolderPagesResolveInTheTemporaryFolder)
{
    const QString folder = m_sandbox.path(QStringLiteral("temporary"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = m_sandbox.path(QStringLiteral("missing"));
    // The value is kept so that it can be put back right after each reading.
    const QByteArray before = qgetenv("TMPDIR");
    auto viewer = newViewer();
    // The rule holds while no language folder is chosen, so this is made sure of first.
    ASSERT_TRUE(viewer->localizedContent.isNull());
    // One folder that exists and one that does not: the answer must name the folder in both cases.
    for (const QString& named : {folder, missing}) {
        SCOPED_TRACE(named.toStdString());
        m_sandbox.setEnv("TMPDIR", QFile::encodeName(named));
        const QString base = viewer->pageBase().nativePath();
        // Put back before anything else runs, so the web engine does not work with a temporary
        // folder that is not there.
        m_sandbox.setEnv("TMPDIR", before);
        EXPECT_EQ(base, QFileInfo(named).absoluteFilePath() + QStringLiteral("/dumbness.html"));
    }
    // Asking for the base must not create the folder it names.
    EXPECT_FALSE(QFileInfo::exists(missing));
    viewer->Close();
}

TEST_F(HelpViewerTest, PagesLoadOnlyFromInsideTheBook)
{
    makeApplication(QString());
    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")});
    const QString content = at + QStringLiteral("/Contents/Resources/en.lproj");
    // A page outside the book, which the three paths below try to reach.
    writeFile(m_sandbox.scratch() + QStringLiteral("/secret.html"), page(QStringLiteral("Secret"), QStringLiteral("x")));
    // The link itself lies inside the book, so its path looks right; just following it shows where
    // it leads.
    QFile::link(m_sandbox.scratch() + QStringLiteral("/secret.html"), content + QStringLiteral("/out.html"));
    auto viewer = newViewer();
    viewer->loadHelpBook(kx::FileItem(at));
    // The start page is read first. It is marked by that, so the next heading read cannot be taken
    // from it.
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help en.lproj"));

    // Four steps up from the language folder pass Resources, Contents and the book and reach the
    // folder with the page. The second path is absolute, and the third is the link inside the
    // book.
    for (const QString& path : {QStringLiteral("../../../../secret.html"), m_sandbox.scratch() + QStringLiteral("/secret.html"),
                                QStringLiteral("out.html")}) {
        SCOPED_TRACE(path.toStdString());
        viewer->loadPage(path, false);
        EXPECT_EQ(errorHeading(*viewer), QStringLiteral("\u26A0\uFE0F Unable to display \"") + path + QLatin1Char('"'));
        // The message shows the path as it was asked for, put behind the content folder, and not
        // the place it leads to.
        EXPECT_EQ(errorExplanation(*viewer), QStringLiteral("The path \"") + content + QLatin1Char('/') + path
                                                 + QStringLiteral("\" was invalid"));
    }

    viewer->loadPage(QStringLiteral("pages/missing.html"), false);
    // A missing page within the book is another case: the heading gives the file's name alone, and
    // the explanation its folder counted from the language folder.
    EXPECT_EQ(errorHeading(*viewer), QStringLiteral("\u26A0\uFE0F Unable to display \"missing.html\""));
    EXPECT_EQ(errorExplanation(*viewer), QStringLiteral("The file \"missing.html\" doesn't exist in the folder \"en.lproj/pages/\"."));

    viewer->loadPage(QStringLiteral("pages/signing.html"), false);
    // After the refusals the viewer must still load an ordinary page.
    EXPECT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Signing"));
    EXPECT_TRUE(viewer->currentURL.endsWith(QStringLiteral("/pages/signing.html")));
}

TEST_F(HelpViewerTest, AnchorIsOneLiteralAndTheShownPageOnlyScrolls)
{
    makeApplication(QString());
    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")},
                                QStringLiteral("index.html#far"));
    auto viewer = newViewer();
    viewer->loadHelpBook(kx::FileItem(at));
    // The anchor in the book's access path has to be split from the file name, or the start page
    // would not be found.
    ASSERT_TRUE(waitFor([&] { return run(*viewer, QStringLiteral("location.hash")).toString() == QStringLiteral("#far"); }));

    // A variable on the page's window. Scrolling to an anchor keeps it, while loading a page
    // throws it away, so it shows which of the two took place.
    run(*viewer, QStringLiteral("window.kxMarker = 1;"));
    // The anchor holds both kinds of quotes, a backslash and a piece of script. It must reach the
    // page as one text and not run as code.
    viewer->loadPage(QStringLiteral("index.html#a\"b';alert(1)//\\"), false);
    const QString expected = QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("a\"b';alert(1)//\\"), "';()/"));
    // Compared after decoding, since the engine may keep some of the characters percent-encoded in
    // the address.
    ASSERT_TRUE(waitFor([&] {
        return QUrl::fromPercentEncoding(run(*viewer, QStringLiteral("location.hash")).toString().toUtf8())
               == QStringLiteral("#a\"b';alert(1)//\\");
    })) << expected.toStdString();
    // Same page: no reload, the marker survives.
    EXPECT_EQ(run(*viewer, QStringLiteral("window.kxMarker")).toInt(), 1);
    // The same page again, but with the second argument set: now it has to be loaded afresh.
    viewer->loadPage(QStringLiteral("index.html"), true);
    // The marker is gone once the new page is there; until then the script still sees the old one,
    // hence the wait.
    ASSERT_TRUE(waitFor([&] { return run(*viewer, QStringLiteral("typeof window.kxMarker")).toString() == QStringLiteral("undefined"); }));
}

TEST_F(HelpViewerTest, EntryPointsKeepOneViewer)
{
    makeApplication(QStringLiteral("Example Help"));
    makeBook(resources() + QStringLiteral("/Example Help.help"), {QStringLiteral("en.lproj")});
    EXPECT_TRUE(TWHelpViewer::isHelpAvailable());
    EXPECT_EQ(TWHelpViewer::current(), nullptr);
    // Closing without a viewer must do no harm.
    TWHelpViewer::closeHelpViewer();

    // The first call has to find the built-in book, open a viewer and go to the page, with nothing
    // opened before.
    TWHelpViewer::showPage(QStringLiteral("pages/notarizing.html"));
    auto viewer = TWHelpViewer::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Notarizing"));
    // The book has an index, so searching is on; compare the plain folder at the end.
    EXPECT_TRUE(viewer->SearchField1->enabled());

    // With a viewer open, a further call has to use it again and not open a second one.
    TWHelpViewer::showPage(QStringLiteral("pages/signing.html"));
    EXPECT_EQ(TWHelpViewer::current(), viewer);
    EXPECT_TRUE(waitFor([&] { return viewer->title() == QStringLiteral("Signing"); }));
    TWHelpViewer::showBuiltInHelp();
    EXPECT_EQ(TWHelpViewer::current(), viewer);

    TWHelpViewer::closeHelpViewer();
    EXPECT_EQ(TWHelpViewer::current(), nullptr);
    TWHelpViewer::showPage(QStringLiteral("index.html"));
    ASSERT_NE(TWHelpViewer::current(), nullptr);
    // The closed viewer is still held by the test, so its address cannot have been given to the
    // new one and the comparison means what it says.
    EXPECT_NE(TWHelpViewer::current(), viewer);
    viewer.reset();

    // A plain help folder is the home, also without a book.
    TWHelpViewer::closeHelpViewer();
    // The same application written again without a book, which leaves the plain folder as the one
    // source of help.
    makeApplication(QString());
    QString reason;
    EXPECT_TRUE(TWHelpViewer::builtInHelpBook(reason).isNull());
    EXPECT_EQ(reason, QStringLiteral("No CFBundleHelpBookFolder in the \"Info.plist\" file of the application."));
    EXPECT_FALSE(TWHelpViewer::isHelpAvailable());
    const QString folder = m_sandbox.scratch() + QStringLiteral("/plain");
    // Both names would do as a home page; "index.htm" has to be taken before "contents.html".
    writeFile(folder + QStringLiteral("/index.htm"), page(QStringLiteral("Plain index"), QStringLiteral("x")));
    writeFile(folder + QStringLiteral("/contents.html"), page(QStringLiteral("Plain contents"), QStringLiteral("x")));
    TWHelpViewer::helpFolder = kx::FileItem(folder);
    EXPECT_TRUE(TWHelpViewer::isHelpAvailable());
    TWHelpViewer::showHelpHome();
    ASSERT_NE(TWHelpViewer::current(), nullptr);
    EXPECT_EQ(textOf(*TWHelpViewer::current(), QStringLiteral("h1")), QStringLiteral("Plain index"));
    // A plain folder has no index here, so the field is off and its tip says that searching is not
    // possible.
    EXPECT_FALSE(TWHelpViewer::current()->SearchField1->enabled());
    EXPECT_EQ(TWHelpViewer::current()->SearchField1->helpTag(), QStringLiteral("Help searching unable at this time"));
}

TEST_F(HelpViewerTest, LinksOutOpenOutsideAndKeysZoomOrClose)
{
    makeApplication(QString());
    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")});
    const QString record = m_sandbox.scratch() + QStringLiteral("/workspace.jsonl");
    // Addresses handed to the system are noted in this file, which is how the test sees what was
    // opened.
    qputenv("KX_WORKSPACE_RECORD", record.toUtf8());
    // The error report goes out as a mail address, for which the sandbox needs a mail program.
    m_sandbox.installMailApplication();
    auto viewer = newViewer();
    viewer->loadHelpBook(kx::FileItem(at));
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help en.lproj"));
    // Noted before the links are followed: an address opened outside must not become the viewer's
    // own page.
    const QString before = viewer->currentURL;
    for (const QString& url : {QStringLiteral("https://example.com/a"), QStringLiteral("http://example.com/b"),
                               QStringLiteral("x-apple.systempreferences:com.apple.preference.security")}) {
        // True tells the web view not to load the address, as it has been passed on to the system.
        EXPECT_TRUE(viewer->cancelLoad(url));
        EXPECT_EQ(viewer->currentURL, before);
    }
    // The text behind the scheme is percent-encoded, with a line end between message and
    // explanation. It must arrive in the mail without being encoded a second time.
    EXPECT_TRUE(viewer->cancelLoad(QStringLiteral("reportError:Broken%20page%0Awhy")));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    EXPECT_TRUE(recorded.contains("https://example.com/a"));
    EXPECT_TRUE(recorded.contains("http://example.com/b"));
    EXPECT_TRUE(recorded.contains("x-apple.systempreferences:com.apple.preference.security"));
    EXPECT_TRUE(recorded.contains("mailto:")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("HelpViewer%20error"));
    EXPECT_TRUE(recorded.contains("Broken%20page%0Awhy"));
    // Unset again, as the environment belongs to the whole process and would reach the next test.
    qunsetenv("KX_WORKSPACE_RECORD");

    // A cancelled load of a file address is only logged; of another address, shown.
    viewer->currentURL = QStringLiteral("https://example.com/gone/");
    // The address is not a file, so the cancelled load is shown.
    viewer->loadError(-999, QStringLiteral("cancelled"));
    // The name comes from the last part of the address, with the closing slash left aside:
    // ".../gone/" gives "gone".
    EXPECT_EQ(errorHeading(*viewer), QStringLiteral("\u26A0\uFE0F Error displaying \"gone\"."));
    EXPECT_EQ(errorExplanation(*viewer), QStringLiteral("-999 - cancelled. URL: https://example.com/gone/"));

    // Without Command "=" and "-" are left to others; Escape closes.
    const double zoom = viewer->HTMLViewer1->textZoom();
    // False leaves the key to others, and the zoom compared below must not have moved.
    EXPECT_FALSE(viewer->keyDown(QStringLiteral("=")));
    EXPECT_FALSE(viewer->keyDown(QStringLiteral("-")));
    EXPECT_EQ(viewer->HTMLViewer1->textZoom(), zoom);
    // Character 27 is Escape. Here the answer is true, because the viewer has used the key.
    EXPECT_TRUE(viewer->keyDown(QString(QChar(27))));
    EXPECT_TRUE(viewer->isClosed());
    EXPECT_EQ(TWHelpViewer::current(), nullptr);
}

TEST_F(HelpViewerTest, ActionMenuZoomsGoesHomeAndCopiesTheSharingLink)
{
    makeApplication(QString());
    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")});
    auto viewer = newViewer();
    // Asks the viewer for its menu on each call, so the second list can show the link header set
    // in between.
    auto captions = [&] {
        QStringList texts;
        auto menu = viewer->actionMenu();
        for (int i = 0; i < menu->Count(); ++i)
            texts << menu->Item(i)->Text();
        return texts;
    };
    // Without a link header there is nothing to share, so both the entry and its separator are
    // absent.
    EXPECT_EQ(captions(), QStringList({"Zoom In", "Zoom Out", "-", "Home", "-", "Help Info"}));
    TWHelpViewer::sharingLinkHeader = QStringLiteral("kx4://showHelp=");
    EXPECT_EQ(captions(), QStringList({"Zoom In", "Zoom Out", "-", "Home", "-", "Copy Sharing Link", "-", "Help Info"}));
    // Every entry but the separators carries a 16 by 16 image.
    auto menu = viewer->actionMenu();
    for (int i = 0; i < menu->Count(); ++i) {
        SCOPED_TRACE(menu->Item(i)->Text().toStdString());
        // A separator has no image at all, so its list of sizes is empty.
        const QList<QSize> sizes = menu->Item(i)->image().availableSizes();
        if (menu->Item(i)->Text() == QStringLiteral("-"))
            EXPECT_TRUE(sizes.isEmpty());
        else
            EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    }

    // Without a content folder nothing is copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // No book is loaded yet, so there is no page to link to. The clipboard has to keep what it
    // held.
    viewer->actionMenuChosen(QStringLiteral("copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    viewer->loadHelpBook(kx::FileItem(at));
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help en.lproj"));
    viewer->actionMenuChosen(QStringLiteral("copy"));
    // The header is followed by the page's path counted from the language folder.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kx4://showHelp=index.html"));
    viewer->loadPage(QStringLiteral("pages/signing.html"), false);
    // Waits until the new page is shown, as the link is made from the page now in the viewer.
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Signing"));
    viewer->actionMenuChosen(QStringLiteral("copy"));
    // The slash of the path is encoded as %2F, so the path stays one value behind the header.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kx4://showHelp=pages%2Fsigning.html"));

    // Each command moves the zoom by 0.2: from 1 to 1.2, then three steps down to 0.6.
    viewer->actionMenuChosen(QStringLiteral("zin"));
    EXPECT_DOUBLE_EQ(viewer->HTMLViewer1->pageZoom(), 1.2);
    viewer->actionMenuChosen(QStringLiteral("zot"));
    viewer->actionMenuChosen(QStringLiteral("zot"));
    viewer->actionMenuChosen(QStringLiteral("zot"));
    // Compared with a small tolerance, since repeated steps of 0.2 do not add up exactly in binary
    // fractions.
    EXPECT_NEAR(viewer->HTMLViewer1->pageZoom(), 0.6, 1e-9);

    // Home leads back to the book's access page and leaves the page read before.
    viewer->actionMenuChosen(QStringLiteral("home"));
    EXPECT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help en.lproj"));

    // The Help menu's item.
    kx::ui::MenuItem item(QStringLiteral("x"));
    TWHelpViewer::setHelpMenuItem(&item);
    EXPECT_EQ(item.Name(), QStringLiteral("helpApplicationHelp"));
    // The application's name stands before the word, so just the ending is compared.
    EXPECT_TRUE(item.Text().endsWith(QStringLiteral(" Help"))) << item.Text().toStdString();
    EXPECT_EQ(viewer->SearchField1->helpTag(), QStringLiteral("Search Help"));
}

TEST_F(HelpViewerTest, ToolbarHoldsTheControlsAndItsInfoItemShowsInformation)
{
    makeApplication(QString());
    auto viewer = newViewer();
    kx::ui::NativeToolbar* native = viewer->TWHelpViewToolbar1->nativeToolbar();
    // The toolbar is asserted to be attached, and the count of its items checked, before they are
    // read by index.
    ASSERT_TRUE(viewer->TWHelpViewToolbar1->isAttached());
    ASSERT_EQ(native->count(), 4);
    struct Row {
        QString name;
        QString caption;
        QWidget* view;
    };
    // The order of the rows is the order in the toolbar. The second item is a space, which is why
    // it has no view and keeps its default caption.
    const QList<Row> rows{{"navigator", "Navigate", viewer->navButtons->widget()},
                          {"ToolItem1", "Untitled", nullptr},
                          {"info", "Action", viewer->actionButton->widget()},
                          {"searchButton", "Search", viewer->SearchField1->widget()}};
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name.toStdString());
        EXPECT_EQ(viewer->TWHelpViewToolbar1->Item(i)->name(), rows[i].name);
        EXPECT_EQ(viewer->TWHelpViewToolbar1->Item(i)->caption(), rows[i].caption);
        EXPECT_EQ(native->itemAt(i)->view(), rows[i].view);
        // The first item alone is a navigation item, which lets the system place it beside the
        // title.
        EXPECT_EQ(native->itemAt(i)->isNavigational(), i == 0);
    }
    EXPECT_TRUE(native->itemAt(1)->isSpace());
    EXPECT_EQ(viewer->toolbarStyle(), 4);
    EXPECT_TRUE(viewer->titlebarAppearsTransparent());
    // Back and forward are separated segments with images.
    EXPECT_EQ(kx::ns::sendMessage(viewer->navButtons->handle(), "segmentStyle").toInt(), 8);
    EXPECT_FALSE(viewer->navButtons->segmentImage(0).isNull());
    EXPECT_FALSE(viewer->navButtons->segmentImage(1).isNull());
    EXPECT_FALSE(viewer->actionButton->image().isNull());

    // Only the "info" item acts: it logs the current address and shows the information page.
    viewer->TWHelpViewToolbar1->Item(0)->Push();
    // The first item was pushed just before this one and must show nothing; it is the push here
    // that brings the information page.
    viewer->TWHelpViewToolbar1->Item(2)->Push();
    // "# Help Book" is 11 characters long, so this compares the first line and leaves out what
    // depends on the system.
    EXPECT_EQ(textOf(*viewer, QStringLiteral("pre")).left(11), QStringLiteral("# Help Book"));
    EXPECT_EQ(TWHelpViewer::kErrorPleaseContactVendor(), QStringLiteral("Please contact the Application Vendor"));
}

TEST_F(HelpViewerTest, InformationPageReportsBookIndexViewerAndSystem)
{
    makeApplication(QString());
    auto viewer = newViewer();
    // No book: the section ends at once; no index: no index section.
    const QString bare = viewer->diagnosticPageText();
    // The page's text is made within the call, so it can be checked without the web engine.
    EXPECT_TRUE(bare.contains(QStringLiteral("<title>Help Information</title>")));
    EXPECT_TRUE(bare.contains(QStringLiteral("<pre>\n# Help Book\nThis is not a valid Apple Help Book, no \"Info.plist\" file was found.\n\n# TWHelpViewer\n"
                                             "Version:    1.0 (0.1)\n\n# System\nLanguage:   en_GB\nOS Version: ")));
    EXPECT_FALSE(bare.contains(QStringLiteral("# TWLexicon")));

    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")});
    viewer->loadHelpBook(kx::FileItem(at));
    // Made right after the book was given, without waiting for its page: the report draws on the
    // book and its index and not on what is shown.
    const QString full = viewer->diagnosticPageText();
    // The test book names no version, so both places stay empty and the line reads "()".
    EXPECT_TRUE(full.contains(QStringLiteral("\nTitle:      Example Help\nIndex:      index.html\nIdentifier: com.example.help\n"
                                             "Version:     ()\nLanguage:   en\nPublished:  ")));
    // The place shown is the folder that holds the book, not the book itself.
    EXPECT_TRUE(full.contains(QStringLiteral("\nWhere:      ") + m_sandbox.scratch() + QStringLiteral("\n\n# TWLexicon\nclass ver:  1.0\nformat:     1\nEntries:    ")));
    EXPECT_TRUE(full.endsWith(QStringLiteral("</pre>\t</body>\n</html>")));

    // Back follows the history; Option goes to the index page.
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help en.lproj"));
    // The first page has nothing before it, so back is off.
    EXPECT_FALSE(viewer->navButtons->segmentEnabled(0));
    viewer->loadPage(QStringLiteral("pages/signing.html"), false);
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Signing"));
    // The buttons follow the history, which the engine reports in its own time, so their state is
    // waited for.
    EXPECT_TRUE(waitFor([&] { return viewer->navButtons->segmentEnabled(0); }));
    EXPECT_FALSE(viewer->navButtons->segmentEnabled(1));
    // With both flags set, the back button opens the information page in place of going back.
    viewer->navButtonPressed(0, true, true);
    EXPECT_EQ(textOf(*viewer, QStringLiteral("pre")).left(11), QStringLiteral("# Help Book"));
    // The pending events are worked off so that the page is painted before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(viewer->widget(), QStringLiteral("help-viewer-information"))));
    // Without the flags the button goes back one page. The information page was itself part of the
    // history, so this leads to "Signing", and forward becomes possible.
    viewer->navButtonPressed(0, false, false);
    EXPECT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Signing"));
    EXPECT_TRUE(waitFor([&] { return viewer->navButtons->segmentEnabled(1); }));
}

TEST_F(HelpViewerTest, HelpPagesRequestNothingFromTheNetwork)
{
    // A loopback server that counts every connection made to it.
    QTcpServer server;
    // No port is given, so the system picks a free one; it is read below with serverPort.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        // One signal may stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            // A complete answer, so a page that did get through would not hang and the test would
            // fail on the count.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        }
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // The secure address leads to the same plain server. A connection is counted when it is
    // accepted, before any encryption starts, so the attempt alone would be seen.
    const QString secure = QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort());
    makeApplication(QString());
    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")});
    // The page tries the ways a page can fetch something by itself: an image, a script, a style
    // sheet, a frame and a fetch from script.
    writeFile(at + QStringLiteral("/Contents/Resources/en.lproj/remote.html"),
              page(QStringLiteral("Remote"), QStringLiteral("x"),
                   QStringLiteral("<img src='%1/i.png' onload='window.kxImg=1' onerror='window.kxImg=1'><script src='%2/s.js'></script><link rel='stylesheet' href='%1/c.css'>"
                                  "<iframe src='%2/f.html'></iframe><script>fetch('%1/x').catch(function(){});</script>"
                                  "<p id='done'>done</p>")
                       .arg(base, secure)));
    const QString record = m_sandbox.scratch() + QStringLiteral("/workspace.jsonl");
    // From here on, addresses opened outside are noted in the file, for the link followed at the
    // end.
    qputenv("KX_WORKSPACE_RECORD", record.toUtf8());
    auto viewer = newViewer();
    viewer->loadHelpBook(kx::FileItem(at));
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help en.lproj"));
    viewer->loadPage(QStringLiteral("remote.html"), false);
    // The last element of the page, so what stands before it has been read by the engine.
    ASSERT_EQ(textOf(*viewer, QStringLiteral("#done")), QStringLiteral("done"));
    // The image sets its mark both when it loads and when it fails, so the wait ends as soon as
    // its request has been decided either way.
    EXPECT_TRUE(waitFor([&] { return run(*viewer, QStringLiteral("window.kxImg === 1")).toBool(); }));
    QApplication::processEvents();
    // A link followed by the page opens outside.
    run(*viewer, QStringLiteral("location.href = '%1/page';").arg(secure));
    // A file not yet there has size 0, so this waits until something has been noted.
    ASSERT_TRUE(waitFor([&] { return QFile(record).size() > 0; }));
    // Give any stray request a moment to arrive.
    EXPECT_EQ(connections, 0);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The link was passed on to the system, while the server has still seen no connection.
    EXPECT_TRUE(file.readAll().contains((secure + QStringLiteral("/page")).toUtf8()));
    qunsetenv("KX_WORKSPACE_RECORD");
}

TEST_F(HelpViewerTest, FrameIsSavedRestoredAndFittedToTheScreen)
{
    makeApplication(QString());
    auto first = newViewer();
    first->setFrameRect(QRectF(100, 80, 640, 520));
    // Read back from the window and not taken from the numbers set, as the window may have
    // adjusted them.
    const QRectF saved = first->frameRect();
    // Closing writes the frame to the defaults, from where the next viewer takes it.
    first->Close();
    EXPECT_FALSE(kx::ns::UserDefaults::standard().stringForKey(QStringLiteral("NSWindow Frame TWHelpViewer")).isEmpty());

    auto second = newViewer();
    EXPECT_EQ(second->frameRect(), saved);
    second->Close();

    // Taller and wider than the screen's visible area: the viewer fits its
    // size and leaves the position as restored; shown, the window is moved
    // back onto the screen as every window is, its size kept.
    const kx::ui::ScreenInfo screen = kx::ui::Screens::main();
    const QRect area = screen.availableFrame;
    // Writes a frame in the stored form, "left top width height", under the key the viewer reads,
    // in place of what the last viewer left.
    const auto store = [](const QRect& frame) {
        (void)kx::ns::UserDefaults::standard().setString(
            QStringLiteral("%1 %2 %3 %4").arg(frame.left()).arg(frame.top()).arg(frame.width()).arg(frame.height()),
            QStringLiteral("NSWindow Frame TWHelpViewer"));
    };
    // The frame is 300 larger than the visible area in both directions and starts 10 inside it, so
    // both sizes have to be cut.
    store(QRect(area.left() + 10, area.top() + 10, area.width() + 300, area.height() + 300));
    auto third = std::make_shared<TWHelpViewer>();
    // Opened without being shown, so the viewer's own fitting can be seen before the window is
    // moved onto the screen.
    third->openWithoutShowing();
    EXPECT_LE(third->frameRect().height(), area.height());
    EXPECT_EQ(third->width(), area.width());
    EXPECT_EQ(third->frameRect().left(), area.left() + 10) << "the restored position";
    // Kept to show that the later move changes the position and not the size.
    const QSizeF fitted = third->frameRect().size();
    third->Show();
    EXPECT_EQ(third->widget()->frameGeometry().left(), area.left()) << "on the screen";
    EXPECT_EQ(third->frameRect().size(), fitted);
    third->Close();

    // Only taller: the width and the left edge, on the screen, stay as restored.
    store(QRect(area.left() + 10, area.top() + 10, 600, area.height() + 300));
    // Shown at once: with a width of 600 the window fits sideways, so nothing has to move it left
    // or right.
    auto fourth = newViewer();
    EXPECT_LE(fourth->frameRect().height(), area.height());
    EXPECT_EQ(fourth->width(), 600);
    EXPECT_EQ(fourth->frameRect().left(), area.left() + 10);
}

TEST_F(HelpViewerTest, BadPlainFoldersShowAnErrorBoxAndOpenNoViewer)
{
    makeApplication(QString());
    const QString base = m_sandbox.scratch();
    writeFile(base + QStringLiteral("/file"), "x");
    QDir().mkpath(base + QStringLiteral("/empty"));
    struct Case {
        QString folder;
        QString message;
        QString explanation;
    };
    // A folder that is not there, a file in its place, and a folder without an index page, in the
    // order in which they are looked for.
    const QList<Case> cases{
        {QStringLiteral("missing"), QStringLiteral("missing doesn't exist"), QStringLiteral("Please check and try again.")},
        {QStringLiteral("file"), QStringLiteral("file is not a folder"), QStringLiteral("Please use folders with TWHelpViewer.showFolder")},
        {QStringLiteral("empty"), QStringLiteral("Can't find an index page for \"empty\"."),
         QStringLiteral("Please make sure that there is a page in the root with one of the following names index.html, "
                        "index.htm, contents.html, contents.htm")},
    };
    // The program's dialogs, over the scripted interaction.
    Tarnkit::setDialogService(std::make_shared<Tarnkit::InteractionDialogService>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // Emptied for each case, so that exactly one box is counted.
        interaction().clear();
        // The box waits for an answer, so the button is laid down before the call that opens it.
        interaction().press(ScriptedInteraction::Button::Action);
        TWHelpViewer::showFolder(kx::FileItem(base + QLatin1Char('/') + c.folder));
        ASSERT_EQ(interaction().questions().size(), 1);
        const auto& question = interaction().questions().first();
        // The message may come as an alert or as a dialog, which keep their texts in different
        // fields; the kind decides which of them is read.
        const bool alert = question.kind == ScriptedInteraction::Question::Kind::Alert;
        EXPECT_EQ(alert ? question.alert.messageText : question.dialog.message, c.message);
        // The box adds the location and the program's versions below.
        EXPECT_TRUE((alert ? question.alert.informativeText : question.dialog.explanation)
                        .startsWith(c.explanation + QStringLiteral("\nTWHelpViewer.showFolder\n")));
        // The folder is checked before a viewer is made, so a bad one must leave no empty window
        // behind.
        EXPECT_EQ(TWHelpViewer::current(), nullptr);
    }
    // The service is set for the whole program, so it is taken away again for the tests that
    // follow.
    Tarnkit::setDialogService(nullptr);
}

TEST_F(HelpViewerTest, CheckPagePathsReportsOnlyMissingPages)
{
    makeApplication(QStringLiteral("Example Help"));
    makeBook(resources() + QStringLiteral("/Example Help.help"), {QStringLiteral("en.lproj")});
    // Both pages exist, so nothing is reported and no viewer opens.
    TWHelpViewer::checkPagePaths({QStringLiteral("index.html"), QStringLiteral("pages/signing.html")});
    EXPECT_EQ(TWHelpViewer::current(), nullptr);

    // The missing page is given twice and is reported twice: the list is not freed of repeats, and
    // the good page is left out.
    TWHelpViewer::checkPagePaths({QStringLiteral("index.html"), QStringLiteral("pages/gone.html"), QStringLiteral("pages/gone.html")});
    auto viewer = TWHelpViewer::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->visible());
    EXPECT_EQ(textOf(*viewer, QStringLiteral("h4")), QStringLiteral("Missing pages"));
    // textOf has marked the page with its first read, so the further texts are fetched by plain
    // scripts.
    EXPECT_EQ(run(*viewer, QStringLiteral("document.querySelector('p').textContent")).toString(),
              QStringLiteral("When checking within subfolder \"en.lproj\" of Built-in help"));
    // The entries are joined with a bar, so their number and order are compared in one text.
    EXPECT_EQ(run(*viewer, QStringLiteral("Array.from(document.querySelectorAll('li')).map(function(e){return e.textContent;}).join('|')")).toString(),
              QStringLiteral("en.lproj/pages/gone.html|en.lproj/pages/gone.html"));
}

TEST_F(HelpViewerTest, SavesTheShownPageThroughTheSaveSheet)
{
    makeApplication(QString());
    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")});
    auto viewer = newViewer();
    viewer->loadHelpBook(kx::FileItem(at));
    viewer->loadPage(QStringLiteral("pages/signing.html"), false);
    // The save takes the page now shown, so the test waits until it is the right one.
    ASSERT_TRUE(waitFor([&] { return viewer->title() == QStringLiteral("Signing"); }));

    const QString target = m_sandbox.scratch() + QStringLiteral("/saved.html");
    // Longer than a mere beginning of the new page, so that leftovers would be seen if the file
    // were written over without being cut.
    writeFile(target, "older and longer content that must go away entirely");
    interaction().choose({target});
    // Returns before the file is written: the sheet has to be answered and the page fetched from
    // the web view first.
    viewer->saveHTML();
    // Waits until the sheet has been both put and answered; no open question alone would also be
    // true before it appeared.
    ASSERT_TRUE(waitFor([&] { return interaction().unanswered() == 0 && !interaction().questions().isEmpty(); }));
    // The page comes back from the web view later; the old file is there
    // from the start, so it is the new content that is waited for.
    ASSERT_TRUE(waitFor([&] {
        // Opened afresh on each round, so a file that has been replaced in the meantime is read
        // and not the old one. The first six bytes are enough to know the new page.
        QFile file(target);
        return file.open(QIODevice::ReadOnly) && file.peek(6) == "<html>";
    }));
    const auto& question = interaction().questions().first();
    // The name offered is that of the shown page, without its folder.
    EXPECT_EQ(question.savePanel.nameFieldStringValue, QStringLiteral("signing.html"));
    EXPECT_EQ(question.savePanel.allowedFileTypes, QStringList{QStringLiteral("public.html")});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("<html>")) << bytes.left(40).toStdString();
    EXPECT_TRUE(bytes.contains("<h1>Signing</h1>"));
    // Nothing of the old content may remain behind the new page.
    EXPECT_FALSE(bytes.contains("older and longer"));

    // A link at the chosen name is replaced by the page; what it led to stays.
    const auto readFile = [](const QString& path) {
        // A file that cannot be opened reads as empty, so a comparison with expected content
        // fails.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString victim = m_sandbox.scratch() + QStringLiteral("/thesis.txt");
    writeFile(victim, "my thesis");
    const QString linked = m_sandbox.scratch() + QStringLiteral("/linked.html");
    ASSERT_TRUE(QFile::link(victim, linked));
    interaction().clear();
    interaction().choose({linked});
    viewer->saveHTML();
    // The place is waited for until it is no longer a link, which is the moment the page has taken
    // it.
    ASSERT_TRUE(waitFor([&] { return !QFileInfo(linked).isSymLink(); }));
    EXPECT_TRUE(readFile(linked).contains("<h1>Signing</h1>"));
    // Had the save written through the link, this text would be gone.
    EXPECT_EQ(readFile(victim), "my thesis");

    // A file that cannot be written shows the file error.
    Tarnkit::setDialogService(std::make_shared<Tarnkit::InteractionDialogService>());
    interaction().clear();
    // The folder of this path does not exist, so the write has to fail.
    interaction().choose({m_sandbox.scratch() + QStringLiteral("/no/such/folder/x.html")});
    interaction().press(ScriptedInteraction::Button::Action);
    // Called directly with a small page, so this part does not depend on the web view. It puts the
    // sheet first and then the error.
    viewer->saveHTMLCallback(QStringLiteral("<html></html>"), QString());
    // The sheet and the error box, two in all.
    ASSERT_TRUE(waitFor([&] { return interaction().questions().size() == 2; }));
    EXPECT_EQ(interaction().questions().last().dialog.message, QStringLiteral("Unable to save the page"));
    Tarnkit::setDialogService(nullptr);
}

// Light in the ordinary run, dark in the run started with KX_TEST_DARK_PAGES;
// the pictures of each carry its appearance in their names.
TEST_F(HelpViewerTest, RendersPagesInTheAppearanceItStartedWith)
{
    // Set from outside for the whole run, since the engine takes its colour scheme when it starts
    // and does not change it later.
    const bool dark = qEnvironmentVariableIsSet("KX_TEST_DARK_PAGES");
    makeApplication(QString());
    const QString at = makeBook(m_sandbox.scratch() + QStringLiteral("/Book.help"), {QStringLiteral("en.lproj")});
    // A page whose keywords give the results different counts, so badges show.
    writeFile(at + QStringLiteral("/Contents/Resources/en.lproj/pages/both.html"),
              page(QStringLiteral("Signing for notary"), QStringLiteral("signing, notary")));
    // The book was indexed before this page was added, so the index has to be made again or the
    // search would not know it.
    indexFolder(at + QStringLiteral("/Contents/Resources/en.lproj"));
    auto global = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
    if (dark) {
        // Written before a viewer is made, and the theme read anew, so that the window and the
        // page agree from the first picture on.
        ASSERT_TRUE(global->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
        ASSERT_TRUE(kx::ui::Theme::instance().refresh());
    }
    const QString suffix = dark ? QStringLiteral("-dark") : QString();
    auto viewer = newViewer();
    viewer->loadHelpBook(kx::FileItem(at));
    ASSERT_EQ(textOf(*viewer, QStringLiteral("h1")), QStringLiteral("Example Help en.lproj"));
    // Asks the page itself which scheme it sees, so the engine is checked and not just the window
    // around it.
    EXPECT_EQ(run(*viewer, QStringLiteral("matchMedia('(prefers-color-scheme: dark)').matches")).toBool(), dark);
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(viewer->widget(), QStringLiteral("help-viewer-book-page") + suffix)));
    viewer->searchKeywords(QStringLiteral("signing notary"));
    // The text is not used; reading it waits until the results are there.
    textOf(*viewer, QStringLiteral(".searchResult h4"));
    // Four pages match. "Signing for notary" has both words and counts 4, while the start page,
    // "Signing" and "Notarizing" have one each and count 2. As the counts differ, each entry shows
    // its badge.
    EXPECT_EQ(run(*viewer, QStringLiteral("document.querySelectorAll('h5.index').length")).toInt(), 4);
    // The results are set in the program's sans-serif UI font: a text in the
    // results' own font measures as in that font, not as in the engine's serif.
    const QString widths = run(*viewer, QStringLiteral("(function(){var e=document.querySelector('.searchResult p');"
                                                       "function w(f){var s=document.createElement('span');"
                                                       "s.textContent='Wrapping signed applications';if(f)s.style.fontFamily=f;"
                                                       "e.appendChild(s);var r=s.getBoundingClientRect().width;s.remove();return r;}"
                                                       "return [w(''),w('\"%1\"'),w('serif')].join(' ');})()")
                                                  .arg(QString::fromLatin1(kx::ui::Theme::kFontFamily)))
                               .toString();
    // The widths come back in one text: in the results' own font, in the UI font by name, and in
    // the engine's serif.
    const QStringList measured = widths.split(QLatin1Char(' '));
    ASSERT_EQ(measured.size(), 3) << widths.toStdString();
    EXPECT_EQ(measured[0], measured[1]) << "result text vs the UI font: " << widths.toStdString();
    // The second half of the proof. If the fonts fell back to the serif, the first two widths
    // would be equal as well.
    EXPECT_NE(measured[0], measured[2]) << "result text vs serif: " << widths.toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(viewer->widget(), QStringLiteral("help-viewer-search") + suffix)));
    viewer->loadPage(QStringLiteral("nowhere.html"), false);
    // Called just to wait for the error page before its picture is taken.
    errorHeading(*viewer);
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(viewer->widget(), QStringLiteral("help-viewer-error") + suffix)));
    viewer->displayDiagnosticPage();
    textOf(*viewer, QStringLiteral("pre"));
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(viewer->widget(), QStringLiteral("help-viewer-information") + suffix)));
    // The dark setting is taken back and the theme read again, so it does not outlast the test.
    if (dark) {
        (void)global->removeObjectForKey(QStringLiteral("AppleInterfaceStyle"));
        ASSERT_TRUE(kx::ui::Theme::instance().refresh());
    }
}

} // namespace
} // namespace kxtest

// The web engine has to be prepared before the application object is made, so the order here must
// be kept. The check for unanswered messages is given to the test framework, which then owns it.
int main(int argc, char** argv)
{
    // Without a chosen platform the windows are drawn off screen, so the tests run on a machine
    // without a display; a platform set by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's colour scheme is fixed at its start: the dark run is a
    // second run of this program (see CMakeLists.txt).
    kx::ui::HTMLViewer::prepareApplication(qEnvironmentVariableIsSet("KX_TEST_DARK_PAGES"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // As in every GUI test program: a message no class answers fails the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::UnansweredMessageCheck);
    return RUN_ALL_TESTS();
}
