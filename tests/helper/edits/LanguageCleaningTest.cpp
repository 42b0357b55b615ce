// Language folders marked for removal in the scan database.
#include "helper/edits/LanguageCleaning.h"

#include "tests/helper/edits/EditTestSupport.h"

#include "shared/document/kxdCleaning.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

#include <map>

namespace {

using kxhelper::edits::cleanLanguages;

// Each test fills an in-memory files table, chooses the document's cleaning settings, calls
// cleanLanguages and compares the marked rows and the session log with what the settings call for.
class LanguageCleaning : public edittest::EditTest {
protected:
    void SetUp() override
    {
        edittest::EditTest::SetUp();
        const QString bundle = sandbox().path("Sample.app");
        // The region is spelled with a hyphen here, while the framework's folder and the remove
        // list below write en_US, so the tests also cover the two spellings being taken as one
        // language.
        writePlist(bundle + "/Contents/Info.plist", "{'CFBundleDevelopmentRegion': 'en-US'}");
        run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle);
        ASSERT_TRUE(database.openInMemory());
        // A new row starts with action 0 and a NULL actionValue, so whatever marked() finds was
        // set by the code under test.
        ASSERT_TRUE(database.execute("CREATE TABLE files (id INTEGER PRIMARY KEY, parentPath TEXT, name TEXT, "
                                     "action INTEGER DEFAULT 0, actionValue TEXT)"));
        run.scanData = &database;
        // Just the place is kept, so tests can compare it without depending on the database's own
        // message text.
        run.handleDatabaseError = [this](const QString& place, const QString&) { databaseErrors << place; };
    }
    void addRows(const QStringList& paths)
    {
        for (const QString& path : paths) {
            // The cut falls after the last slash: "Sample.app/Contents/Resources/de.lproj" becomes
            // parentPath "Sample.app/Contents/Resources/" and name "de.lproj". The parent keeps
            // its slash, and marked() relies on that when it joins the two again.
            const qsizetype slash = path.lastIndexOf('/');
            ASSERT_TRUE(database.execute("INSERT INTO files (parentPath, name) VALUES (?, ?)",
                                         {path.left(slash + 1), path.mid(slash + 1)}));
        }
    }
    // Path → reason of every marked row.
    std::map<QString, QString> marked()
    {
        std::map<QString, QString> found;
        // Action 8 is the mark for deletion. Keying the result by full path makes comparisons
        // independent of the order in which rows come back.
        auto rows = database.select("SELECT parentPath, name, actionValue FROM files WHERE action = 8");
        for (; rows && !rows->atEnd(); rows->moveNext())
            found[rows->column("parentPath").toString() + rows->column("name").toString()] =
                rows->column("actionValue").toString();
        return found;
    }
    void settings(bool partials, const QString& removeList, bool protect = false)
    {
        auto cleaning = document->cleaning();
        cleaning->setLanguagePacksRemovePartials(partials);
        // As stored, blanks included (the settings page may leave only blanks).
        cleaning->setTextAlways("languagePacksRemoveByCode", removeList);
        cleaning->setLanguagePacksProtectAppleHelpBooks(protect);
    }

    kx::SQLiteDatabase database;
    QStringList databaseErrors;
};

// The main Resources folder has en-US, Base, de and FR. Only the framework has ja and en-GB, and
// only the help book has it, so these three are the languages the application itself lacks. The
// upper-case FR.LPROJ checks that the suffix is matched in any case.
const QStringList kRows = {
    "Sample.app/Contents/Resources/en-US.lproj",
    "Sample.app/Contents/Resources/Base.lproj",
    "Sample.app/Contents/Resources/de.lproj",
    "Sample.app/Contents/Resources/FR.LPROJ",
    "Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/Base.lproj",
    "Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/en_US.lproj",
    "Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/de.lproj",
    "Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/ja.lproj",
    "Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/en-GB.lproj",
    "Sample.app/Contents/Resources/Sample.help/Contents/Resources/de.lproj",
    "Sample.app/Contents/Resources/Sample.help/Contents/Resources/it.lproj",
};

TEST_F(LanguageCleaning, InactiveSettingsOnlyLog)
{
    addRows(kRows);
    // A list of blanks alone counts as empty, so with partials off there is nothing to do.
    settings(false, "   ");
    cleanLanguages(run);
    EXPECT_EQ(log.size(), 1u);
    // The list is logged untrimmed: the five blanks at the end are two of separator and the three
    // of the setting.
    EXPECT_EQ(logged("Language Stripping"), QStringList{"NO  clean partials NO     "});
    EXPECT_TRUE(marked().empty());
}

