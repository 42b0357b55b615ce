// Whole analyses of real trees: the sample application listed by find and the
// file stand-in, hostile names, a single executable followed by its run
// paths, and the order in which the checks are called.

#include "helper/App.h"
#include "helper/scan/halvaneScanChecks.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/ManualClock.h"
#include "tests/helper/scan/ScanTestSupport.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>

namespace kxtest {
namespace {

class RecordingChecks : public halvaneScanChecks {
public:
    explicit RecordingChecks(QStringList* calls) : m_calls(calls) {}
    void checkPotentialBundle(halvaneProcessor&, kx::SQLiteRowSet& row, const QString& name) override
    {
        m_calls->append("potential " + name + " " + row.column("id").toString());
    }
    void checkBundle(halvaneProcessor& processor, kx::SQLiteRowSet& row, const QString& name) override
    {
        m_calls->append("bundle " + name);
        // A bundle that claims a nested bundle for the root, as the checks do.
        if (name == "Widget.appex") {
            row.edit();
            row.setColumn("bundleID", 1);
            row.update();
        }
        (void)processor;
    }
    void checkFramework(halvaneProcessor&, kx::SQLiteRowSet&, const QString& name) override
    {
        m_calls->append("framework " + name);
    }
    void checkExecutables(halvaneProcessor&) override { m_calls->append("executables"); }
    void checkSymlinks(halvaneProcessor&) override { m_calls->append("symlinks"); }

private:
    QStringList* m_calls;
};

class ScanRun : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        kx::LocalizedText::setCurrentLanguage("en_US");
        App::resetInstance();
    }

    QString sampleApp(const QString& variant = {})
    {
        const QString app = sandbox().path("x/Sample.app");
        QDir().mkpath(sandbox().path("x"));
        makeSampleApp(app, variant);
        return app;
    }

    // Every item at and below `root`, links not followed, hidden ones too.
    static int itemsOnDisk(const QString& root)
    {
        int count = 1;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }
};

TEST_F(ScanRun, SampleApplicationBecomesTypedRows)
{
    const QString app = sampleApp();
    kx::ManualClock clock;
    halvaneProcessor processor;
    processor.scan(kx::FileItem(app), false);

    EXPECT_EQ(processor.rootPath, sandbox().path("x") + "/");
    EXPECT_EQ(processor.rootName, "Sample.app");
    EXPECT_EQ(processor.contentsPath, app + "/Contents");
    const QList<FileRow> rows = allRows(processor);
    EXPECT_EQ(rows.size(), itemsOnDisk(app));
    int sliceLines = 0; // each universal file of the sample has two
    for (const FileRow& row : rows)
        sliceLines += row.architectures.contains(", ") ? 2 : 0;
    EXPECT_EQ(processor.itemCount + 1, rows.size() + sliceLines);
    EXPECT_EQ(rows.first().name, "Sample.app");
    EXPECT_EQ(rows.first().itemType, 3);

    const FileRow executable = fileRow(processor, "Sample.app/Contents/MacOS/Sample");
    EXPECT_EQ(executable.itemType, -1);
    EXPECT_EQ(executable.displayType, "Mach-O Executable");
    EXPECT_EQ(executable.architectures, "x86_64, ARM64");
    EXPECT_EQ(executable.nestedDepth, "4");
    EXPECT_EQ(executable.permissions, "755");
    EXPECT_EQ(fileRow(processor, "Sample.app/Contents/Frameworks/Demo.framework").itemType, 3);
    EXPECT_EQ(fileRow(processor, "Sample.app/Contents/PlugIns/Widget.appex").itemType, 3);
    const FileRow current = fileRow(processor, "Sample.app/Contents/Frameworks/Demo.framework/Versions/Current");
    EXPECT_EQ(current.itemType, -4);
    EXPECT_EQ(attributesOf(processor, current.id).value(1), "1=A");
    EXPECT_EQ(fileRow(processor, "Sample.app/Contents/Info.plist").displayType, "Property List");
    EXPECT_EQ(fileRow(processor, "Sample.app/Contents/Resources/Sample.icns").displayType, "Apple Icon File");
    const FileRow french = fileRow(processor, "Sample.app/Contents/Resources/fr.lproj");
    EXPECT_EQ(french.displayType, "Language Pack");
    EXPECT_EQ(attributesOf(processor, french.id).value(1), "6=French");
    EXPECT_EQ(fileRow(processor, "Sample.app/Contents/Resources/Read Me \"first\".txt").permissions, "644");

    // Without checks every Resources folder stays unclaimed and is warned of.
    EXPECT_EQ(processor.recordCount("SELECT count(*) FROM scanLog WHERE code = 32 AND message = 'May cause signing issues'"),
              2);
    const QString report = processor.result(false, true);
    // The count and the duration are in the user's format.
    EXPECT_TRUE(report.startsWith(QString("32\tAnalysis of %1 items completed in 00:00:00%2\n\n")
                                      .arg(QLocale().toString(processor.itemCount + 1), QLocale().decimalPoint() + "0")))
        << report.toStdString();
}

