// The reset of file modes after the scan, checked on disk with stat.
#include "tests/helper/checks/ScanTestSupport.h"

#include "helper/App.h"
#include "helper/checks/ItemMarks.h"
#include "helper/checks/PermissionReset.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/SQLiteDatabase.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <sys/stat.h>

using namespace kxtest::checks;
using kxhelper::checks::PermissionReset;

namespace {

// Scans a bundle with awkward file names, disturbs modes on disk with chmod, runs PermissionReset
// and then reads the modes back with stat. The wanted mode is the permissions text in each row, so
// several tests insert rows by hand to control page borders, counts and items behind links. Such
// rows need new ids from the processor, because pages follow the ids. The session log is compared
// as closely as the files, since it shows which rows were counted, how they were paged and which
// items were refused.
class PermissionResetTest : public kxtest::SandboxTest {
protected:
    // The names hold what a command line or an encoding could spoil: spaces, brackets, a dollar
    // sign, backquotes, both kinds of quotes, a tab, a newline, and letters inside and outside the
    // 16-bit range. keep.txt is the plain file whose mode most tests change.
    LayoutBuilder tree()
    {
        const LayoutBuilder b(sandbox().path(QStringLiteral("My App (1).app")));
        b.bundle(QString(), QStringLiteral("MyApp"));
        b.machO(QStringLiteral("Contents/Helpers/to ol$`x`"));
        b.file(QStringLiteral("Contents/Resources/it's \"quoted\";|&.txt"));
        b.file(QStringLiteral("Contents/Resources/tab\tand\nline.txt"));
        b.file(QStringLiteral("Contents/Resources/keep.txt"));
        b.file(QStringLiteral("Contents/Resources/R\u00e9sum\u00e9 \u2013 \u65e5\u672c.lproj/\U0001F600.txt"));
        return b;
    }
};

// The format %a prints the octal digits, such as 644, followed by a newline that is trimmed off. A
// failing stat is recorded, and the text returned then differs from the mode expected.
QString modeOf(const QString& path)
{
    const kxtest::ProgramResult stat = kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), path});
    EXPECT_TRUE(stat.ok()) << stat;
    return stat.outText().trimmed();
}

// The paths go to the program as separate arguments, not through a shell, so the odd names need no
// quoting here.
void chmodAll(const QString& mode, const QStringList& paths)
{
    const kxtest::ProgramResult chmod = kxtest::runProgram(QStringLiteral("chmod"), QStringList{mode} + paths);
    EXPECT_TRUE(chmod.ok()) << chmod;
}

QStringList rowPaths(halvaneProcessor& hv, const QList<Row>& rows)
{
    QStringList paths;
    for (const Row& r : rows) {
        // Rows of this type are left out in the comparison of modes as well, so the test does not
        // touch what it will not judge.
        if (r.itemType != -4)
            paths << hv.rootPath + r.path();
    }
    return paths;
}

TEST_F(PermissionResetTest, EveryItemStillToProcessGetsItsMode)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    const QString keep = "My App (1).app/Contents/Resources/keep.txt";
    // The mark sets action 7, which takes the file out of the reset; its mode must therefore
    // survive.
    kxhelper::checks::ItemMarks(*hv).itemMarkForIgnore(keep, QStringLiteral("mine"));
    const QList<Row> all = rows(*hv);
    // 700 is neither of the two wanted modes, so each item compared later must really have been
    // changed.
    chmodAll(QStringLiteral("700"), rowPaths(*hv, all));   // folders stay open to the test
    // Comes after the general change, which covers this file too and would overwrite its 600.
    chmodAll(QStringLiteral("600"), {b.path("Contents/Resources/keep.txt")});

    PermissionReset(*hv).permissionsReset2();

    int checked = 0;
    for (const Row& r : all) {
        if (r.itemType == -4 || r.path() == keep)
            continue;
        EXPECT_EQ(modeOf(hv->rootPath + r.path()), r.permissions) << r.path().toStdString();
        ++checked;
    }
    // Guards against an empty loop that would pass without comparing anything.
    EXPECT_GE(checked, 10);
    EXPECT_EQ(modeOf(b.path("Contents/Resources/keep.txt")), QStringLiteral("600"));
    const QString log = loggedLines().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("which should have the permissions 755")));
    EXPECT_TRUE(log.contains(QStringLiteral("which should have the permissions 644")));
    // All rows fit on one page here, and progress lines appear when a mode needs more than one.
    EXPECT_FALSE(log.contains(QStringLiteral("Processing")));
}

