// The help book builder on pages made here: two language folders and a plain
// one. The checks before a build, the book's layout, its Info.plist as
// python3's plistlib reads it, the icon's pixels as PIL reads them, the help
// viewer's index by its own reader, the manifest after a build, and failed
// builds (the index tool failing, a copy the copier refuses) that leave the
// old book and the manifest as they were. Names made from another's manifest
// stay inside the book.
#include "tests/support/GuiFixture.h"
#include "tests/support/Plistlib.h"
#include "tests/support/SwapForLink.h"

#include "app/pages/helpbook/helpBookMaker.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"
#include "app/tools/help/TWLexiconReader.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

namespace {

namespace plistlib = kxtest::plistlib;
using Manifest = kxdAppleHelpManifest;
using Folder = kxdAppleHelpManifestFolder;

// Shared ground for the help book tests. pages() lays out the source files in the sandbox,
// manifest() describes them, and maker() ties that description to a destination inside the package
// folder. tree() and packageEntries() then list what a build left, so a test compares whole
// listings, and a stray or missing entry fails it.
class HelpBookMakerTest : public kxtest::GuiTest {
protected:
    // The base class goes first, since package() takes its path from the sandbox. The package
    // folder has to stand before a test starts: the book, its staging folder and the saved
    // manifest are all looked for directly in it.
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        QDir().mkpath(package());
    }

    QString path(const QString& relative) const { return m_sandbox.path(relative); }
    QString package() const { return path(QStringLiteral("Sample.kestrix")); }
    QString book() const { return package() + QStringLiteral("/myHelpBook.help"); }