TEST_F(ScanRun, BrokenLinkIsReported)
{
    halvaneProcessor processor;
    processor.scan(kx::FileItem(sampleApp("bad-symlink")), false);
    const FileRow link = fileRow(processor, "Sample.app/Contents/Resources/Missing Link");
    EXPECT_EQ(link.displayType, "SymLink");
    EXPECT_EQ(logOf(processor, link.id), QStringList({"64:Invalid Symlink"}));
    EXPECT_EQ(attributesOf(processor, link.id).value(1), "1=../Nowhere/missing.txt");
}

TEST_F(ScanRun, HostileNamesArriveWhole)
{
    const QString app = sampleApp();
    const QString resources = app + "/Contents/Resources/";
    const QStringList names{"a: b.txt", "line\nbreak.txt", "tab\tname", "Icon\r", "-n", "back\\slash 'q' \"d\" $HOME"};
    for (const QString& name : names) {
        QFile file(resources + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("text\n");
    }
    QDir().mkpath(resources + "folder: with\ncolon");
    halvaneProcessor processor;
    processor.scan(kx::FileItem(app), false);
    EXPECT_EQ(allRows(processor).size(), itemsOnDisk(app));
    for (const QString& name : names)
        EXPECT_EQ(fileRow(processor, "Sample.app/Contents/Resources/" + name).name, name);
    EXPECT_EQ(fileRow(processor, "Sample.app/Contents/Resources/folder: with\ncolon").itemType, 1);
    EXPECT_EQ(logOf(processor, fileRow(processor, "Sample.app/Contents/Resources/Icon\r").id),
              QStringList({"32:Use a ICNS file; don't paste icons."}));
}

TEST_F(ScanRun, SingleExecutableIsFollowedByItsRunPathFolderOnce)
{
    const QString app = sampleApp();
    halvaneProcessor processor;
    processor.scan(kx::FileItem(app + "/Contents/MacOS/Sample"), false);
    const QList<FileRow> rows = allRows(processor);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().name, "Sample");
    EXPECT_EQ(rows.first().parentPath, "");
    EXPECT_EQ(rows.first().architectures, "x86_64, ARM64");
    // Both slices name @executable_path/../Frameworks: one more listing, ids following.
    EXPECT_EQ(rows.size(), 1 + itemsOnDisk(app + "/Contents/Frameworks"));
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].name, "Frameworks");
    EXPECT_EQ(processor.rootName, "Sample");
    EXPECT_EQ(processor.rootPath, app + "/Contents/MacOS/");
    EXPECT_EQ(processor.contentsPath, kx::FileItem(app + "/Contents/MacOS/../Frameworks").nativePath() + "/Contents");
}