// The status read that tells a link from a file tells its mode too: an item
// that has its mode already is not handed to chmod, whose run would only read
// its status again.
TEST_F(PermissionResetTest, OnlyItemsOfAnotherModeGoToChmod)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    // The first run brings everything to its mode, so that the file changed next is the one
    // difference left for the second run.
    PermissionReset(*hv).permissionsReset2();
    chmodAll(QStringLiteral("600"), {b.path("Contents/Resources/keep.txt")});
    const QString calls = sandbox().path(QStringLiteral("chmod-calls"));
    // The script writes its arguments to a file, one line per call, and changes nothing. It has to
    // be put in place after the first reset, which needs the real tool.
    sandbox().replaceTool(QStringLiteral("/bin/chmod"),
                          QByteArray("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '") + calls.toUtf8() + "'\n");

    PermissionReset(*hv).permissionsReset2();

    QFile file(calls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the whole text proves both that chmod ran once and that it was given one path.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("644 ") + b.path("Contents/Resources/keep.txt") + '\n');
}

TEST_F(PermissionResetTest, NothingToResetLogsBothModes)
{
    auto hv = scanned(tree().root());
    // Action 7 on every row leaves nothing to process, yet each mode must still report its count
    // of 0.
    hv->data->execute(QStringLiteral("UPDATE files SET action = 7"));
    PermissionReset(*hv).permissionsReset2();
    const QString log = loggedLines().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Found No files for permissions \"755\" count: 0.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Found No files for permissions \"644\" count: 0.")));
}

TEST_F(PermissionResetTest, FailingFilesEachGetARecordAndTheRestIsReset)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    hv->run.options.fromIDE = true;
    captureErrorRecords();
    // This file lies in the same batch as the missing ones, so it shows that one failure does not
    // cost the others their reset.
    chmodAll(QStringLiteral("600"), {b.path("Contents/Resources/keep.txt")});
    // Gone since the scan: chmod cannot change them.
    QFile::remove(b.path("Contents/Resources/it's \"quoted\";|&.txt"));
    QFile::remove(b.path("Contents/Resources/tab\tand\nline.txt"));

    PermissionReset(*hv).permissionsReset2();

    EXPECT_EQ(modeOf(b.path("Contents/Resources/keep.txt")), QStringLiteral("644"));
    // One chmod call takes many paths but does not tell which failed, so after a failure the items
    // are run one by one and each missing file gets its own record.
    EXPECT_TRUE(loggedLines().join('\n').contains(
        QStringLiteral("Failed to process items in one go, switching to single file mode (slower).")));
    const QStringList records = errorRecords();
    ASSERT_EQ(records.size(), 2) << records.join('\n').toStdString();
    for (const QString& record : records) {
        EXPECT_TRUE(record.contains(QStringLiteral("\"message\":\"Failed to reset permissions 644\"")));
        EXPECT_TRUE(record.contains(QStringLiteral("troubleshooting/issuesModifyingBundle.html")));
        EXPECT_TRUE(record.contains(QStringLiteral("Code 1 message")));
    }
    // Two layers of escaping meet here. For the shell, the name's quote gets one backslash, \". In
    // the JSON record that backslash is doubled and the quote gets its own, which gives \\\".
    EXPECT_TRUE(records.join('\n').contains(QStringLiteral("it\\\\'s\\\\ \\\\\\\"quoted\\\\\\\"\\\\;\\\\|\\\\&.txt")));
}

