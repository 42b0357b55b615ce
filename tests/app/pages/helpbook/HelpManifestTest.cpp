// The help book manifest: its property rules, the file a new manifest
// writes (read back by python3's plistlib), loading the XML and binary forms,
// broken files, the last-build date in a zone far from GMT, and folder
// entries that are shared with the manifest and removed one at a time.
#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include "app/pages/helpbook/kxdAppleHelpManifest.h"

#include "shared/document/DocumentHelpManifest.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Number.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

namespace {

namespace plistlib = kxtest::plistlib;
using Manifest = kxdAppleHelpManifest;
using Folder = kxdAppleHelpManifestFolder;

// In a sandbox: a save that fails keeps its staged copy in the temporary
// folder, which is then the sandbox's.
class HelpManifestTest : public kxtest::SandboxTest {
protected:
    // Files live in a temporary folder of this fixture, not in the sandbox's own. Each test gets a
    // new fixture, so file names can repeat between tests.
    QString path(const QString& name) const { return dir.filePath(name); }
    kx::FileItem item(const QString& name) const { return kx::FileItem(path(name)); }

    // Removed with its content when the fixture is destroyed, at the end of each test.
    QTemporaryDir dir;
};

// One row per property write: what the file then holds under the key (as
// plistlib reads it; undefined = key absent) and what the getter reads.
TEST_F(HelpManifestTest, PropertyRules)
{
    // Each row runs on a new manifest, which already holds defaults such as version 1 and type 3.
    // Rows that expect a default to be removed rely on that.
    struct Row {
        const char* name;
        std::function<void(Manifest&)> write;
        std::function<QString(Manifest&)> read;
        QString key;
        QJsonValue stored;
        QString readBack;
    };
    // Undefined has to be asked for by name: a default QJsonValue is null, which is a value and
    // not the lack of a key.
    const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
    // The text rule: white space alone removes the key, but text with anything else in it is
    // stored as given, so " My Help " keeps its outer spaces. Icon size 0 is stored, though the
    // getter also gives 0 for a missing key; only the file tells the two apart. Switching the
    // viewer index off removes its key and does not store false.
    const QList<Row> rows = {
        {"title of spaces removes", [](Manifest& m) { m.setTitle(QStringLiteral("Help")); m.setTitle(QStringLiteral("   ")); },
         [](Manifest& m) { return m.Title(); }, QStringLiteral("HPDBookTitle"), absent, QString()},
        {"title keeps its spaces", [](Manifest& m) { m.setTitle(QStringLiteral(" My Help ")); },
         [](Manifest& m) { return m.Title(); }, QStringLiteral("HPDBookTitle"), QStringLiteral(" My Help "), QStringLiteral(" My Help ")},
        {"identifier", [](Manifest& m) { m.setIdentifier(QStringLiteral("com.example.help")); },
         [](Manifest& m) { return m.identifier(); }, QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.help"), QStringLiteral("com.example.help")},
        {"empty version string removes the default", [](Manifest& m) { m.setStringVersion(QString()); },
         [](Manifest& m) { return m.stringVersion(); }, QStringLiteral("CFBundleShortVersionString"), absent, QString()},
        {"tab and newline version removes", [](Manifest& m) { m.setVersion(QStringLiteral("\t\n")); },
         [](Manifest& m) { return m.version(); }, QStringLiteral("CFBundleVersion"), absent, QString()},
        {"version", [](Manifest& m) { m.setVersion(QStringLiteral("12")); },
         [](Manifest& m) { return m.version(); }, QStringLiteral("CFBundleVersion"), QStringLiteral("12"), QStringLiteral("12")},
        {"title page", [](Manifest& m) { m.setTitlePagePath(QStringLiteral("index.html")); },
         [](Manifest& m) { return m.titlePagePath(); }, QStringLiteral("HPDBookAccessPath"), QStringLiteral("index.html"), QStringLiteral("index.html")},
        {"icon path", [](Manifest& m) { m.setIconPath(QStringLiteral("/tmp/i.png")); },
         [](Manifest& m) { return m.iconPath(); }, QStringLiteral("HPDBookIconPath"), QStringLiteral("/tmp/i.png"), QStringLiteral("/tmp/i.png")},
        {"index path", [](Manifest& m) { m.setHelpindexPath(QStringLiteral("x.helpindex")); },
         [](Manifest& m) { return m.helpindexPath(); }, QStringLiteral("HPDBookIndexPath"), QStringLiteral("x.helpindex"), QStringLiteral("x.helpindex")},
        {"KB product", [](Manifest& m) { m.setKBProduct(QStringLiteral("kb")); },
         [](Manifest& m) { return m.KBProduct(); }, QStringLiteral("HPDBookKBProduct"), QStringLiteral("kb"), QStringLiteral("kb")},
        {"blank type removes the default", [](Manifest& m) { m.setType(QStringLiteral(" ")); },
         [](Manifest& m) { return m.Type(); }, QStringLiteral("HPDBookType"), absent, QString()},
        {"remote URL", [](Manifest& m) { m.setRemoteURL(QStringLiteral("https://example.com/h")); },
         [](Manifest& m) { return m.remoteURL(); }, QStringLiteral("HPDBookRemoteURL"), QStringLiteral("https://example.com/h"), QStringLiteral("https://example.com/h")},
        {"development region", [](Manifest& m) { m.setDevelopmentRegion(QStringLiteral("de_CH")); },
         [](Manifest& m) { return m.developmentRegion(); }, QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("de_CH"), QStringLiteral("de_CH")},
        {"book file name", [](Manifest& m) { m.setBookFileName(QStringLiteral("myHelp.help")); },
         [](Manifest& m) { return m.bookFileName(); }, QStringLiteral("bookFileName"), QStringLiteral("myHelp.help"), QStringLiteral("myHelp.help")},
        {"a number under a text key reads as its text", [](Manifest& m) { m.value(QStringLiteral("HPDBookTitle"), kx::ns::Number::withInt(5).get()); },
         [](Manifest& m) { return m.Title(); }, QStringLiteral("HPDBookTitle"), 5, QStringLiteral("5")},
        {"icon size 0 is stored", [](Manifest& m) { m.setIconsize(0); },
         [](Manifest& m) { return QString::number(m.iconsize()); }, QStringLiteral("iconSize"), 0, QStringLiteral("0")},
        {"icon size 256", [](Manifest& m) { m.setIconsize(256); },
         [](Manifest& m) { return QString::number(m.iconsize()); }, QStringLiteral("iconSize"), 256, QStringLiteral("256")},
        {"absent icon size reads 0", [](Manifest& m) { m.remove(QStringLiteral("iconSize")); },
         [](Manifest& m) { return QString::number(m.iconsize()); }, QStringLiteral("iconSize"), absent, QStringLiteral("0")},
        {"viewer index on", [](Manifest& m) { m.setIndexMakeTWHelpViewer(true); },
         [](Manifest& m) { return QString::number(m.indexMakeTWHelpViewer()); }, QStringLiteral("indexMakeTWHelpViewer"), true, QStringLiteral("1")},
        {"viewer index off removes", [](Manifest& m) { m.setIndexMakeTWHelpViewer(true); m.setIndexMakeTWHelpViewer(false); },
         [](Manifest& m) { return QString::number(m.indexMakeTWHelpViewer()); }, QStringLiteral("indexMakeTWHelpViewer"), absent, QStringLiteral("0")},
    };
    // The saved files are gathered and read in one call after the loop, and row i is matched to
    // result i by position.
    QStringList files;
    for (int i = 0; i < rows.size(); ++i) {
        auto manifest = std::make_shared<Manifest>();
        rows[i].write(*manifest);
        // The getter is checked before the save, so it answers from memory; the file's content is
        // checked separately below.
        EXPECT_EQ(rows[i].read(*manifest), rows[i].readBack) << rows[i].name;
        manifest->setFile(item(QStringLiteral("row%1.plist").arg(i)));
        QString error;
        ASSERT_TRUE(manifest->save(error)) << rows[i].name << ": " << error.toStdString();
        // A successful save clears the changed mark that the row's write may have set.
        EXPECT_FALSE(manifest->changed());
        files << path(QStringLiteral("row%1.plist").arg(i));
    }
    const QList<QJsonValue> read = plistlib::read(files);
    // Has to hold before the next loop, which uses one index for both lists.
    ASSERT_EQ(read.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject dict = read[i].toObject();
        // A missing key is tested with contains(), so that a key stored with an empty or null
        // value doesn't pass as absent.
        if (rows[i].stored.isUndefined())
            EXPECT_FALSE(dict.contains(rows[i].key)) << rows[i].name;
        else
            EXPECT_EQ(dict.value(rows[i].key), rows[i].stored) << rows[i].name;
    }
}

// Covers a manifest from creation to its first save, including the two ways a save can fail: with
// no file set it returns false and leaves the error text alone, and with a path it cannot write it
// fills the text in.
TEST_F(HelpManifestTest, NewManifestWritesItsNineKeys)
{
    auto manifest = std::make_shared<Manifest>();
    // Filled beforehand to show that the save without a file does not touch it. A caller can't
    // rely on the error text alone and must look at the result.
    QString error = QStringLiteral("untouched");
    EXPECT_FALSE(manifest->save(error)) << "no file yet";
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_TRUE(manifest->file().isNull());
    // The defaults do not count as a change, so a new manifest that nobody edited is not reported
    // as changed.
    EXPECT_FALSE(manifest->changed());
    EXPECT_EQ(manifest->foldercount(), 0);

    manifest->setFile(item(QStringLiteral("helpManifest.plist")));
    ASSERT_TRUE(manifest->save(error)) << error.toStdString();
    // JSON has one number type, so comparing values alone would not tell the integer 128 from a
    // real 128.0. The type names come along under an extra key, which is taken out before the
    // values are compared.
    const QJsonObject read = plistlib::readWithTypes(path(QStringLiteral("helpManifest.plist")));
    const QJsonObject types = read.value(QStringLiteral("__types__")).toObject();
    QJsonObject values = read;
    values.remove(QStringLiteral("__types__"));
    // Compared as a whole, so a tenth key would fail as well. The development region is taken from
    // the system at run time because the manifest's default follows the machine's locale. The
    // folder list is present though empty, and addFolder() relies on it being there.
    const QJsonObject expected{
        {QStringLiteral("HPDBookType"), QStringLiteral("3")},
        {QStringLiteral("CFBundlePackageType"), QStringLiteral("BNDL")},
        {QStringLiteral("CFBundleInfoDictionaryVersion"), QStringLiteral("6.0")},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
        {QStringLiteral("CFBundleSignature"), QStringLiteral("hbwr")},
        {QStringLiteral("CFBundleVersion"), QStringLiteral("1")},
        {QStringLiteral("CFBundleDevelopmentRegion"), QLocale::system().name()},
        {QStringLiteral("iconSize"), 128},
        {QStringLiteral("languageFolders"), QJsonArray()},
    };
    EXPECT_EQ(values, expected);
    EXPECT_EQ(types.value(QStringLiteral("iconSize")).toString(), QStringLiteral("int"));
    EXPECT_EQ(types.value(QStringLiteral("languageFolders")).toString(), QStringLiteral("list"));

    // A save that cannot write tells why.
    manifest->setFile(item(QStringLiteral("missing/folder/helpManifest.plist")));
    error.clear();
    EXPECT_FALSE(manifest->save(error));
    EXPECT_FALSE(error.isEmpty());
}

// Both forms load exactly as stored (no defaults added), with folders that
// edit like a new manifest's, and unknown keys survive the next save.
TEST_F(HelpManifestTest, LoadsXmlAndBinary)
{
    // Written as a Python literal. 'Custom' is a key the manifest knows nothing about, and the
    // second folder has no language code; both must come through loading and saving.
    const QString value = QStringLiteral(
        "{'HPDBookTitle': 'Loaded Help', 'CFBundleIdentifier': 'com.example.loaded', 'iconSize': 64,"
        " 'indexMakeTWHelpViewer': True, 'Custom': [1, 'two'],"
        " 'languageFolders': [{'path': '/pages/en', 'languageCode': 'en'}, {'path': '/pages/plain'}]}");
    ASSERT_TRUE(plistlib::write({{path(QStringLiteral("xml.plist")), value, plistlib::Format::Xml},
                                 {path(QStringLiteral("bin.plist")), value, plistlib::Format::Binary}}));
    // Each file is loaded, edited the same way and saved over itself, so one expected folder list
    // serves for both forms afterwards.
    for (const QString& name : {QStringLiteral("xml.plist"), QStringLiteral("bin.plist")}) {
        SCOPED_TRACE(name.toStdString());
        const std::shared_ptr<Manifest> manifest = Manifest::createWithFile(item(name));
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->file().nativePath(), path(name));
        EXPECT_EQ(manifest->Title(), QStringLiteral("Loaded Help"));
        EXPECT_EQ(manifest->identifier(), QStringLiteral("com.example.loaded"));
        EXPECT_EQ(manifest->iconsize(), 64u);
        EXPECT_TRUE(manifest->indexMakeTWHelpViewer());
        EXPECT_EQ(manifest->Type(), QString()) << "no defaults are added to a loaded file";
        EXPECT_EQ(manifest->version(), QString());
        // A fatal check, because the lines after it take folders 0 and 1 by position.
        ASSERT_EQ(manifest->foldercount(), 2);
        EXPECT_EQ(manifest->folder(0)->languageCode(), QStringLiteral("en"));
        EXPECT_EQ(manifest->folder(1)->path(), QStringLiteral("/pages/plain"));
        // A folder without a code reads as empty text, which is also how a plain folder is marked.
        EXPECT_EQ(manifest->folder(1)->languageCode(), QString());
        // Loading gives each folder its parent, just as addFolder() does for a new one.
        EXPECT_EQ(manifest->folder(1)->parent(), manifest);

        // A folder taken out and changed changes the next save; a new one joins.
        manifest->folder(1)->setLanguageCode(QStringLiteral("de"));
        auto added = std::make_shared<Folder>();
        added->setPath(QStringLiteral("/pages/fr"));
        manifest->addFolder(added);
        // Set after the folder was added, on purpose: the manifest holds the folder's own
        // dictionary and not a copy made at that moment, so the late code still reaches the file.
        added->setLanguageCode(QStringLiteral("fr"));
        EXPECT_EQ(added->parent(), manifest);
        QString error;
        ASSERT_TRUE(manifest->save(error)) << error.toStdString();
    }
    // The saved order is the list's order, with the added folder at the end. "de" was set through
    // folder(1), which shows that the folder handed out edits the manifest's own entry.
    const QJsonArray folders{QJsonObject{{QStringLiteral("path"), QStringLiteral("/pages/en")}, {QStringLiteral("languageCode"), QStringLiteral("en")}},
                             QJsonObject{{QStringLiteral("path"), QStringLiteral("/pages/plain")}, {QStringLiteral("languageCode"), QStringLiteral("de")}},
                             QJsonObject{{QStringLiteral("path"), QStringLiteral("/pages/fr")}, {QStringLiteral("languageCode"), QStringLiteral("fr")}}};
    for (const QJsonValue& saved : plistlib::read({path(QStringLiteral("xml.plist")), path(QStringLiteral("bin.plist"))})) {
        EXPECT_EQ(saved[QStringLiteral("languageFolders")].toArray(), folders);
        EXPECT_EQ(saved[QStringLiteral("Custom")].toArray(), (QJsonArray{1, QStringLiteral("two")}));
        // A save adds no defaults either: a loaded file that had no type still has none.
        EXPECT_FALSE(saved.toObject().contains(QStringLiteral("HPDBookType")));
    }
    // The saved form is XML whatever was loaded.
    QFile binary(path(QStringLiteral("bin.plist")));
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
    EXPECT_TRUE(binary.readAll().startsWith("<?xml"));
}

// A file that cannot serve as a manifest gives null and no exception, whatever the cause. Only a
// null file item throws, so callers have two different cases to handle.
TEST_F(HelpManifestTest, BrokenOrForeignFilesGiveNil)
{
    // Both are well-formed property lists, but their outermost value is not a dictionary, so
    // reading succeeds and it is the type check that has to turn them down.
    ASSERT_TRUE(plistlib::write({{path(QStringLiteral("array.plist")), QStringLiteral("['a', 'b']")},
                                 {path(QStringLiteral("string.plist")), QStringLiteral("'text'"), plistlib::Format::Binary}}));
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The length is given because the first byte is zero, and without it the array would end there
    // and be empty. Four bytes and the ten characters of the text make 14.
    put(QStringLiteral("garbage.plist"), QByteArray("\x00\x01\xfe\xffnot a list", 14));
    put(QStringLiteral("empty.plist"), QByteArray());
    // The text breaks off inside an opening tag, so the beginning looks right and only reading on
    // shows the damage.
    put(QStringLiteral("cut.plist"), QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>HPDBookTitle</key><str"));
    QDir(dir.path()).mkdir(QStringLiteral("folder.plist"));
    // The last two names are a folder that bears a file's name and a path that was never created.
    for (const QString& name : {QStringLiteral("array.plist"), QStringLiteral("string.plist"), QStringLiteral("garbage.plist"),
                               QStringLiteral("empty.plist"), QStringLiteral("cut.plist"), QStringLiteral("folder.plist"),
                               QStringLiteral("missing.plist")})
        EXPECT_EQ(Manifest::createWithFile(item(name)), nullptr) << name.toStdString();
    EXPECT_THROW(Manifest::createWithFile(kx::FileItem()), kx::NilObjectException);

    // The document goes through the factory registered at start-up.
    Manifest::registerFactory();
    ASSERT_NE(DocumentHelpManifest::factory(), nullptr);
    EXPECT_EQ(DocumentHelpManifest::factory()->createWithFile(item(QStringLiteral("garbage.plist"))), nullptr);
    // makeNew() returns the document's base type, so the cast proves which class the factory
    // built. Type 3 shows that it has a new manifest's defaults, unlike a loaded one.
    const std::shared_ptr<DocumentHelpManifest> made = DocumentHelpManifest::factory()->makeNew();
    ASSERT_TRUE(std::dynamic_pointer_cast<Manifest>(made));
    EXPECT_EQ(std::dynamic_pointer_cast<Manifest>(made)->Type(), QStringLiteral("3"));
    // The factory is static and would outlive this test, so it is cleared for those that run
    // later.
    DocumentHelpManifest::registerFactory(nullptr);
}

// Auckland is 13 hours ahead of GMT in January and 12 in July: the stored
// text is the GMT moment, not the local clock.
TEST_F(HelpManifestTest, LastBuildDateIsStoredAtGMT)
{
    // A null result means that TZ was not set at all, which differs from being set to nothing. The
    // restore at the end tells them apart and unsets the variable in the first case.
    const QByteArray savedZone = qgetenv("TZ");
    setenv("TZ", "Pacific/Auckland", 1);
    // The C library keeps the zone it last read, so it must be told to look at TZ again, here and
    // after the restore.
    tzset();

    Manifest manifest;
    EXPECT_EQ(manifest.lastBuildDate(), nullptr);
    // Fields without an offset are local time. In January, 09:30:05 on the 15th less 13 hours is
    // 20:30:05 on the 14th, so the stored text changes its day as well.
    auto built = std::make_shared<kx::DateTime>(kx::DateTime::fromFields(2026, 1, 15, 9, 30, 5));
    manifest.setLastBuildDate(built);
    EXPECT_EQ(manifest.textValue(QStringLiteral("lastBuildDate")), QStringLiteral("2026-01-14 20:30:05"));
    EXPECT_EQ(manifest.lastBuildDate(), built);

    // Null takes the key away and does not store empty text, and the object returned before must
    // go with it.
    manifest.setLastBuildDate(nullptr);
    EXPECT_FALSE(manifest.hasKey(QStringLiteral("lastBuildDate")));
    EXPECT_EQ(manifest.lastBuildDate(), nullptr);

    ASSERT_TRUE(plistlib::write(path(QStringLiteral("dated.plist")), QStringLiteral("{'lastBuildDate': '2026-07-01 00:00:00'}")));
    const std::shared_ptr<Manifest> fromFile = Manifest::createWithFile(item(QStringLiteral("dated.plist")));
    ASSERT_TRUE(fromFile);
    const std::shared_ptr<kx::DateTime> first = fromFile->lastBuildDate();
    ASSERT_TRUE(first);
    // Compares pointers: the text is turned into a date once, and later calls give that same
    // object back.
    EXPECT_EQ(first, fromFile->lastBuildDate()) << "read twice: the same object";
    // The trailing 0.0 is the offset from GMT, so this side doesn't depend on the zone. Midnight
    // GMT on July 1 is noon in Auckland on the same day, which the hour and day below confirm.
    EXPECT_EQ(first->msecsSinceEpoch(), kx::DateTime::fromFields(2026, 7, 1, 0, 0, 0, 0.0).msecsSinceEpoch());
    EXPECT_EQ(first->hour(), 12) << "shown on the local clock";
    EXPECT_EQ(first->day(), 1);

    // Blank text and text that is no date both read as no date, so a spoiled entry in a file does
    // not stop the manifest from being used.
    for (const QString& text : {QStringLiteral("   "), QStringLiteral("yesterday")}) {
        Manifest other;
        other.setTextAlways(QStringLiteral("lastBuildDate"), text);
        EXPECT_EQ(other.lastBuildDate(), nullptr) << text.toStdString();
    }

    if (savedZone.isNull())
        unsetenv("TZ");
    else
        setenv("TZ", savedZone.constData(), 1);
    tzset();
}

// Folders are told apart by their handle, the dictionary itself, and not by what it contains. Two
// rows with the same path and code are therefore separate entries, and removing one must not take
// the other.
TEST_F(HelpManifestTest, RemoveTakesTheRowsOwnEntryNotAnEqualOne)
{
    auto manifest = std::make_shared<Manifest>();
    // The folder is returned so that the test still owns it after its removal and can compare
    // handles or add it again.
    const auto add = [&](const QString& folderPath, const QString& code) {
        auto folder = std::make_shared<Folder>();
        folder->setPath(folderPath);
        folder->setLanguageCode(code);
        manifest->addFolder(folder);
        return folder;
    };
    const auto first = add(QStringLiteral("/pages/en"), QStringLiteral("en"));
    add(QStringLiteral("/pages/de"), QStringLiteral("de"));
    const auto again = add(QStringLiteral("/pages/en"), QStringLiteral("en"));

    // The later of two equal entries goes; the first stays where it was.
    manifest->remove(*again);
    // The list was en, de, en. Taking out the first equal entry would have left de at position 0,
    // so position 0 still being the first folder shows that the right one went.
    ASSERT_EQ(manifest->foldercount(), 2);
    EXPECT_EQ(manifest->folder(0)->Handle(), first->Handle());
    EXPECT_EQ(manifest->folder(1)->languageCode(), QStringLiteral("de"));
    // A removed folder can be added again. It goes to the end, making the list first, de, again.
    manifest->addFolder(again);

    // An equal dictionary that is in no manifest removes nothing.
    Folder equal;
    equal.setPath(QStringLiteral("/pages/en"));
    equal.setLanguageCode(QStringLiteral("en"));
    manifest->remove(equal);
    // Still three: with no matching handle in the list, remove() leaves it alone, although two
    // entries have the same content.
    ASSERT_EQ(manifest->foldercount(), 3);
    EXPECT_EQ(manifest->folder(0)->Handle(), first->Handle());
    EXPECT_EQ(manifest->folder(2)->Handle(), again->Handle());

    manifest->remove(*first);
    ASSERT_EQ(manifest->foldercount(), 2);
    EXPECT_EQ(manifest->folder(0)->languageCode(), QStringLiteral("de"));
    EXPECT_EQ(manifest->folder(1)->Handle(), again->Handle());
    EXPECT_EQ(first->parent(), manifest) << "the removed folder keeps its parent";

    // From the back to the front, as removing position 0 first would move the other folder down
    // and leave nothing at position 1.
    manifest->remove(*manifest->folder(1));
    manifest->remove(*manifest->folder(0));
    EXPECT_EQ(manifest->foldercount(), 0);

    // The parent reference is weak.
    std::weak_ptr<Manifest> gone = manifest;
    // The test still holds two folders here. Were their parent reference a strong one, the
    // manifest would live on and the next check would fail. A folder kept longer than its manifest
    // answers null, so parent() needs a null check.
    manifest.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(first->parent(), nullptr);
}

// A file without a folder list: no count, and adding only sets the parent.
TEST_F(HelpManifestTest, FileWithoutFolderList)
{
    ASSERT_TRUE(plistlib::write(path(QStringLiteral("bare.plist")), QStringLiteral("{'HPDBookTitle': 'Bare'}")));
    const std::shared_ptr<Manifest> manifest = Manifest::createWithFile(item(QStringLiteral("bare.plist")));
    ASSERT_TRUE(manifest);
    // The list's key is absent here, not empty as in a new manifest, and the count still answers
    // 0.
    EXPECT_EQ(manifest->foldercount(), 0);
    auto folder = std::make_shared<Folder>();
    folder->setPath(QStringLiteral("/pages"));
    manifest->addFolder(folder);
    EXPECT_EQ(folder->parent(), manifest);
    // No list is made for the folder, so it knows its parent but is not among the manifest's
    // entries, and a save would not write it.
    EXPECT_FALSE(manifest->hasKey(QStringLiteral("languageFolders")));
}

} // namespace
