// The row "icnsfile": the icon file the Info.plist names, or the one the
// document adds for its channel, opened as an image whose representations
// must cover every size an application icon needs.
#include "tests/app/document/preflight/CheckFixture.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/ui/appkit/AppKitRuntime.h"

#include <QImage>
#include <QPainter>

namespace kxtest {
namespace {

// Every size an application icon needs, smallest first, one element each.
const QStringList kTenSizes = {"icp4", "ic11", "icp5", "ic12", "ic07", "ic13", "ic08", "ic14", "ic09", "ic10"};

const QString kMissingNote = "; There is an icon editor in Kestrix, which can help. @1 [checkIcon]";
const QString kAppStore512 = "error: The \uF8FF App Store requires icon sizes of 512@1x and 512@2x; Please add these "
                             "sizes before submitting. @2 [checkIcon]";

class IconCheckTest : public CheckTest {
protected:
    QString app;
    QString resources;

    void SetUp() override
    {
        CheckTest::SetUp();
        // The program's start-up: the native classes and their messages.
        kx::ui::appkit::install();
        AppKit::installImageHelpers();
        // Icon files read through the icon editor's reader, as in the program.
        IcnsImageReader::registerReader();
        app = sampleApp();
        resources = app + "/Contents/Resources";
        setSource(app);
    }

    // An icns file written by the icon editor's own writer, one element of
    // each type, drawn at the type's pixel size.
    static void writeIcns(const QString& path, const QStringList& types)
    {
        icnsObject icon;
        for (const QString& type : types) {
            auto element = std::make_shared<icnsElement>();
            element->setIdentifier(type);
            const int pixels = int(element->pointSize().width * element->multiplier());
            ASSERT_GT(pixels, 0) << type.toStdString();
            QImage picture(pixels, pixels, QImage::Format_ARGB32);
            picture.fill(QColor(40, 120, 200));
            QPainter(&picture).fillRect(0, 0, pixels / 2, pixels / 2, QColor(220, 80, 40));
            element->setImage(picture);
            icon.elements.append(element);
        }
        QDir().mkpath(QFileInfo(path).path());
        QString error;
        ASSERT_TRUE(icon.writeToICNSFile(kx::FileItem(path), error, QString())) << error.toStdString();
    }

    // The application's Info.plist as the Info.plist row leaves it, with changes.
    std::shared_ptr<Foundation::NSMutableDictionary> infoPlist(const QString& changes = "{}")
    {
        const QString path = m_sandbox.path("icon-info.plist");
        writePlist(path, "{k: v for k, v in {**__import__('plistlib').load(open('" + app
                             + "/Contents/Info.plist', 'rb')), **" + changes + "}.items() if v is not None}");
        return Foundation::NSMutableDictionary::createWithFile(kx::FileItem(path));
    }

    // An addition of the document: the file at `path` for the channels.
    void addItem(const QString& path, quint64 channels)
    {
        auto item = std::make_shared<kxdBundleItem>();
        item->setPath(path);
        item->setChannel(channels);
        document->bundleContents()->append(item);
    }

    void run(const std::shared_ptr<Foundation::NSMutableDictionary>& plist, bool appStore = true)
    {
        check([&](CheckedThread& t) {
            t.bundlePlist = plist;
            t.resourcesFolder = kx::FileItem(resources);
            t.checkForAppStoreIssues = appStore;
            t.hasError = false;   // as before every row of a run
            t.checkIcon();
        });
        EXPECT_EQ(raised, "");
    }

    // The row's own lines and those of the validation it asks for, logs too.
    QStringList iconLines() const
    {
        QStringList lines;
        for (const QString& line : posted(true))
            if (line.endsWith("[checkIcon]") || line.endsWith("[validateFolderItem]"))
                lines << line;
        return lines;
    }