TEST_F(PermissionResetTest, PagesOfAThousandRowsAndRowsWithoutName)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    const QString folder = QStringLiteral("My App (1).app/Contents/Resources/many/");
    QStringList made;
    // One more than a page of 1000. With the tree's own rows the total lies between 1000 and 2000,
    // hence the two progress lines expected below.
    for (int i = 0; i < 1001; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        b.file(QStringLiteral("Contents/Resources/many/") + name);
        made << b.path(QStringLiteral("Contents/Resources/many/") + name);
        // The scan is over, so the new files need rows made by hand. A new id from the processor
        // places each after the scanned rows.
        hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, "
                                         "action, permissions) VALUES (?, ?, ?, 0, 0, 0, 0, '644')"),
                          {hv->newItemID(), folder, name});
    }
    // A row without a name is read and passed over; it must not hold the pages up.
    hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, action, "
                                     "permissions) VALUES (?, ?, '', 0, 0, 0, 0, '644')"),
                      {hv->newItemID(), folder});
    // Done when all the files exist, so that each starts from a mode the reset has to change.
    chmodAll(QStringLiteral("600"), made);

    PermissionReset(*hv).permissionsReset2();

    // The first file, the thousandth and the one after it lie around the page border, where a
    // skipped or repeated row would show.
    for (const QString& path : {made.first(), made.at(999), made.last()})
        EXPECT_EQ(modeOf(path), QStringLiteral("644")) << path.toStdString();
    QStringList processing;
    for (const QString& line : loggedLines()) {
        if (line.contains(QStringLiteral("Processing ")))
            processing << line.mid(line.indexOf(QStringLiteral("Processing ")));
    }
    ASSERT_EQ(processing.size(), 2) << processing.join('\n').toStdString();
    // Counts are grouped as the user's format groups them.
    const QString thousand = QStringLiteral("1") + QLocale::system().groupSeparator() + QStringLiteral("000");
    // The placeholder %1 occurs twice and one argument fills both, since a full first page runs
    // from 0 to its own size.
    EXPECT_TRUE(processing.at(0).startsWith(QStringLiteral("Processing %1 entries from 0 to %1").arg(thousand))) << processing.at(0).toStdString();
    EXPECT_TRUE(processing.at(1).contains(QStringLiteral(" entries from %1 to ").arg(thousand))) << processing.at(1).toStdString();
}

// Each mode's rows are counted apart and paged apart, in the order of their
// ids, whatever the other mode's rows between them and however many pages
// they take; a row without a name counts in its own mode.
TEST_F(PermissionResetTest, BothModesAreCountedAndPagedApart)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    // Starts from the tree's own rows, because the reset counts those together with the rows added
    // below. Rows at action 7 or above are not counted.
    qint64 expected[2] = {0, 0}; // 755, 644
    for (const Row& r : rows(*hv)) {
        if (r.action < 7)
            ++expected[r.permissions == QStringLiteral("755") ? 0 : 1];
    }
    const QString folder = QStringLiteral("My App (1).app/Contents/Resources/many/");
    QStringList made[2];
    for (int i = 0; i < 2300; ++i) {
        // The modes take turns: both take more than a page, each page
        // across the other's rows.
        const int mode = i % 2;
        const QString name = QStringLiteral("f%1").arg(i);
        b.file(QStringLiteral("Contents/Resources/many/") + name);
        made[mode] << b.path(QStringLiteral("Contents/Resources/many/") + name);
        hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, "
                                         "action, permissions) VALUES (?, ?, ?, 0, 0, 0, 0, ?)"),
                          {hv->newItemID(), folder, name, mode == 0 ? QStringLiteral("755") : QStringLiteral("644")});
        ++expected[mode];
        // Put in the middle of the run of 644 rows, where counting or paging that skipped nameless
        // rows would shift each later border by one.
        if (i == 1500) {
            hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, "
                                             "action, permissions) VALUES (?, ?, '', 0, 0, 0, 0, '644')"),
                              {hv->newItemID(), folder});
            ++expected[1];
        }
    }
    // Rows without a name take their places in the pages: the 644s' last
    // files come in a page after the first pages read together.
    ASSERT_TRUE(hv->data->begin());
    for (int i = 0; i < 7000; ++i) {
        hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, "
                                         "action, permissions) VALUES (?, ?, '', 0, 0, 0, 0, '644')"),
                          {hv->newItemID(), folder});
    }
    ASSERT_TRUE(hv->data->commit());
    expected[1] += 7000;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("last%1").arg(i);
        b.file(QStringLiteral("Contents/Resources/many/") + name);
        made[1] << b.path(QStringLiteral("Contents/Resources/many/") + name);
        hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, "
                                         "action, permissions) VALUES (?, ?, ?, 0, 0, 0, 0, '644')"),
                          {hv->newItemID(), folder, name});
        ++expected[1];
    }
    // Keeps the test to the point: if the page size or the number of pages read together grew
    // beyond these rows, the last files would no longer need a further read, and the test would
    // pass without covering it.
    ASSERT_GT(expected[1], PermissionReset::kPagesReadAtOnce * PermissionReset::kPageSize);
    chmodAll(QStringLiteral("600"), made[0] + made[1]);

    PermissionReset(*hv).permissionsReset2();

    for (int mode = 0; mode < 2; ++mode) {
        for (const QString& path : made[mode]) {
            // Calls stat directly instead of starting a program for each of more than two thousand
            // files.
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
            // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
            // The test stops at the first wrong mode rather than repeating the failure for every
            // file.
            ASSERT_EQ(info.st_mode & 07777, mode == 0 ? 0755u : 0644u) << path.toStdString();
        }
    }
    // The system locale may be set to leave group separators out, so that option is cleared to get
    // the grouped form that the log uses.
    const auto grouped = [](qint64 number) {
        QLocale locale = QLocale::system();
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return locale.toString(number);
    };
    // Collected in the order of the log, with whatever stands before the message cut off.
    QStringList said;
    for (const QString& line : loggedLines()) {
        for (const QString& start : {QStringLiteral("Found "), QStringLiteral("Processing ")}) {
            if (line.contains(start))
                said << line.mid(line.indexOf(start));
        }
    }
    QStringList wanted;
    for (int mode = 0; mode < 2; ++mode) {
        wanted << QStringLiteral("Found %1 items which should have the permissions %2")
                      .arg(grouped(expected[mode]), mode == 0 ? QStringLiteral("755") : QStringLiteral("644"));
        // A mode that fits on one page gets no progress line. With 2500 rows the lines would read
        // 0 to 1000, 1000 to 2000, and then 500 entries from 2000 to 2500.
        for (qint64 from = 0; expected[mode] > 1000 && from < expected[mode]; from += 1000) {
            const qint64 size = std::min<qint64>(1000, expected[mode] - from);
            wanted << QStringLiteral("Processing %1 entries from %2 to %3")
                          .arg(grouped(size), grouped(from), grouped(from + size));
        }
    }
    // Comparing whole lists also fixes the order: the 755 count and its pages come before the 644
    // count and its pages.
    EXPECT_EQ(said, wanted);
}