TEST_F(ScanRun, AdditionalItemJoinsTheDatabase)
{
    const QString app = sampleApp();
    halvaneProcessor processor;
    processor.scan(kx::FileItem(app), false);
    const int first = int(allRows(processor).size());
    processor.scan(kx::FileItem(app + "/Contents/Info.plist"), true);
    const QList<FileRow> rows = allRows(processor);
    ASSERT_EQ(rows.size(), first + 1);
    EXPECT_EQ(rows.last().id, first + 1);
    EXPECT_EQ(rows.last().name, "Info.plist");
}

TEST_F(ScanRun, ChecksRunInTheirOrder)
{
    const QString app = sampleApp();
    QDir().mkpath(app + "/Contents/Resources/Max.mxo");
    QStringList calls;
    halvaneScanChecks::setFactory([&calls](halvaneProcessor&) { return std::make_unique<RecordingChecks>(&calls); });
    halvaneProcessor processor;
    halvaneScanChecks::setFactory({});
    processor.scan(kx::FileItem(app), false);

    const qint64 maxID = fileRow(processor, "Sample.app/Contents/Resources/Max.mxo").id;
    // Latest id first; a framework by its extension; the root last.
    QStringList expected{"potential Max.mxo " + QString::number(maxID)};
    auto bundles = processor.data->select("SELECT name FROM files WHERE itemType = 3 ORDER BY id DESC");
    for (; !bundles->atEnd(); bundles->moveNext()) {
        const QString name = bundles->columnAt(0).toString();
        expected.append((name.endsWith(".framework") ? "framework " : "bundle ") + name);
    }
    expected += QStringList{"executables", "symlinks"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(expected.at(expected.size() - 3), "bundle Sample.app");
    // The bundles the checks gave to the root are noted for the file list.
    const qint64 widget = fileRow(processor, "Sample.app/Contents/PlugIns/Widget.appex").id;
    EXPECT_TRUE(attributesOf(processor, widget).contains("7=Bundle"));

    // Without strip-on-copy the executables are not checked; the links still are.
    calls.clear();
    processor.run.options.stripOnCopy = false;
    processor.setChecks(std::make_unique<RecordingChecks>(&calls));
    processor.scan(kx::FileItem(app), false);
    EXPECT_FALSE(calls.contains("executables"));
    EXPECT_EQ(calls.last(), "symlinks");
}

TEST_F(ScanRun, PropertyListsOfTheScannedBundle)
{
    const QString app = sampleApp();
    halvaneProcessor processor;
    processor.scan(kx::FileItem(app), false);

    auto info = processor.plistOpen("Sample.app/Contents/Info.plist");
    EXPECT_EQ(info->id, fileRow(processor, "Sample.app/Contents/Info.plist").id);
    EXPECT_EQ(info->error, "");
    EXPECT_EQ(info->data.lookup("CFBundleExecutable", "").toString(), "Sample");
    EXPECT_FALSE(info->hasChanges());
    info->changes.setValue("CFBundleSupportedPlatforms", "MacOSX");
    EXPECT_TRUE(info->hasChanges());
    EXPECT_FALSE(processor.plistOpen("Sample.app/Contents/Info.plist")->hasChanges());

    auto missing = processor.plistOpen("Sample.app/Contents/Nothing.plist");
    EXPECT_EQ(missing->id, -1);
    EXPECT_EQ(missing->error, "");
    EXPECT_EQ(missing->data.count(), 0);

    auto notAList = processor.plistOpen("Sample.app/Contents/PkgInfo");
    EXPECT_EQ(notAList->error, "Unable to read file (no contents)");

    ASSERT_TRUE(QFile::remove(app + "/Contents/Info.plist"));
    auto gone = processor.plistOpen("Sample.app/Contents/info.PLIST"); // found ignoring case, read as given
    EXPECT_NE(gone->id, -1);
    EXPECT_TRUE(gone->error.contains("info.PLIST")) << gone->error.toStdString();
    EXPECT_EQ(gone->data.count(), 0);
}

} // namespace
} // namespace kxtest