    static QString title(const QString& name, bool added = false)
    {
        return "updateTitle: Application Icon \"" + name + "\"" + (added ? " (Added by Kestrix)" : "") + " [checkIcon]";
    }
};

TEST_F(IconCheckTest, TheIconFileMustBeNamedByTheInfoPlist)
{
    struct Row {
        const char* name;
        QString changes;   // nullptr plist when empty
        QString expected;
    };
    const QList<Row> rows = {
        {"no plist", {}, "error: Unable to check icon as the plist is invalid @5 [checkIcon]"},
        {"key missing", "{'CFBundleIconFile': None}",
         "error: Unable to check icon as Info.plist is missing \"CFBundleIconFile\". @4 [checkIcon]"},
        {"key blank", "{'CFBundleIconFile': ' \\t'}",
         "error: Unable to check icon as \"CFBundleIconFile\" is blank @4 [checkIcon]"},
        {"a dictionary counts as blank", "{'CFBundleIconFile': {'a': 'b'}}",
         "error: Unable to check icon as \"CFBundleIconFile\" is blank @4 [checkIcon]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        records.clear();
        run(row.changes.isEmpty() ? nullptr : infoPlist(row.changes));
        EXPECT_EQ(iconLines(), QStringList{row.expected});
    }
}

// The kit's Sample.icns holds 16, 32, 128 and 256 points at single
// resolution only; the name is taken without its extension, plus ".icns".
TEST_F(IconCheckTest, TheSampleIconLacksTheLargeAndDoubleSizes)
{
    const QString missing = "error: Missing size representations 512@1x, 16@2x, 32@2x, 128@2x, 256@2x, 512@2x";
    const QString summary = "log: Sample.icns has 4 elements: 16@1x, 32@1x, 128@1x, 256@1x [checkIcon]";
    for (const bool appStore : {true, false}) {
        SCOPED_TRACE(appStore ? "App Store" : "web");
        records.clear();
        run(infoPlist("{'CFBundleIconFile': 'Sample.png'}"), appStore);
        QStringList expected{title("Sample.icns"), missing + kMissingNote};
        if (appStore)
            expected << kAppStore512;
        expected << summary;
        EXPECT_EQ(iconLines(), expected);
    }
}

// Ten sizes written by the icon editor (icns2png lists them): nothing to
// report, the summary on the row with every pair merged.
TEST_F(IconCheckTest, ACompleteIconShowsItsSummaryOnTheRow)
{
    const QString icon = resources + "/Sample.icns";
    writeIcns(icon, kTenSizes);
    QProcess list;
    list.start("icns2png", {"-l", icon});
    ASSERT_TRUE(list.waitForFinished(30000));
    const QString listing = QString::fromUtf8(list.readAllStandardOutput());
    for (const char* type : {"ic11", "ic12", "ic07", "ic13", "ic08", "ic14", "ic09", "ic10"})
        EXPECT_TRUE(listing.contains(type)) << type << "\n" << listing.toStdString();

    run(infoPlist());
    EXPECT_EQ(iconLines(), (QStringList{title("Sample.icns"),
                                        "append: Filesize " + Tarnkit::formatBytes(quint64(QFileInfo(icon).size()))
                                            + ". Contains 10 elements 512@2x & 1x, 256@2x & 1x, 128@2x & 1x, "
                                              "32@2x & 1x, 16@2x & 1x [checkIcon]"}));
}

TEST_F(IconCheckTest, SizesAreKeyedByPointsAndScale)
{
    struct Row {
        const char* name;
        QStringList types;
        QStringList expected;   // after the title
    };
    const QList<Row> rows = {
        {"all but the 1024-pixel element", kTenSizes.mid(0, 9),
         {"error: Missing size representations 512@2x" + kMissingNote, kAppStore512,
          "log: Sample.icns has 9 elements: 512@1x, 256@2x & 1x, 128@2x & 1x, 32@2x & 1x, 16@2x & 1x [checkIcon]"}},
        // 64 points is neither required nor merged; 18 points at both scales
        // is merged; a repeated size counts twice but is listed once.
        {"64 and 18 points, a repeated 16", {"icp6", "icsb", "icsB", "icp4", "is32"},
         {"error: Missing size representations 32@1x, 128@1x, 256@1x, 512@1x, 16@2x, 32@2x, 128@2x, 256@2x, 512@2x"
              + kMissingNote,
          kAppStore512, "log: Sample.icns has 5 elements: 64@1x, 16@1x, 18@2x & 1x [checkIcon]"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeIcns(resources + "/Sample.icns", row.types);
        records.clear();
        run(infoPlist());
        EXPECT_EQ(iconLines(), QStringList{title("Sample.icns")} + row.expected);
    }
}

TEST_F(IconCheckTest, AFileThatIsNoImageIsAStopAfterTheTitle)
{
    writeFile(resources + "/Sample.icns", "not an icon\n");
    run(infoPlist());
    EXPECT_EQ(iconLines(), (QStringList{title("Sample.icns"),
                                        "error: Unable to open the icon file \"Sample.icns\". @5 [checkIcon]"}));
}

// A named icon file that is not there: the validation reports it and the
// row keeps its title.
TEST_F(IconCheckTest, AMissingIconFileIsReportedByTheValidation)
{
    run(infoPlist("{'CFBundleIconFile': 'AppIcon'}"));
    const QStringList lines = iconLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("error: Bundle requires a \"AppIcon.icns\" ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("@5 [validateFolderItem]")) << lines[0].toStdString();

    // Without a Resources folder from the structure row: the same, nothing raised.
    renew();
    check([&](CheckedThread& t) {
        t.bundlePlist = infoPlist();
        t.checkIcon();
    });
    EXPECT_EQ(raised, "");
    ASSERT_EQ(iconLines().size(), 1);
    EXPECT_TRUE(iconLines()[0].startsWith("error: Bundle requires a \"Sample.icns\" ")) << iconLines()[0].toStdString();
}

// The platform's volumes find "sample.icns" when asked for "Sample.icns": it
// is checked, its name is reported, and the summary goes to the log.
TEST_F(IconCheckTest, AnIconNamedInAnotherCaseIsCheckedAndReported)
{
    ASSERT_TRUE(QFile::rename(resources + "/Sample.icns", resources + "/sample.icns"));
    run(infoPlist(), false);
    const QStringList lines = iconLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("error: \"sample.icns\" must be named \"Sample.icns\"; ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], title("Sample.icns"));
    EXPECT_TRUE(lines[2].startsWith("error: Missing size representations ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "log: Sample.icns has 4 elements: 16@1x, 32@1x, 128@1x, 256@1x [checkIcon]");
}

// The document's addition of the same name replaces the bundle's icon for
// the channels it names; an asset catalogue may then still win.
TEST_F(IconCheckTest, AnAddedIconIsCheckedForItsChannels)
{
    const QString added = m_sandbox.path("added/Sample.icns");
    writeIcns(added, kTenSizes);
    writeFile(resources + "/Assets.car", "catalogue\n");
    const QString summary = "log: Sample.icns has 10 elements: 512@2x & 1x, 256@2x & 1x, 128@2x & 1x, 32@2x & 1x, "
                            "16@2x & 1x [checkIcon]";
    const QString mayNotDisplay = "error: Icon may not display; There appears to be an icon in the \"Assets.car\" file "
                                  "also, which will override the icon set by Kestrix. @4 [checkIcon]";
    document->setChannel(1);
    addItem(added, 3);
    renew();
    run(infoPlist("{'CFBundleIconName': 'AppIcon'}"));
    EXPECT_EQ(iconLines(), (QStringList{mayNotDisplay, title("Sample.icns", true), summary}));

    // Without the icon name the catalogue is not looked at.
    renew();
    run(infoPlist());
    EXPECT_EQ(iconLines(), (QStringList{title("Sample.icns", true),
                                        "append: Filesize " + Tarnkit::formatBytes(quint64(QFileInfo(added).size()))
                                            + ". Contains 10 elements 512@2x & 1x, 256@2x & 1x, 128@2x & 1x, 32@2x & "
                                              "1x, 16@2x & 1x [checkIcon]"}));

    // Added for the App Store only: the bundle's own icon, no catalogue caution.
    document->bundleContents()->removeObjectAtIndex(0);
    addItem(added, 2);
    renew();
    run(infoPlist("{'CFBundleIconName': 'AppIcon'}"));
    QStringList lines = iconLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], title("Sample.icns"));
    EXPECT_TRUE(lines.last().startsWith("log: Sample.icns has 4 elements")) << lines.last().toStdString();

    // An addition whose file is gone: its stored path, and the title stays.
    document->bundleContents()->removeObjectAtIndex(0);
    addItem(m_sandbox.path("gone/Sample.icns"), 3);
    renew();
    run(infoPlist());
    EXPECT_EQ(iconLines(),
              QStringList{"error: Unable to validate the icon file; " + m_sandbox.path("gone/Sample.icns") + " @4 [checkIcon]"});
}

// The rows in a run's order: the structure row finds the folders, the
// Info.plist row leaves the merged plist, and the icon row reads both.
TEST_F(IconCheckTest, TheRowsBeforeHandTheirFindingsOn)
{
    check([](CheckedThread& t) {
        t.checkForAppStoreIssues = false;
        t.checkBundleStructure();
        t.checkInfoPlist();
    });
    EXPECT_EQ(raised, "");
    ASSERT_TRUE(thread->bundlePlist);
    records.clear();
    check([](CheckedThread& t) {
        t.hasError = false;
        t.checkIcon();
    });
    EXPECT_EQ(raised, "");
    const QStringList lines = iconLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], title("Sample.icns"));
    EXPECT_TRUE(lines[1].startsWith("error: Missing size representations ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "log: Sample.icns has 4 elements: 16@1x, 32@1x, 128@1x, 256@1x [checkIcon]");
}

} // namespace
} // namespace kxtest