// A table the counts cannot be read from: both modes say so, and nothing is reset.
TEST_F(PermissionResetTest, ModesThatCannotBeCountedAreEachReported)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    chmodAll(QStringLiteral("600"), {b.path("Contents/Resources/keep.txt")});
    // After the rename, a query that names the permissions column fails although the table and its
    // rows are still there.
    ASSERT_TRUE(hv->data->execute(QStringLiteral("ALTER TABLE files RENAME COLUMN permissions TO mode")));
    // The lines of the scan are left out, so that the check for missing counts reads those of the
    // reset.
    const qsizetype before = loggedLines().size();

    testing::internal::CaptureStderr();
    PermissionReset(*hv).permissionsReset2();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());

    EXPECT_EQ(modeOf(b.path("Contents/Resources/keep.txt")), QStringLiteral("600"));
    // Two occurrences, one for each mode: the first failure must not keep the second mode from
    // being tried.
    EXPECT_EQ(err.count(QStringLiteral("Sorry an error occurred in \"halvaneProcessor.permissionsReset2\".\n\nno such "
                                       "column: permissions")),
              2)
        << err.toStdString();
    const QStringList lines = loggedLines().mid(before);
    EXPECT_TRUE(lines.filter(QStringLiteral("Found ")).isEmpty()) << lines.join('\n').toStdString();
}