TEST_F(LanguageCleaning, RemoveListAndKeepRules)
{
    addRows(kRows);
    // de is in the list; the development region (en_US) and Base are in it too.
    settings(false, " de  en_US  Base ");
    cleanLanguages(run);
    const std::map<QString, QString> expected = {
        {"Sample.app/Contents/Resources/en-US.lproj", "Selected for removal"},
        {"Sample.app/Contents/Resources/Base.lproj", "Selected for removal"},
        {"Sample.app/Contents/Resources/de.lproj", "Selected for removal"},
        {"Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/Base.lproj", "Selected for removal"},
        {"Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/en_US.lproj", "Selected for removal"},
        {"Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/de.lproj", "Selected for removal"},
        {"Sample.app/Contents/Resources/Sample.help/Contents/Resources/de.lproj", "Selected for removal"},
    };
    // The list wins over the development region and Base, and its en_US takes both en-US.lproj and
    // en_US.lproj. The four rows left, FR, ja, en-GB and it, are not listed, and partials are off.
    EXPECT_EQ(marked(), expected);
    EXPECT_EQ(logged("Language Stripping"), QStringList{"YES  clean partials NO   de  en_US  Base "});
    // FR is the one language of the main folder that survives the list, so it is the only primary
    // one logged.
    EXPECT_EQ(logged("primary"), QStringList{"FR    Sample.app/Contents/Resources/FR.LPROJ"});
    EXPECT_TRUE(logged("keep").isEmpty());
    EXPECT_TRUE(databaseErrors.isEmpty());
}

TEST_F(LanguageCleaning, PartialsAndProtectedHelpBooks)
{
    addRows(kRows);
    // The only it.lproj lies in the help book, so protection leaves the remove list nothing to
    // mark.
    settings(true, " it ", true);
    cleanLanguages(run);
    // The main folder offers Base, FR, de and en_US. ja is not among them, and en-GB does not pass
    // for en_US, since the region counts too.
    const std::map<QString, QString> expected = {
        {"Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/ja.lproj", "Partial translation"},
        {"Sample.app/Contents/Frameworks/Kit.framework/Versions/A/Resources/en-GB.lproj", "Partial translation"},
    };
    EXPECT_EQ(marked(), expected);
    // Primary languages are logged in code order with capitals before small letters, and
    // en-US.lproj appears under the code en_US.
    EXPECT_EQ(logged("primary"), QStringList({"Base    Sample.app/Contents/Resources/Base.lproj",
                                              "FR    Sample.app/Contents/Resources/FR.LPROJ",
                                              "de    Sample.app/Contents/Resources/de.lproj",
                                              "en_US    Sample.app/Contents/Resources/en-US.lproj"}));
    // Rows of one name come in no promised order.
    QStringList kept = logged("keep");
    kept.sort();
    // Kept paths are logged from below Contents. The help book's it.lproj is here through
    // protection alone, as the main folder has no such language.
    EXPECT_EQ(kept, QStringList({"/Frameworks/Kit.framework/Versions/A/Resources/Base.lproj",
                                 "/Frameworks/Kit.framework/Versions/A/Resources/de.lproj",
                                 "/Frameworks/Kit.framework/Versions/A/Resources/en_US.lproj",
                                 "/Resources/Sample.help/Contents/Resources/de.lproj",
                                 "/Resources/Sample.help/Contents/Resources/it.lproj"}));
}

TEST_F(LanguageCleaning, UnprotectedHelpBookAndNoPartials)
{
    addRows(kRows);
    // The list is that of the previous test with protection off, so the help book's it.lproj is
    // now marked. ja and en-GB stay because partials are off.
    settings(false, " it ", false);
    cleanLanguages(run);
    const std::map<QString, QString> expected = {
        {"Sample.app/Contents/Resources/Sample.help/Contents/Resources/it.lproj", "Selected for removal"},
    };
    EXPECT_EQ(marked(), expected);
}

TEST_F(LanguageCleaning, DatabaseFailureUndoesEveryMark)
{
    addRows(kRows);
    // A trigger refuses the second mark; the first is undone with it.
    ASSERT_TRUE(database.execute("CREATE TRIGGER refuse BEFORE UPDATE ON files WHEN NEW.name = 'ja.lproj' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    settings(true, " de ");
    cleanLanguages(run);
    // RAISE(ABORT) undoes just the statement that failed, so marks made earlier would remain
    // unless the whole cleaning were rolled back as one transaction.
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(databaseErrors, QStringList{"App.cleanLanguages"});
}

TEST_F(LanguageCleaning, ScanDatabaseIsMadeWhenTheRunHasNone)
{
    run.scanData = nullptr;
    int scans = 0;
    // The rows are added inside the callback, so the table stays empty, and nothing can be marked,
    // unless the run asks for its scan.
    run.scanDatabase = [&] {
        ++scans;
        addRows(kRows);
        return &database;
    };
    // Partials alone are enough to start the cleaning, even with an empty remove list.
    settings(true, "");
    cleanLanguages(run);
    EXPECT_EQ(scans, 1);
    // The three are ja and en-GB in the framework and it in the help book, which settings() leaves
    // unprotected by default.
    EXPECT_EQ(marked().size(), 3u);
}

} // namespace