    // Missing parent folders are made on the way and an existing file is cut and rewritten. A
    // failed open ends only this helper, not the test that called it, because a fatal assertion
    // returns from the function it stands in.
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Title, anchors and keywords go into the HTML as given, with no escaping, so pass only text
    // without markup characters. Empty keywords leave the meta element out altogether, which is
    // how a page without keywords is made.
    static QByteArray page(const QString& title, const QStringList& anchors, const QString& keywords = {})
    {
        QString html = QStringLiteral("<html><head><title>") + title + QStringLiteral("</title>");
        if (!keywords.isEmpty())
            html += QStringLiteral("<meta name=\"keywords\" content=\"") + keywords + QStringLiteral("\">");
        html += QStringLiteral("</head><body>");
        for (const QString& anchor : anchors)
            html += QStringLiteral("<a name=\"") + anchor + QStringLiteral("\"></a>");
        return (html + QStringLiteral("</body></html>")).toUtf8();
    }
    // English and German pages, a plain folder of pictures, a 64 × 32 icon.
    void pages()
    {
        // The names here come back in later checks: "alpha" is looked up in the viewer's index,
        // and the anchors appear in the listings. English has two pages and German only
        // index.html, so more.html serves as a title page that one language lacks.
        write(QStringLiteral("pages/en/index.html"), page(QStringLiteral("Help"), {QStringLiteral("start")}, QStringLiteral("alpha, beta")));
        write(QStringLiteral("pages/en/more.html"), page(QStringLiteral("More"), {QStringLiteral("more")}));
        write(QStringLiteral("pages/de/index.html"), page(QStringLiteral("Hilfe"), {QStringLiteral("anfang"), QStringLiteral("ende")}));
        // This text file has two uses: it is the plain content copied with the pictures folder,
        // and it is the file that fails to load when a test names it as the icon.
        write(QStringLiteral("pages/pictures/logo.txt"), "not a page");
        // Twice as wide as high, so that a build which stretched the image to a square would show
        // in the pixel check.
        QImage icon(64, 32, QImage::Format_ARGB32);
        icon.fill(QColor(200, 30, 40));
        ASSERT_TRUE(icon.save(path(QStringLiteral("icon.png"))));
    }
    // Tests reach the folders by position: 0 is English, 1 the pictures, 2 German. Keep that
    // order. The failed copy relies on the pictures lying between the languages, and the anchor
    // checks on German being last.
    std::shared_ptr<Manifest> manifest(bool withIcon = true)
    {
        auto made = std::make_shared<Manifest>();
        made->setIdentifier(QStringLiteral("com.example.help"));
        made->setTitle(QStringLiteral("My Help Book"));
        made->setTitlePagePath(QStringLiteral("index.html"));
        if (withIcon)
            made->setIconPath(path(QStringLiteral("icon.png")));
        // This only names the file. Nothing is written until a save, so a helpManifest.plist in
        // the package shows that a build got as far as saving.
        made->setFile(kx::FileItem(package() + QStringLiteral("/helpManifest.plist")));
        add(*made, QStringLiteral("pages/en"), QStringLiteral("en"));
        add(*made, QStringLiteral("pages/pictures"), QString());
        add(*made, QStringLiteral("pages/de"), QStringLiteral("de"));
        return made;
    }
    // An empty code marks a plain folder, which the book keeps under its own name. A folder with a
    // code becomes <code>.lproj instead.
    void add(Manifest& into, const QString& relative, const QString& code)
    {
        auto folder = std::make_shared<Folder>();
        folder->setPath(path(relative));
        folder->setLanguageCode(code);
        into.addFolder(folder);
    }
    // The maker shares the manifest with the caller instead of working on a copy, so a test sees
    // on its own pointer the build number and date that make() sets.
    helpBookMaker maker(const std::shared_ptr<Manifest>& from)
    {
        helpBookMaker made;
        made.manifest = from;
        made.destination = kx::FileItem(book());
        return made;
    }
    // Every entry below the folder, relative, sorted.
    static QStringList tree(const QString& folder)
    {
        QStringList entries;
        // Hidden and system entries are asked for as well, because a leftover with a leading dot,
        // or a socket, would otherwise be missing from the list and the comparison would pass
        // wrongly.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(folder).relativeFilePath(it.next());
        // The iterator promises no order, so the list is sorted before it is compared. The sort
        // goes by character code, capitals first: "TWHelpViewer.tlex" comes before "index.html".
        // Expected lists must be written in that order.
        entries.sort();
        return entries;
    }
    QStringList packageEntries() const
    {
        // Only the package's direct entries, hidden ones included, so that a staging folder or a
        // book moved aside shows up beside the finished book.
        QStringList entries = QDir(package()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.sort();
        return entries;
    }
};

// Each row starts from a complete manifest and spoils one thing, so the message can come only from
// that change. The last two rows expect success and an empty message.
TEST_F(HelpBookMakerTest, ValidateNamesTheFirstProblem)
{
    pages();
    struct Row {
        const char* name;
        // The edit gets the pointer itself by reference, not just the manifest, because the first
        // row has to reset it to null.
        std::function<void(std::shared_ptr<Manifest>&)> edit;
        QString message;
    };
    const QString de = path(QStringLiteral("pages/de"));
    // Two rows depend on the pages: more.html exists in English but not in German, so the message
    // names "de", and clearing the codes of folders 0 and 2 leaves no language, since folder 1
    // never had one. In the title page row, docs/in\dex.html loses "docs/" and then the backslash,
    // which gives index.html.
    const QList<Row> rows = {
        {"no manifest", [](auto& m) { m.reset(); }, QStringLiteral("No Help Book Manifest specified")},
        {"no identifier", [](auto& m) { m->setIdentifier(QStringLiteral("  ")); }, QStringLiteral("No identifier set")},
        {"no title", [](auto& m) { m->setTitle(QString()); }, QStringLiteral("No Title set")},
        {"no title page", [](auto& m) { m->setTitlePagePath(QString()); }, QStringLiteral("No title page set")},
        {"no folders", [](auto& m) { while (m->foldercount()) m->remove(*m->folder(0)); },
         QStringLiteral("Please add some folders containing HTML to this help book.")},
        {"a missing folder", [this](auto& m) { m->folder(1)->setPath(path(QStringLiteral("pages/gone"))); },
         QStringLiteral("Folder is invalid: ") + path(QStringLiteral("pages/gone"))},
        {"a language without the title page", [](auto& m) { m->setTitlePagePath(QStringLiteral("more.html")); },
         QStringLiteral("Title page \"more.html\" does not exist in \"de\".")},
        {"no language at all", [](auto& m) { m->folder(0)->setLanguageCode(QString()); m->folder(2)->setLanguageCode(QString()); },
         QStringLiteral("Please specify the languages for the HTML folders.")},
        {"no icon", [](auto& m) { m->setIconPath(QStringLiteral(" ")); },
         QStringLiteral("No image file specified to use as the Help Book Icon.")},
        {"an icon that is no image", [this](auto& m) { m->setIconPath(path(QStringLiteral("pages/pictures/logo.txt"))); },
         QStringLiteral("Failed to open the image file at \"") + path(QStringLiteral("pages/pictures/logo.txt")) + QStringLiteral("\".")},
        {"a folder part and escapes are cut from the title page",
         [](auto& m) { m->setTitlePagePath(QStringLiteral("docs/in\\dex.html")); }, QString()},
        {"all well", [](auto&) {}, QString()},
    };
    for (const Row& row : rows) {
        std::shared_ptr<Manifest> checked = manifest();
        row.edit(checked);
        helpBookMaker made = maker(checked);
        // Old text is put in first, so the rows that pass also prove that validate() clears the
        // message of an earlier run.
        made.errorMessage = QStringLiteral("stale");
        EXPECT_EQ(made.validate(), row.message.isEmpty()) << row.name;
        EXPECT_EQ(made.errorMessage, row.message) << row.name;
        // The pointer is null in the first row, so it is tested before use. In the passing rows
        // validate() has written the cleaned title page back into the manifest, which is why the
        // manifest is read here and not the maker.
        if (checked && row.message.isEmpty()) {
            EXPECT_EQ(checked->titlePagePath(), QStringLiteral("index.html")) << row.name;
        }
    }
}

// The name is built from words: accents are taken off, other characters dropped, the first word
// put in lower case and each later one capitalised. "../x: Ünïcode & Co. 2" gives the words x,
// Unicode, Co and 2, joined as xUnicodeCo2. Text with nothing usable gives an empty name, so a
// caller must be ready for that.
TEST_F(HelpBookMakerTest, MakeSafeName)
{
    helpBookMaker made;
    const struct {
        QString in;
        QString out;
    } rows[] = {
        {QStringLiteral("my help book"), QStringLiteral("myHelpBook")},
        {QStringLiteral("MY HELP BOOK"), QStringLiteral("myHelpBook")},
        {QStringLiteral("Über Hilfe"), QStringLiteral("uberHilfe")},
        {QStringLiteral("../x: Ünïcode & Co. 2"), QStringLiteral("xUnicodeCo2")},
        {QStringLiteral("日本語"), QString()},
        {QString(), QString()},
    };
    for (const auto& row : rows)
        EXPECT_EQ(made.makeSafeName(row.in), row.out) << row.in.toStdString();
}

// Follows one full build from the checks to the saved manifest, then builds again over the result.
// The book gets the build number as it stood before the build; the manifest is raised only
// afterwards.
TEST_F(HelpBookMakerTest, MakeBuildsTheBookAndRecordsIt)
{
    pages();
    std::shared_ptr<Manifest> built = manifest();
    built->setIndexMakeTWHelpViewer(true);
    built->setKBProduct(QStringLiteral("kb"));
    // Size 0 still gives a 128 pixel icon in the book, and the manifest keeps its 0, as the checks
    // on the tree and on the saved file show.
    built->setIconsize(0);
    // An old book whose name extension the Finder hides: the new one keeps the flag.
    write(QStringLiteral("Sample.kestrix/myHelpBook.help/Contents/stale.txt"), "old");
    // The flag sits on the old book's folder, which the build replaces, so it survives only if the
    // build carries it over. The stale.txt just written must not survive: the new book takes the
    // old one's place and is not merged into it.
    ASSERT_TRUE(kxtest::setExtensionHidden(kx::FileItem(book()), true));

    helpBookMaker made = maker(built);
    ASSERT_TRUE(made.validate()) << made.errorMessage.toStdString();
    ASSERT_TRUE(made.make()) << made.errorMessage.toStdString();
    EXPECT_EQ(made.errorMessage, QString());

    // The index files take their name from the title with its spaces removed, "My Help Book"
    // giving MyHelpBook with its capitals kept. Each language has its own index and viewer index;
    // the pictures folder gets neither.
    EXPECT_EQ(tree(book()), (QStringList{
                                "Contents",
                                "Contents/Info.plist",
                                "Contents/Resources",
                                "Contents/Resources/de.lproj",
                                "Contents/Resources/de.lproj/MyHelpBook.helpindex",
                                "Contents/Resources/de.lproj/TWHelpViewer.tlex",
                                "Contents/Resources/de.lproj/index.html",
                                "Contents/Resources/en.lproj",
                                "Contents/Resources/en.lproj/MyHelpBook.helpindex",
                                "Contents/Resources/en.lproj/TWHelpViewer.tlex",
                                "Contents/Resources/en.lproj/index.html",
                                "Contents/Resources/en.lproj/more.html",
                                "Contents/Resources/pictures",
                                "Contents/Resources/pictures/logo.txt",
                                "Contents/Resources/twhbm",
                                "Contents/Resources/twhbm/icon-128.png",
                            }));
    EXPECT_TRUE(kx::FileItem(book()).extensionHidden());
    EXPECT_EQ(packageEntries(), (QStringList{"helpManifest.plist", "myHelpBook.help"})) << "no staging or replaced folder left";
    // Each line holds an anchor, a tab and its page. The English listing was there earlier in the
    // build and has been replaced by the German one, not extended.
    EXPECT_EQ(made.anchors, QStringLiteral("anfang\tindex.html\nende\tindex.html\n")) << "the listing of the last language";

    const QJsonValue info = plistlib::read(book() + QStringLiteral("/Contents/Info.plist"));
    // The whole dictionary is compared, so an extra key fails too. That keeps out what only the
    // manifest needs, such as languageFolders and iconSize. The icon path is no longer the
    // absolute source path but one within the book's resources.
    EXPECT_EQ(info.toObject(), (QJsonObject{
                                   {"CFBundleIdentifier", "com.example.help"},
                                   {"CFBundleInfoDictionaryVersion", "6.0"},
                                   {"CFBundleName", "My Help Book"},
                                   {"CFBundlePackageType", "BNDL"},
                                   {"CFBundleShortVersionString", "1.0"},
                                   {"CFBundleSignature", "hbwr"},
                                   {"CFBundleVersion", "1"},
                                   {"HPDBookAccessPath", "index.html"},
                                   {"HPDBookIconPath", "twhbm/icon-128.png"},
                                   {"HPDBookIndexPath", "MyHelpBook.helpindex"},
                                   {"HPDBookKBProduct", "kb"},
                                   {"HPDBookTitle", "My Help Book"},
                                   {"HPDBookType", "3"},
                                   {"indexMakeTWHelpViewer", true},
                               }));

    // The manifest after: raised build number, the book's name and the date,
    // saved; none of the three reached the book.
    const QJsonObject saved = plistlib::read(package() + QStringLiteral("/helpManifest.plist")).toObject();
    // Raised from 1 to 2 and still stored as text, while Info.plist above holds 1.
    EXPECT_EQ(saved.value("CFBundleVersion"), QJsonValue("2"));
    EXPECT_EQ(saved.value("bookFileName"), QJsonValue("myHelpBook.help"));
    EXPECT_TRUE(saved.value("lastBuildDate").toString().startsWith(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(saved.value("iconSize"), QJsonValue(0));
    EXPECT_TRUE(built->lastBuildDate());

    // The viewer's index, by its own reader.
    QString error;
    // The English index is opened because "alpha" is a keyword of the English index page only.
    auto reader = TWLexiconReader::createReaderWithFile(
        kx::FileItem(book() + QStringLiteral("/Contents/Resources/en.lproj/TWHelpViewer.tlex")), error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_FALSE(reader->value(QStringLiteral("alpha")).isEmpty()) << reader->lastErrorMessage.toStdString();

    // A 64 × 32 image on 128: scaled by 2 and drawn at (0, 32), transparent above and below.
    const kxtest::ProgramResult pixels = kxtest::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys; from PIL import Image\n"
                        "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                        "print(im.size, im.getpixel((64, 0)), im.getpixel((0, 31)), im.getpixel((0, 32)),"
                        " im.getpixel((127, 95)), im.getpixel((64, 96)), im.getpixel((127, 127)))"),
         book() + QStringLiteral("/Contents/Resources/twhbm/icon-128.png")});
    ASSERT_EQ(pixels.exitCode, 0) << pixels;
    EXPECT_EQ(pixels.outText().trimmed(),
              QStringLiteral("(128, 128) (0, 0, 0, 0) (0, 0, 0, 0) (200, 30, 40, 255) (200, 30, 40, 255) (0, 0, 0, 0) (0, 0, 0, 0)"));

    // A second build replaces the first and raises the number again.
    helpBookMaker again = maker(built);
    ASSERT_TRUE(again.make()) << again.errorMessage.toStdString();
    // This book carries the 2 that the first build left in the manifest, and the manifest moves on
    // to 3. A book's number is thus one behind its manifest's after each of these builds.
    EXPECT_EQ(plistlib::read(book() + QStringLiteral("/Contents/Info.plist"))[QStringLiteral("CFBundleVersion")], QJsonValue("2"));
    EXPECT_EQ(built->version(), QStringLiteral("3"));
}

// The missing icon fails validate(), yet make() goes through: it does not depend on that check
// having passed. A caller that wants the icon enforced must call validate() first and heed its
// result.
TEST_F(HelpBookMakerTest, WithoutAnIconTheFolderIsMadeEmptyAndTheKeyLeftOut)
{
    pages();
    std::shared_ptr<Manifest> built = manifest(false);
    // Text that is no number counts as 0, and the raise after the build adds 1, so "beta" ends as
    // "1".
    built->setVersion(QStringLiteral("beta"));
    helpBookMaker made = maker(built);
    EXPECT_FALSE(made.validate());
    ASSERT_TRUE(made.make()) << made.errorMessage.toStdString();
    EXPECT_TRUE(QDir(book() + QStringLiteral("/Contents/Resources/twhbm")).isEmpty());
    const QJsonObject info = plistlib::read(book() + QStringLiteral("/Contents/Info.plist")).toObject();
    EXPECT_FALSE(info.contains("HPDBookIconPath"));
    EXPECT_FALSE(info.contains("indexMakeTWHelpViewer"));
    EXPECT_FALSE(QFileInfo::exists(book() + QStringLiteral("/Contents/Resources/en.lproj/TWHelpViewer.tlex")));
    EXPECT_EQ(built->version(), QStringLiteral("1")) << "a number that is no number counts as 0";
}

// Each failure: the reason, the old book as it was, no staging folder, the
// manifest neither changed nor saved.
TEST_F(HelpBookMakerTest, AFailedBuildLeavesTheOldBookAndTheManifest)
{
    pages();
    write(QStringLiteral("Sample.kestrix/myHelpBook.help/Contents/old.txt"), "the old book");
    // Taken once before the rows run. Since no row may change the old book, the same listing holds
    // for all of them.
    const QStringList oldTree = tree(book());
    // The reason goes to the error stream and the exit code is 3, so the row passes only if the
    // tool's own words reach errorMessage.
    const QByteArray hiutilFails = "#!/bin/sh\necho 'hiutil: indexing broke' >&2\nexit 3\n";
    const struct {
        const char* name;
        std::function<void(kxtest::Sandbox&, Manifest&)> arrange;
        QString message;  // contained in errorMessage
        // What the listing held when the build stopped. It is empty when indexing fails first,
        // "partial listing" when the listing itself breaks off, and the English anchors when the
        // copy of folder 1 fails after English was done.
        QString anchors;
    } rows[] = {
        {"the index tool fails", [&](kxtest::Sandbox& box, Manifest&) { box.replaceTool(QStringLiteral("/usr/bin/hiutil"), hiutilFails); },
         QStringLiteral("hiutil: indexing broke"), QString()},
        {"the listing fails",
         [&](kxtest::Sandbox& box, Manifest&) {
             const QString tool = QDir(box.toolbox()).filePath(QStringLiteral("usr/bin/hiutil"));
             // The real tool stays beside the fake one under a new name. The fake fails only when
             // its third argument is -Af, the listing call, and passes other calls on, so the
             // index is truly made before the listing fails.
             ASSERT_TRUE(QFile::rename(tool, tool + QStringLiteral(".real")));
             box.replaceTool(QStringLiteral("/usr/bin/hiutil"),
                             QByteArray("#!/bin/sh\ncase \"$3\" in -Af) echo 'partial listing'; exit 1;; esac\nexec ") +
                                 QFile::encodeName(tool) + ".real \"$@\"\n");
         },
         QStringLiteral("There's a problem with the help index file"), QStringLiteral("partial listing\n")},
        {"the copier refuses a socket",
         [&](kxtest::Sandbox&, Manifest&) {
             // Bound by a name relative to its folder: the test's folder may
             // lie deeper than a socket's address can name.
             const QString here = QDir::currentPath();
             ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("pages/pictures"))));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // "live.sock" is nine bytes long. The terminating zero comes from the address having
             // been cleared when it was declared.
             std::memcpy(address.sun_path, "live.sock", 9);
             // The result is kept and checked only after the descriptor is closed and the old
             // folder restored. The current folder belongs to the whole process, so leaving early
             // here would shift relative paths for later tests. The socket's file stays in the
             // folder after the close.
             const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
             ::close(fd);
             ASSERT_TRUE(QDir::setCurrent(here));
             ASSERT_EQ(bound, 0);
         },
         QStringLiteral("live.sock"), QStringLiteral("start\tindex.html\nmore\tmore.html\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kxtest::Sandbox box;  // its own toolbox; the files stay in the test's sandbox
        std::shared_ptr<Manifest> built = manifest();
        // Must come before make(), as it swaps the tools and plants the socket the build will
        // meet. An assertion that fails inside a row's function leaves only that function, and the
        // checks below still run.
        row.arrange(box, *built);
        helpBookMaker made = maker(built);
        EXPECT_FALSE(made.make());
        EXPECT_TRUE(made.errorMessage.contains(row.message)) << made.errorMessage.toStdString();
        EXPECT_EQ(made.anchors, row.anchors);
        EXPECT_EQ(tree(book()), oldTree);
        EXPECT_EQ(packageEntries(), QStringList{"myHelpBook.help"}) << "no staging folder, no manifest saved";
        // The number, the book's name and the date are set only once the build has succeeded, so a
        // failed build can be repeated without skipping a number.
        EXPECT_EQ(built->version(), QStringLiteral("1"));
        EXPECT_FALSE(built->hasKey(QStringLiteral("bookFileName")));
        EXPECT_FALSE(built->lastBuildDate());
        // The rows share one pages folder, so the socket would make a row added after this one
        // fail too. Where there is no socket the call does nothing.
        QFile::remove(path(QStringLiteral("pages/pictures/live.sock")));
    }
}

// Another's manifest: a language code and a title that lead out of the book
// give names of one entry inside it.
// The book's folder swapped for a link while the book is built (the staging
// folder copied there, so the build goes on): the swap into place renames
// beneath the folder as held, so the book that stands where the link leads
// is neither moved aside nor replaced.
TEST_F(HelpBookMakerTest, TheSwapIsNotMadeThroughALinkPutAtTheBooksFolder)
{
    pages();
    // A book of the same name stands where the link will lead, so a swap done by path would hit
    // this one and the check would notice.
    write(QStringLiteral("Victim/myHelpBook.help/keep.txt"), "the victim's book");
    const QString victim = path(QStringLiteral("Victim"));
    const QString aside = path(QStringLiteral("Aside.kestrix"));
    const QString tool = QDir(m_sandbox.toolbox()).filePath(QStringLiteral("usr/bin/hiutil"));
    ASSERT_TRUE(QFile::rename(tool, tool + QStringLiteral(".real")));
    // $4 is the index file in <staging>/Contents/Resources/<language>.
    m_sandbox.replaceTool(QStringLiteral("/usr/bin/hiutil"),
                          QStringLiteral("#!/bin/sh\n'%1.real' \"$@\" || exit $?\n"
                                         "if [ ! -L '%2' ]; then\n"
                                         "  staging=$(basename \"$(dirname \"$(dirname \"$(dirname \"$(dirname \"$4\")\")\")\")\")\n"
                                         "  mv '%2' '%3' && cp -R \"%3/$staging\" '%4/' && ln -s '%4' '%2'\n"
                                         "fi\n")
                              .arg(tool, package(), aside, victim)
                              .toUtf8());
    auto made = maker(manifest());
    made.make();
    // Shows that the exchange took place. Without it the checks below would pass and prove
    // nothing. What make() returned is left open here.
    ASSERT_TRUE(QFileInfo(package()).isSymLink());
    QFile kept(victim + QStringLiteral("/myHelpBook.help/keep.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << made.errorMessage.toStdString();
    EXPECT_EQ(kept.readAll(), QByteArray("the victim's book"));
    // The held folder holds no book to move aside, so the swap stops there.
    EXPECT_EQ(QDir(victim + QStringLiteral("/myHelpBook.help")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep.txt")});
}

// The book's folder swapped for a link as the staging folder is made: the
// staging folder and what is made in it go beneath the folder as held, and
// nothing lands where the link leads.
TEST_F(HelpBookMakerTest, TheStagingFolderIsNotMadeThroughALinkPutAtTheBooksFolder)
{
    pages();
    write(QStringLiteral("Victim/keep.txt"), "the victim's own");
    const QString victim = path(QStringLiteral("Victim"));
    const QString aside = path(QStringLiteral("Aside.kestrix"));
    // Set by the hook, so it has to outlive the hook's installation, and it tells afterwards
    // whether the exchange happened at all.
    bool swapped = false;
    kx::FileItem::setFaultHook(kxtest::swapForLinkOnFirst(QStringLiteral("create"), package(), aside, victim, swapped));
    auto made = maker(manifest());
    const bool built = made.make();
    // The hook is static and would stay for later tests. It is taken out before the first
    // assertion, since a fatal one would leave the function with the hook still in place.
    kx::FileItem::setFaultHook({});
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(built) << "the copies by path find no staging folder where the link leads";
    EXPECT_EQ(tree(victim), QStringList{QStringLiteral("keep.txt")});
}

// Slashes in names become underscores, so "../x" gives the single entry .._x.lproj and
// "../../Escape" gives .._.._Escape.helpindex. A code of ".." needs no change: with its ending it
// reads "...lproj", an ordinary name.
TEST_F(HelpBookMakerTest, NamesFromTheManifestStayInsideTheBook)
{
    pages();
    std::shared_ptr<Manifest> built = manifest(false);
    built->folder(0)->setLanguageCode(QStringLiteral("../x"));
    built->folder(2)->setLanguageCode(QStringLiteral(".."));
    built->setTitle(QStringLiteral("../../Escape"));
    helpBookMaker made = maker(built);
    ASSERT_TRUE(made.make()) << made.errorMessage.toStdString();
    const QString resources = book() + QStringLiteral("/Contents/Resources/");
    EXPECT_TRUE(QFileInfo::exists(resources + QStringLiteral(".._x.lproj/index.html")));
    EXPECT_TRUE(QFileInfo::exists(resources + QStringLiteral(".._x.lproj/.._.._Escape.helpindex")));
    EXPECT_TRUE(QFileInfo::exists(resources + QStringLiteral("...lproj/index.html")));
    EXPECT_EQ(packageEntries(), (QStringList{"helpManifest.plist", "myHelpBook.help"}));
    // The sandbox's top level must hold just what the test put there; a name that climbed out of
    // the package would leave an entry here.
    QStringList scratch = QDir(m_sandbox.scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    scratch.sort();
    EXPECT_EQ(scratch, (QStringList{"Sample.kestrix", "icon.png", "pages"}));
    // Info.plist has to carry the altered name, the same as the file's on disk, or the book would
    // point to an index that isn't there.
    EXPECT_EQ(plistlib::read(book() + QStringLiteral("/Contents/Info.plist"))[QStringLiteral("HPDBookIndexPath")],
              QJsonValue(".._.._Escape.helpindex"));
}

} // namespace