// An item reached only through a link that leads out is named in the log of
// its own page, after the pages before it were reset, and is left as it is.
TEST_F(PermissionResetTest, AnItemBehindALinkLeadingOutIsNamedInItsOwnPage)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    const LayoutBuilder outside(sandbox().path(QStringLiteral("outside")));
    outside.file(QStringLiteral("secret.txt"));
    chmodAll(QStringLiteral("600"), {outside.path("secret.txt")});
    // Made after the scan, so the scan has no row for the link and the item behind it can be given
    // a row as if its folder were an ordinary one.
    b.link(QStringLiteral("Contents/Shared"), outside.root());
    const QString folder = QStringLiteral("My App (1).app/Contents/Resources/many/");
    const auto add = [&](const QString& parent, const QString& name) {
        hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, "
                                         "action, permissions) VALUES (?, ?, ?, 0, 0, 0, 0, '644')"),
                          {hv->newItemID(), parent, name});
    };
    QStringList made;
    // A thousand files on top of the tree's own 644 rows fill the first page and push the item
    // added last onto the second.
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        b.file(QStringLiteral("Contents/Resources/many/") + name);
        made << b.path(QStringLiteral("Contents/Resources/many/") + name);
        add(folder, name);
    }
    // It gets the highest id because it is inserted last, and so it ends up on the last page.
    add(QStringLiteral("My App (1).app/Contents/Shared/"), QStringLiteral("secret.txt"));
    chmodAll(QStringLiteral("600"), made);

    PermissionReset(*hv).permissionsReset2();

    EXPECT_EQ(modeOf(outside.path("secret.txt")), QStringLiteral("600"));
    EXPECT_EQ(modeOf(made.last()), QStringLiteral("644"));
    const QStringList log = loggedLines();
    qsizetype secondPage = -1;
    qsizetype named = -1;
    // secondPage takes the progress line that does not start at 0, named the first line that
    // mentions the linked folder. Comparing their positions shows that the item is reported while
    // its own page is worked on, not in advance.
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].contains(QStringLiteral("Processing ")) && !log[i].contains(QStringLiteral(" from 0 to ")))
            secondPage = i;
        if (log[i].contains(QStringLiteral("Contents/Shared")))
            named = named < 0 ? i : named;
    }
    ASSERT_GE(secondPage, 0) << log.join('\n').toStdString();
    EXPECT_GT(named, secondPage) << log.join('\n').toStdString();
    // One line for the one item: it must not be named again by a second look at the same path.
    EXPECT_EQ(log.filter(QStringLiteral("Contents/Shared")).size(), 1) << log.join('\n').toStdString();
}

// An item that has its mode already is named too when a link on its way
// leads out, each of a folder's items whatever the others' modes; beside
// them, in a folder found beneath the bundle, items of either kind are told
// nothing and only the one of another mode is reset.
TEST_F(PermissionResetTest, ItemsBehindALinkLeadingOutAreNamedWhateverTheirMode)
{
    const LayoutBuilder b = tree();
    auto hv = scanned(b.root());
    const LayoutBuilder outside(sandbox().path(QStringLiteral("outside")));
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    for (const QString& name : names)
        outside.file(name);
    // a.txt and b.txt already have the mode their rows ask for, and c.txt does not, so the test
    // can tell whether a matching mode hides the report.
    chmodAll(QStringLiteral("644"), {outside.path("a.txt"), outside.path("b.txt")});
    chmodAll(QStringLiteral("600"), {outside.path("c.txt")});
    b.link(QStringLiteral("Contents/Shared"), outside.root());
    for (const QString& name : names)
        hv->data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, itemType, status, bundleID, "
                                         "action, permissions) VALUES (?, ?, ?, 0, 0, 0, 0, '644')"),
                          {hv->newItemID(), QStringLiteral("My App (1).app/Contents/Shared/"), name});
    chmodAll(QStringLiteral("600"), {b.path("Contents/Resources/keep.txt")});

    PermissionReset(*hv).permissionsReset2();

    EXPECT_EQ(modeOf(outside.path("a.txt")), QStringLiteral("644"));
    // c.txt is the telling case outside the bundle: following the link would have turned its 600
    // into 644.
    EXPECT_EQ(modeOf(outside.path("c.txt")), QStringLiteral("600"));
    EXPECT_EQ(modeOf(b.path("Contents/Resources/keep.txt")), QStringLiteral("644"));
    const QStringList log = loggedLines();
    for (const QString& name : names)
        EXPECT_EQ(log.filter(QStringLiteral("Contents/Shared/") + name).size(), 1) << name.toStdString() << '\n'
                                                                                  << log.join('\n').toStdString();
    // keep.txt was reset in the same run, and neither it nor its neighbours with the right mode
    // may be named.
    EXPECT_TRUE(log.filter(QStringLiteral("Contents/Resources/")).isEmpty()) << log.join('\n').toStdString();
}

