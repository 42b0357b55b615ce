// Whether a finished archive opens on the application's minimum system: real
// images of every compression read by the stand-in hdiutil and the real grep,
// descriptions no writer here makes through a scripted hdiutil, and the
// installer check on the systems and channels it applies to.

#include "tests/app/progress/jobs/PackingFixture.h"

#include "platform/tools/archive/DiskImageFile.h"

namespace kxtest {
namespace {

using kx::archive::DiskImageFormat;

// The tests call the compatibility check straight on an employee, without queueing a job, so no
// packing tool has to run before an image can be judged.
class PackingCompatibilityTest : public PackingTest {
public:
    // A small real image of the format.
    QString image(DiskImageFormat format)
    {
        // Each format gets its own file name, so images of several formats lie side by side and a
        // test can keep their paths.
        const QString path = sandbox().path("Images/" + kx::archive::diskImageFormatName(format) + ".dmg");
        QDir().mkpath(QFileInfo(path).path());
        // A long run of one letter compresses well. The property list test relies on that, as it
        // wants the compressed size above 0 and below the total.
        const QString readMe = write(sandbox().path("Read Me.txt"), QByteArray(100000, 'k'));
        const auto written = kx::archive::writeDiskImageFile({{"Read Me.txt", readMe, {}}}, "Sample", format, path);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failure the path still goes back to the caller.
        EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().toStdString());
        return path;
    }
    // Checks the image as the completion does for a record of class T.
    template <typename T>
    void check(const QString& imagePath)
    {
        // The record is made under a fixed name and then pointed at the given image, since the
        // check hands the path in item->file to hdiutil.
        auto item = record<T>(kxdProgressItem::dmg, "Sample.dmg");
        item->file = kx::FileItem(imagePath);
        auto employee = jobs().makePackingEmployee();
        employee->item = item;
        employee->checkDMGCompatibility();
        warnings = item->warnings();
    }
    // What the last check() left on its record. Each call makes a new record and overwrites the
    // list, so warnings don't add up.
    QStringList warnings;
};

// One format and one minimum system, with the log line and the warning expected from both record
// classes.
struct ImageCase {
    DiskImageFormat format;
    QString minimum;                 // "" for none
    QString line;                    // the log line
    QString warning;                 // "" for none; the advice follows it
};

TEST_F(PackingCompatibilityTest, RealImages)
{
    // The system in the line belongs to the compression, not to the application, so the same line
    // is expected whatever minimum the application states.
    const QString zlib = "DMG format: UDIF read-only compressed (zlib). Compatible with macOS 10.2 or newer";
    const QString bzip2 = "DMG format: UDIF read-only compressed (bzip2). Compatible with macOS 10.4 or newer";
    const QString lzma = "DMG format: UDIF read-only compressed (lzma). Compatible with macOS 10.15 or newer";
    // An uncompressed image gets no sentence about systems. The line ends in the blank after which
    // that sentence would stand.
    const QString stored = "DMG format: UDIF read-only. ";
    // Versions have to be compared part by part. As text, "10.9.5" sorts after "10.15" and the
    // lzma warning would be lost, and "10.10" sorts before "10.2" and zlib would warn for nothing.
    // A minimum equal to the needed system passes (lzma with 10.15), and an empty one doesn't
    // warn.
    const QList<ImageCase> cases = {
        {DiskImageFormat::UDZO, "", zlib, ""},
        {DiskImageFormat::UDZO, "10.9.5", zlib, ""},
        {DiskImageFormat::UDZO, "10.10", zlib, ""},
        {DiskImageFormat::UDZO, "10.13", zlib, ""},
        {DiskImageFormat::UDBZ, "", bzip2, ""},
        {DiskImageFormat::UDBZ, "10.9.5", bzip2, ""},
        {DiskImageFormat::UDBZ, "10.13", bzip2, ""},
        {DiskImageFormat::ULMO, "", lzma, ""},
        {DiskImageFormat::ULMO, "10.9.5", lzma, "DMG is not compatible with Mac OS 10.9.5"},
        {DiskImageFormat::ULMO, "10.10", lzma, "DMG is not compatible with Mac OS 10.10"},
        {DiskImageFormat::ULMO, "10.13", lzma, "DMG is not compatible with Mac OS 10.13"},
        {DiskImageFormat::ULMO, "10.15", lzma, ""},
        {DiskImageFormat::UDRO, "", stored, ""},
        {DiskImageFormat::UDRO, "10.9.5", stored, ""},
        {DiskImageFormat::UDRO, "10.13", stored, ""},
    };
    // Each image is written once and shared by the rows of its format: four images for fifteen
    // rows.
    QMap<DiskImageFormat, QString> images;
    for (const ImageCase& entry : cases) {
        const QString name = kx::archive::diskImageFormatName(entry.format) + " " + entry.minimum;
        SCOPED_TRACE(name.toStdString());
        if (!images.contains(entry.format))
            images.insert(entry.format, image(entry.format));
        setInfoValue("LSMinimumSystemVersion", entry.minimum);
        // A new log for each row. The same line is expected in several rows, so one left by an
        // earlier row could hide that this row wrote none.
        m_row->host->m_log = std::make_shared<windowLog>();
        check<kxdProgressDMGCanvas>(images.value(entry.format));
        // A warning is logged after the format line, which is then the last but one: with two
        // lines in the log, index 0. value() gives an empty string for an index out of range, so a
        // missing line fails the comparison without a crash.
        EXPECT_EQ(log().value(log().size() - (entry.warning.isEmpty() ? 1 : 2)), entry.line) << logText().toStdString();
        EXPECT_EQ(warnings, entry.warning.isEmpty() ? QStringList()
                                                    : QStringList{entry.warning + ". Please change format in DMG Canvas."});
        // The same image for the other record class: the verdict stays and the advice names the
        // other builder's settings.
        check<kxdProgressDropDMG>(images.value(entry.format));
        EXPECT_EQ(warnings, entry.warning.isEmpty()
                                ? QStringList()
                                : QStringList{entry.warning + ". Please change format in DropDMG Prefernces -> Configurations."});
    }
}

// The image's facts as a property list, for readers of the real tool's.
TEST_F(PackingCompatibilityTest, ImageInfoAsPropertyList)
{
    const QString path = image(DiskImageFormat::UDBZ);
    // "-" fills $0 of the script, so the tool and the image arrive as $1 and $2 and their paths
    // need no quoting inside it. Python parses the list, so its layout as text doesn't matter.
    const auto facts = runProgram(
        "bash", {"-c",
                 "\"$1\" imageinfo -plist \"$2\" | python3 -c 'import plistlib, sys\n"
                 "d = plistlib.loads(sys.stdin.buffer.read())\n"
                 "s = d[\"Size Information\"]\n"
                 "print(d[\"Format\"], d[\"Format Description\"], d[\"Properties\"][\"Compressed\"], s[\"Total Bytes\"] == s[\"Sector Count\"] * 512, "
                 "0 < s[\"Compressed Bytes\"] < s[\"Total Bytes\"])'",
                 "-", sandbox().toolbox() + "/usr/bin/hdiutil", path});
    ASSERT_TRUE(facts.ok()) << facts;
    EXPECT_EQ(facts.outText(), "UDBZ UDIF read-only compressed (bzip2) True True True\n");
    // The same facts as text lines.
    const auto text = runProgram(sandbox().toolbox() + "/usr/bin/hdiutil", {"imageinfo", path});
    ASSERT_TRUE(text.ok()) << text;
    EXPECT_TRUE(text.outText().startsWith("Format Description: UDIF read-only compressed (bzip2)\n")) << text;
    EXPECT_TRUE(text.outText().contains("\nFormat: UDBZ\n")) << text;
    EXPECT_TRUE(text.outText().contains("\tCompressed: true\n")) << text;
    // Not an image: the tool's failure, and the check logs without a sentence.
    const QString notImage = write(sandbox().path("plain.dmg"), "not an image");
    const auto refused = runProgram(sandbox().toolbox() + "/usr/bin/hdiutil", {"imageinfo", notImage});
    // Status 1 and a message on the error output are what the check below has to cope with.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errText(), "hdiutil: imageinfo failed - image not recognized\n");
    // A minimum is stated, yet no warning may come: without a description there is no system to
    // compare 10.9 with.
    setInfoValue("LSMinimumSystemVersion", "10.9");
    check<kxdProgressDMGCanvas>(notImage);
    // The tool's complaint reaches the log as a shell would show it.
    EXPECT_EQ(log().last(), "hdiutil: imageinfo failed - image not recognized. ");
    EXPECT_TRUE(warnings.isEmpty());
}

// Descriptions our writers never make: LZFSE, and names in other letter case.
TEST_F(PackingCompatibilityTest, ScriptedDescriptions)
{
    struct Case {
        QByteArray description;
        QString minimum;
        QString line;
        QString warning;
    };
    // The description is matched in any letter case but logged as the tool wrote it. "Lzma over
    // Bzip2" fits two compressions: lzma asks for 10.15, so 10.14.6 warns, while bzip2's 10.4
    // would let it pass. For lzfse the border lies at 10.11, between the rows with 10.13 and
    // 10.10.
    const QList<Case> cases = {
        {"UDIF read-only compressed (lzfse)", "10.13",
         "DMG format: UDIF read-only compressed (lzfse). Compatible with macOS 10.11 or newer", ""},
        {"UDIF read-only compressed (lzfse)", "10.10",
         "DMG format: UDIF read-only compressed (lzfse). Compatible with macOS 10.11 or newer",
         "DMG is not compatible with Mac OS 10.10"},
        {"UDIF READ-ONLY COMPRESSED (ZLIB)", "10.1",
         "DMG format: UDIF READ-ONLY COMPRESSED (ZLIB). Compatible with macOS 10.2 or newer",
         "DMG is not compatible with Mac OS 10.1"},
        // LZMA is looked for before the others.
        {"Lzma over Bzip2", "11", "DMG format: Lzma over Bzip2. Compatible with macOS 10.15 or newer", ""},
        {"Lzma over Bzip2", "10.14.6", "DMG format: Lzma over Bzip2. Compatible with macOS 10.15 or newer",
         "DMG is not compatible with Mac OS 10.14.6"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.description.toStdString() + " " + entry.minimum.toStdString());
        // The description is indented and not on the first line, so it has to be found by its
        // label. "Format: UDZO" stays the same in every row and must not decide. The text stands
        // in single quotes in the script, so a description can't hold an apostrophe.
        replaceTool("/usr/bin/hdiutil", "echo 'Class Name: CUDIFDiskImage'; echo '  Format Description: " + entry.description
                                            + "'; echo 'Format: UDZO'");
        setInfoValue("LSMinimumSystemVersion", entry.minimum);
        // This image is never written, as the scripted tool answers without opening it.
        check<kxdProgressDropDMG>(sandbox().path("any.dmg"));
        EXPECT_TRUE(log().contains(entry.line)) << logText().toStdString();
        EXPECT_EQ(warnings, entry.warning.isEmpty()
                                ? QStringList()
                                : QStringList{entry.warning + ". Please change format in DropDMG Prefernces -> Configurations."});
    }
    // The image's path reaches hdiutil as one argument.
    const QString tool = replaceTool("/usr/bin/hdiutil", "exit 1");
    // The arguments of earlier calls are kept in this file. Without its removal the list below
    // would begin with those of the rows above.
    QFile::remove(tool + ".args");
    check<kxdProgressDropDMG>(sandbox().path("It's \"$HOME\".dmg"));
    EXPECT_EQ(toolArguments(tool), (QStringList{"imageinfo", sandbox().path("It's \"$HOME\".dmg")}));
}

TEST_F(PackingCompatibilityTest, MinimumSystemOfTheApplication)
{
    auto employee = jobs().makePackingEmployee();
    employee->item = record(kxdProgressItem::dmg, "Sample.dmg");
    // The version is read anew at each call, so a changed property list or source file shows at
    // once on the same employee.
    const auto minimum = [&] {
        const auto version = employee->appMinOSVersionCollect();
        return QString("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
    };
    // The fixture's application asks for 10.13, and a missing part counts as 0.
    EXPECT_EQ(minimum(), "10.13.0");
    setInfoValue("LSMinimumSystemVersion", "11");
    EXPECT_EQ(minimum(), "11.0.0");
    // A part that is no number counts as 0 and the parts after it are still read.
    setInfoValue("LSMinimumSystemVersion", "10.x.7");
    EXPECT_EQ(minimum(), "10.0.7");
    setInfoValue("LSMinimumSystemVersion", "");
    EXPECT_EQ(minimum(), "0.0.0");
    // Only an application bundle is read: not a file, not a folder of another kind.
    setInfoValue("LSMinimumSystemVersion", "10.13");
    // The property list inside stays the same. The suffix alone makes the folder unreadable as an
    // application, and ".APP" below makes it one again.
    QDir().rename(m_app, sandbox().path("In/Sample.bundle"));
    employee->item->sourceFile->file = kx::FileItem(sandbox().path("In/Sample.bundle"));
    EXPECT_EQ(minimum(), "0.0.0");
    QDir().rename(sandbox().path("In/Sample.bundle"), sandbox().path("In/Sample.APP"));
    employee->item->sourceFile->file = kx::FileItem(sandbox().path("In/Sample.APP"));
    EXPECT_EQ(minimum(), "10.13.0");
    // The name alone isn't enough: a plain file called .app gives 0.0.0 too.
    employee->item->sourceFile->file = kx::FileItem(write(sandbox().path("In/Tool.app"), "a file"));
    EXPECT_EQ(minimum(), "0.0.0");
    // A record without a source file gives 0.0.0 like the others.
    employee->item->sourceFile = nullptr;
    EXPECT_EQ(minimum(), "0.0.0");
}

// The installer warning comes only for packages made on macOS 11 and later
// for distribution outside the store.
TEST_F(PackingCompatibilityTest, InstallerCheckThroughTheCompletion)
{
    // The package has to exist at "$out", since the completion moves it into place before the job
    // can end as completed.
    replaceTool("/usr/bin/productbuild", "echo package > \"$out\"");
    struct Case {
        QString system;
        // Of the two channels used here, 1 can bring the warning and 2 can't.
        quint64 channel;
        QString minimum;
        bool warns;
    };
    // Each row without a warning misses one condition: the channel, a running system below 11, or
    // a minimum below 10.12. 10.11.6 is still below it and warns. An empty minimum reads as 0.0.0
    // but counts as none.
    const QList<Case> cases = {
        {"11.0", 1, "10.11", true}, {"11.0", 2, "10.11", false}, {"10.15", 1, "10.11", false},
        {"14.5", 1, "10.12", false}, {"14.5", 1, "10.11.6", true}, {"14.5", 1, "", false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.system.toStdString() + " " + std::to_string(entry.channel) + " " + entry.minimum.toStdString());
        runningSystem(entry.system);
        setInfoValue("LSMinimumSystemVersion", entry.minimum);
        auto item = record(kxdProgressItem::pkg, "Sample.pkg");
        item->channel = entry.channel;
        // Here the job goes through the queue, so the check runs where the completion calls it.
        // The system and the minimum are set before, as both are read on the way.
        jobs().addItem(item);
        runUntilIdle();
        // A warning is no error: the job ends as completed in every row.
        EXPECT_EQ(item->currentTask(), kxdProgressItem::completed);
        const QString warning = "Installer made on this version of the macOS may not be compatible with Mac OS "
                                + entry.minimum
                                + ". Either use a different archive format or macOS 10.15 or lower to make installers.";
        EXPECT_EQ(item->warnings(), entry.warns ? QStringList{warning} : QStringList());
        // The log puts "Warning: " before the text, while the record holds it bare.
        if (entry.warns) {
            EXPECT_TRUE(log().contains("Warning: " + warning));
        }
    }
}

} // namespace
} // namespace kxtest