TEST_F(PermissionResetTest, LinksDoNotCarryTheResetOutOfTheBundle)
{
    const LayoutBuilder b = tree();
    const LayoutBuilder outside(sandbox().path(QStringLiteral("outside")));
    outside.file(QStringLiteral("secret.txt"));
    chmodAll(QStringLiteral("600"), {outside.path("secret.txt")});
    b.link(QStringLiteral("Contents/Resources/secret"), outside.path("secret.txt"));
    // Links among the files of one page: each is left out, the files
    // around it still get their mode.
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        const QString secret = QStringLiteral("secret%1.txt").arg(i);
        outside.file(secret);
        chmodAll(QStringLiteral("600"), {outside.path(secret)});
        // Link and file alternate among the rows, so leaving a link out must not shift or drop the
        // files beside it.
        b.link(QStringLiteral("Contents/Resources/link%1").arg(i), outside.path(secret));
        b.file(QStringLiteral("Contents/Resources/link%1.txt").arg(i));
        files << b.path(QStringLiteral("Contents/Resources/link%1.txt").arg(i));
    }
    chmodAll(QStringLiteral("600"), files);
    // Scanned after the links were made, so unlike in the tests above the links have rows of their
    // own.
    auto hv = scanned(b.root());
    // The link's row asks for 755. chmod follows a link named on its command line, so passing this
    // one on would open the file outside.
    ASSERT_EQ(row(*hv, "My App (1).app/Contents/Resources/secret").permissions, QStringLiteral("755"));

    PermissionReset(*hv).permissionsReset2();

    EXPECT_EQ(modeOf(outside.path("secret.txt")), QStringLiteral("600"));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(modeOf(outside.path(QStringLiteral("secret%1.txt").arg(i))), QStringLiteral("600")) << i;
        EXPECT_EQ(modeOf(files.at(i)), QStringLiteral("644")) << i;
    }
}

// The older form shows its command line only when it failed and the
// options ask for the commands: the whole list of paths, each escaped as a
// command shell reads it, the bundle's folder left out (the log
// doubles each backslash).
TEST_F(PermissionResetTest, TheOlderFormShowsItsFailedCommandWithEscapedPathsOnlyWhenAsked)
{
    // The command is shown when both conditions hold; each of the other two rows takes one of them
    // away.
    const struct {
        bool listCommands;
        bool fails;
        bool shown;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "list " << c.listCommands << " fails " << c.fails);
        // Building the tree again in each round puts back the file that an earlier round removed.
        const LayoutBuilder b = tree();
        auto hv = scanned(b.root());
        hv->run.options.listCodeSigning = c.listCommands;
        if (c.fails)
            QFile::remove(b.path("Contents/Resources/it's \"quoted\";|&.txt"));
        // The log goes on growing across the rounds, so each one reads from its own start.
        const qsizetype before = loggedLines().size();

        PermissionReset(*hv).permissionsReset();

        const QStringList lines = loggedLines().mid(before);
        QStringList commands;
        for (const QString& line : lines) {
            // The removed file belongs to mode 644, so it is that mode's command that fails.
            const qsizetype at = line.indexOf(QStringLiteral("/bin/chmod 644 "));
            if (at >= 0)
                commands << line.mid(at);
        }
        if (!c.shown) {
            EXPECT_TRUE(commands.isEmpty()) << commands.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(commands.size(), 1) << lines.join('\n').toStdString();
        const QString& command = commands.first();
        // Leaving out the folder that holds the bundle keeps the paths relative to the place where
        // the command would be run.
        EXPECT_FALSE(command.contains(hv->rootPath)) << command.toStdString();
        // The shell form puts one backslash before each special character and the log makes it
        // two. Unlike in a JSON record, the quote gets none of its own, so \" reads \\" here.
        const qsizetype quoted = command.indexOf(QStringLiteral("it\\\\'s\\\\ \\\\\"quoted\\\\\"\\\\;\\\\|\\\\&.txt"));
        const qsizetype kept = command.indexOf(QStringLiteral("My\\\\ App\\\\ \\\\(1\\\\).app/Contents/Resources/keep.txt"));
        EXPECT_GE(quoted, 0) << command.toStdString();
        // keep.txt did not fail, but the command is shown with its whole list of paths, so it has
        // to appear too.
        EXPECT_GE(kept, 0) << command.toStdString();
    }
}

} // namespace
