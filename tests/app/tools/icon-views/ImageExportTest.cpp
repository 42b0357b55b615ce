// The export options panel on a scripted save panel (allowed type, page,
// visible options, the record), and exports from a well read back by
// python3-pil, tiffinfo, getfattr and Qt's readers: pixels, text chunks and
// bit depth of PNG, progressive JPEG, TIFF with and without LZW and its tags,
// hidden extension and tags, a folder that cannot hold the file, and a write
// that fails.
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icon-views/ImageExport.h"
#include "app/tools/icon-views/QeltImageExportPanel.h"

#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/services/MainMenuBar.h"

#include "tests/app/controls/wrappers/HostedFixture.h"
#include "tests/support/Program.h"
#include "tests/support/SwapForLink.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CGImageDestination.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/ManualClock.h"
#include "platform/core/NumberText.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/interaction/PanelDialog.h"
#include "platform/ui/interaction/WidgetInteraction.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>

namespace {

// Ties an options panel inside a window to a save panel as its accessory view. Choosing a format
// in the one changes the allowed file type of the other, and the export tests further down build
// on the same pair.
class ExportPanelTest : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        Foundation::init();
        win = window(500, 300);
        win->Show();
        options = new QeltImageExportPanel();
        options->EmbedWithin(*win, 0, 0, QeltImageExportPanel::kWidth, QeltImageExportPanel::kHeight);
        savePanel = std::make_shared<NSSavePanel2019>();
        // The type is set before the view is attached because the options take their first format
        // from it: "jpg" here is why the tests find public.jpeg selected at the start. Attached
        // the other way round, that starting format could not be counted on.
        savePanel->allowedFileTypes({QStringLiteral("jpg")});
        savePanel->setAccessoryView(*options);
    }
    void TearDown() override
    {
        // Both lists are static and shared by all save panels, so answers left over would be given
        // to a later test.
        NSSavePanel2019::responses().clear();
        NSSavePanel2019::waitingArea().clear();
        // The save panel was handed a reference to the options view, so it lets go before the
        // window that holds the view is destroyed.
        savePanel.reset();
        win.reset();
        HostedTest::TearDown();
    }

    // Finds a format by the type identifier its row carries as tag, not by the title shown. -1
    // means that the format is not offered, which some tests expect.
    int rowOf(const QString& identifier) const
    {
        for (int i = 0; i < options->formatSelector()->RowCount(); ++i)
            if (options->formatSelector()->RowTagAt(i).toString() == identifier)
                return i;
        return -1;
    }
    // Selects a format as a user would, so that everything hanging on the selection follows. A
    // failed assertion leaves just this helper: the calling test goes on with the format it had.
    void choose(const QString& identifier)
    {
        const int row = rowOf(identifier);
        ASSERT_GE(row, 0) << identifier.toStdString();
        options->formatSelector()->setSelectedRowIndex(row);
    }

    std::shared_ptr<kx::ui::Window> win;
    QeltImageExportPanel* options = nullptr;
    std::shared_ptr<NSSavePanel2019> savePanel;
};

TEST_F(ExportPanelTest, FormatsSetTheAllowedTypePageAndOptions)
{
    // Icons and textures are left out; what the system writes is in.
    for (const char* absent : {"com.microsoft.ico", "com.apple.icns"})
        EXPECT_LT(rowOf(QLatin1String(absent)), 0) << absent;
    for (const char* present : {"public.png", "public.jpeg", "public.tiff", "com.microsoft.bmp"})
        EXPECT_GE(rowOf(QLatin1String(present)), 0) << present;

    // What has to follow from a format: the extension, the page (0 for JPEG, 1 for the others
    // here), and which of the two check boxes is visible.
    struct Row {
        const char* format;   // empty: as attached
        const char* allowed;
        int page;
        bool progressive;
        bool lzw;
    };
    // The empty row has to come first, as it checks the state before anything was chosen. JPEG
    // comes up again after two other formats to show that its page and check box return.
    const Row rows[] = {
        {"", "jpg", 0, true, false},
        {"public.tiff", "tif", 1, false, true},
        {"public.png", "png", 1, false, false},
        {"public.jpeg", "jpg", 0, true, false},
        {"com.microsoft.bmp", "bmp", 1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        if (*row.format)
            choose(QLatin1String(row.format));
        else
            EXPECT_EQ(options->selectedFormat(), QStringLiteral("public.jpeg"));
        // The list is replaced, not added to, so it holds the one extension of the current format.
        EXPECT_EQ(savePanel->allowedFileTypes(), QStringList{QLatin1String(row.allowed)});
        EXPECT_EQ(options->PagePanel1()->value(), row.page);
        EXPECT_EQ(options->progressiveJPEG()->visible(), row.progressive);
        EXPECT_EQ(options->tiffCompressionLZW()->visible(), row.lzw);
        // Label 4 belongs to the LZW check box and must come and go with it, or a caption would
        // stand there alone.
        EXPECT_EQ(options->label(4)->visible(), row.lzw);
    }
    // Asking for a label the panel does not have gives null, so callers cannot take each number
    // for granted.
    EXPECT_EQ(options->label(3), nullptr);
    EXPECT_EQ(options->label(2)->text(), QStringLiteral("Bit depth"));

    choose(QStringLiteral("public.tiff"));
    screenshot(options->widget(), QStringLiteral("export-options-tiff"));
    choose(QStringLiteral("public.jpeg"));
    screenshot(options->widget(), QStringLiteral("export-options-jpeg"));
}

TEST_F(ExportPanelTest, RecordReadsTheControlsInItsKeyOrder)
{
    kx::JSONItem fresh = options->exportOptions();
    // The compact form makes the record one string, which fixes the order of the keys as well as
    // their values.
    fresh.setCompact(true);
    // Quality is shown as a percentage and recorded as a fraction: the slider's 80 becomes 0.8.
    // The bit depth is recorded as the number itself, not as a row.
    EXPECT_EQ(fresh.toString(),
              QStringLiteral(R"({"format":"public.jpeg","lossyCompression":0.8,"bitdepth":8,"progressJPEG":false,"tiFFLZWCompression":false})"));

    // Field and slider follow each other and stop after one exchange.
    options->qualityValue()->setText(QStringLiteral("55"));
    EXPECT_EQ(options->imageQuality()->value(), 55);
    EXPECT_DOUBLE_EQ(options->exportOptions().value(QStringLiteral("lossyCompression")).toDouble(), 0.55);
    options->imageQuality()->setValue(37);
    EXPECT_EQ(options->qualityValue()->text(), QStringLiteral("37"));
    // With the slider already at 80, "080" reads as 80 and moves nothing, so nothing is written
    // back. Were the exchange to go on, the field would turn into "80" under the user's hands.
    options->imageQuality()->setValue(80);
    options->qualityValue()->setText(QStringLiteral("080"));
    EXPECT_EQ(options->imageQuality()->value(), 80);
    EXPECT_EQ(options->qualityValue()->text(), QStringLiteral("080"));
    // An empty field has no number to pass on, so the slider keeps 80 and the field stays empty;
    // filling it in again would get in the way of someone typing a new value.
    options->qualityValue()->setText(QString());
    EXPECT_EQ(options->imageQuality()->value(), 80) << "an emptied field is no quality";
    EXPECT_TRUE(options->qualityValue()->text().isEmpty());
    // Too large a number is cut to the end of the range, 250 to 100, and not refused. Numbers
    // below 0 are treated differently, as the quality test further down shows.
    options->qualityValue()->setText(QStringLiteral("250"));
    EXPECT_EQ(options->imageQuality()->value(), 100) << "the slider's range bounds the quality";

    // A hidden check box still reports its state.
    options->progressiveJPEG()->setValue(true);
    choose(QStringLiteral("public.png"));
    EXPECT_FALSE(options->progressiveJPEG()->visible());
    EXPECT_TRUE(options->exportOptions().value(QStringLiteral("progressJPEG")).toBool());

    // A record without keys takes the defaults; none changes nothing.
    options->tiffCompressionLZW()->setValue(true);
    options->exportOptions(std::optional<kx::JSONItem>());
    EXPECT_TRUE(options->tiffCompressionLZW()->value());
    // The defaults for missing keys are not the values of a fresh panel: quality falls to 60,
    // where a new panel has 80.
    options->exportOptions(kx::JSONItem::newObject());
    const QStringList formats = QeltImageExportPanel::supportedFormats();
    ASSERT_FALSE(formats.isEmpty());
    // The first supported format may be one the selector leaves out. It then has no row to select,
    // and there is nothing to compare.
    if (rowOf(formats.first()) >= 0) {
        EXPECT_EQ(options->selectedFormat(), formats.first());
    }
    EXPECT_EQ(options->imageQuality()->value(), 60);
    EXPECT_EQ(options->qualityValue()->text(), QStringLiteral("60"));
    EXPECT_EQ(options->bitDepth()->selectedRowIndex(), 0);
    EXPECT_FALSE(options->progressiveJPEG()->value());
    EXPECT_FALSE(options->tiffCompressionLZW()->value());

    // The depth of 16 selects row 1. The quality is missing from this record, as a stored record
    // may lack keys.
    options->exportOptions(kx::JSONItem::parse(QStringLiteral(R"({"format":"public.tiff","bitdepth":16,"tiFFLZWCompression":true})")));
    EXPECT_EQ(options->selectedFormat(), QStringLiteral("public.tiff"));
    EXPECT_EQ(options->bitDepth()->selectedRowIndex(), 1);
    EXPECT_TRUE(options->tiffCompressionLZW()->value());
    // Setting a format goes through the rows, so an identifier without a row keeps the selection
    // as it was.
    options->selectedFormat(QStringLiteral("public.unknown"));
    EXPECT_EQ(options->selectedFormat(), QStringLiteral("public.tiff")) << "a type no row carries changes nothing";
}

// ---- exports ----

class ImageExportTest : public ExportPanelTest {
protected:
    void SetUp() override
    {
        ExportPanelTest::SetUp();
        // Export failures are shown as boxes, and the tests count them through
        // interaction().dialogs().
        Tarnkit::setDialogService(std::make_shared<Tarnkit::InteractionDialogService>());
        // Blue in the upper half and red in the lower, so a picture written upside down or with
        // swapped channels would be noticed when it is read back.
        QImage picture(64, 64, QImage::Format_ARGB32);
        picture.fill(QColor(200, 30, 30, 255));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixelColor(x, y, QColor(30, 30, 200, 255));
        image = CoreGraphics::copyCGImageInstance(picture);
    }
    void TearDown() override
    {
        // The write fault is static. Clearing it here covers a test that stopped at an assertion
        // before it could do so itself.
        CoreGraphics::ImageDestination::setWriteFaultForTesting({});
        Tarnkit::setDialogService(nullptr);
        ExportPanelTest::TearDown();
    }

    // Calls the completion directly, as if the user had confirmed this path, without showing a
    // panel. Format, quality and depth come from the options view attached to savePanel. The path
    // is returned whether or not a file was written, so callers have to check for it.
    QString exportTo(const QString& name, bool hideExtension = false, const QStringList& tags = {})
    {
        const QString path = m_sandbox.path(name);
        savePanel->setExtensionHidden(hideExtension);
        savePanel->tagNames(tags);
        ImageExport::exportPanelCompleted(kx::FileItem(path), *savePanel, image.get(), QStringLiteral("IconContainer.exportPanelCompleted"));
        return path;
    }
    // Runs an outside program and returns its output. A failing program marks the test as failed
    // but does not stop it, so the checks that follow see whatever was printed.
    static QString run(const QString& program, const QStringList& arguments)
    {
        const auto ran = kxtest::runProgram(program, arguments);
        EXPECT_TRUE(ran.ok()) << ran.errText().toStdString();
        return ran.outText();
    }
    // Opens the file with python3-pil and prints one expression about it. The path goes in as an
    // argument and not into the script, so spaces and brackets as in "icon (ic07).png" need no
    // quoting. trimmed() removes the line end that print adds.
    static QString pil(const QString& path, const char* expression)
    {
        return run(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QStringLiteral("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nprint(%1)").arg(QLatin1String(expression)), path})
            .trimmed();
    }

    kx::ns::Ref<CoreGraphics::Image> image;
};

TEST_F(ImageExportTest, PropertiesFollowTheRecord)
{
    // Checks the properties without writing a file. tiffKeys is compared in order, and jfif tells
    // whether there is a {JFIF} dictionary at all.
    struct Row {
        const char* record;
        QStringList tiffKeys;
        bool jfif;
    };
    // An option counts only together with its own format: in the last row PNG has both flags set
    // and gets neither Compression nor {JFIF}. JPEG with progressJPEG false has no {JFIF}
    // dictionary either.
    const Row rows[] = {
        {R"({"format":"public.png","lossyCompression":0.8})", {"Software", "HostComputer"}, false},
        {R"({"format":"public.jpeg","progressJPEG":true})", {"Software", "HostComputer"}, true},
        {R"({"format":"public.jpeg","progressJPEG":false})", {"Software", "HostComputer"}, false},
        {R"({"format":"public.tiff","tiFFLZWCompression":true})", {"Compression", "Software", "HostComputer"}, false},
        {R"({"format":"public.png","tiFFLZWCompression":true,"progressJPEG":true})", {"Software", "HostComputer"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record);
        const auto properties = ImageExport::imageProperties(kx::JSONItem::parse(QLatin1String(row.record)));
        // The quality entry comes first for all of these formats, also for those that do not
        // compress with loss and for records that do not name a quality.
        EXPECT_EQ(properties->keys().first(), QStringLiteral("kCGImageDestinationLossyCompressionQuality"));
        const auto tiff = kx::ns::refCast<kx::ns::Dictionary>(properties->objectForKey(QStringLiteral("{TIFF}")));
        // {TIFF} is expected for PNG and JPEG too, because it carries the Software and
        // HostComputer entries.
        ASSERT_TRUE(tiff);
        EXPECT_EQ(tiff->keys(), row.tiffKeys);
        EXPECT_EQ(bool(properties->objectForKey(QStringLiteral("{JFIF}"))), row.jfif);
    }
}

TEST_F(ImageExportTest, PngJpegAndTiffReadBack)
{
    choose(QStringLiteral("public.png"));
    const QString png = exportTo(QStringLiteral("icon (ic07).png"));
    // Row 5 lies in the blue half and row 50 in the red one. PNG is lossless, so the exact values
    // are expected, alpha included.
    EXPECT_EQ(pil(png, "im.size, im.getpixel((5, 5)), im.getpixel((5, 50))"), QStringLiteral("(64, 64) (30, 30, 200, 255) (200, 30, 30, 255)"));
    // Built from the same application information the export uses, so the test does not depend on
    // a particular version.
    const QString software = Tarnkit::infoLocalizedAppName() + QLatin1Char(' ') + Tarnkit::infoVersionString();
    EXPECT_EQ(pil(png, "im.info.get('Software')"), software);
    EXPECT_EQ(pil(png, "im.info.get('HostComputer')"), Tarnkit::infoOSVersion());

    options->bitDepth()->setSelectedRowIndex(1);
    const QString deep = exportTo(QStringLiteral("deep.png"));
    QFile header(deep);
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    // A PNG starts with 8 bytes of signature, then 4 of length, 4 of chunk type, 4 of width and 4
    // of height: 24 bytes, so the depth is the byte at index 24.
    EXPECT_EQ(int(header.read(25).at(24)), 16) << "the IHDR's bit depth";
    // Back to the first row, or the files written below would not have the ordinary depth.
    options->bitDepth()->setSelectedRowIndex(0);

    choose(QStringLiteral("public.jpeg"));
    options->progressiveJPEG()->setValue(true);
    const QString progressive = exportTo(QStringLiteral("progressive.jpg"));
    // python3-pil leaves the key out for a baseline file, so the expression supplies 0 in its
    // place.
    EXPECT_EQ(pil(progressive, "im.info.get('progressive', 0)"), QStringLiteral("1"));
    options->progressiveJPEG()->setValue(false);
    const QString baseline = exportTo(QStringLiteral("baseline.jpg"));
    EXPECT_EQ(pil(baseline, "im.info.get('progressive', 0)"), QStringLiteral("0"));

    choose(QStringLiteral("public.tiff"));
    // Written before the LZW box is ticked, so the two files differ in that one option.
    const QString plain = exportTo(QStringLiteral("plain.tif"));
    options->tiffCompressionLZW()->setValue(true);
    const QString lzw = exportTo(QStringLiteral("lzw.tif"));
    const QString plainInfo = run(QStringLiteral("tiffinfo"), {plain});
    const QString lzwInfo = run(QStringLiteral("tiffinfo"), {lzw});
    EXPECT_TRUE(plainInfo.contains(QStringLiteral("Compression Scheme: None"))) << plainInfo.toStdString();
    EXPECT_TRUE(lzwInfo.contains(QStringLiteral("Compression Scheme: LZW"))) << lzwInfo.toStdString();
    EXPECT_TRUE(lzwInfo.contains(QStringLiteral("Software: ") + software)) << lzwInfo.toStdString();
    EXPECT_TRUE(lzwInfo.contains(QStringLiteral("HostComputer: ") + Tarnkit::infoOSVersion())) << lzwInfo.toStdString();
    EXPECT_EQ(pil(lzw, "im.size, im.getpixel((5, 5))"), QStringLiteral("(64, 64) (30, 30, 200, 255)"));

    // The LZW box is still ticked, so the two deeper files are written with compression as well.
    options->bitDepth()->setSelectedRowIndex(1);
    const QString sixteen = exportTo(QStringLiteral("sixteen.tif"));
    EXPECT_TRUE(run(QStringLiteral("tiffinfo"), {sixteen}).contains(QStringLiteral("Bits/Sample: 16")));
    // The third row stands for 32-bit floating point. The width alone would also fit whole
    // numbers, hence the second check for the sample format.
    options->bitDepth()->setSelectedRowIndex(2);
    const QString floats = exportTo(QStringLiteral("float.tif"));
    const QString floatInfo = run(QStringLiteral("tiffinfo"), {floats});
    EXPECT_TRUE(floatInfo.contains(QStringLiteral("Bits/Sample: 32"))) << floatInfo.toStdString();
    EXPECT_TRUE(floatInfo.contains(QStringLiteral("IEEE floating point"))) << floatInfo.toStdString();
    // An export that fails shows a box, so an empty list covers all the files written above.
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(ImageExportTest, HiddenExtensionAndTagsLandOnTheFile)
{
    choose(QStringLiteral("public.png"));
    // The flag and the tags are set on the save panel and have to be carried over to the file once
    // it is written.
    const QString tagged = exportTo(QStringLiteral("tagged.png"), true, {QStringLiteral("Red"), QStringLiteral("Work")});
    EXPECT_TRUE(kx::FileItem(tagged).extensionHidden());
    // The tags are read straight from the extended attribute, so the check does not lean on the
    // code that wrote them.
    const QString attribute = run(QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"),
                                                              QStringLiteral("user.com.apple.metadata:_kMDItemUserTags"), tagged});
    EXPECT_LT(attribute.indexOf(QStringLiteral("Red")), attribute.indexOf(QStringLiteral("Work")));
    // A missing "Red" would give index -1, which also lies before "Work" and would satisfy the
    // line above.
    EXPECT_GE(attribute.indexOf(QStringLiteral("Red")), 0);

    // A second panel carries nothing over from the first. It gets its type before the options are
    // attached, the same order as in SetUp, and the options view is now tied to this one.
    auto fresh = std::make_shared<NSSavePanel2019>();
    fresh->allowedFileTypes({QStringLiteral("png")});
    savePanel = fresh;
    savePanel->setAccessoryView(*options);
    const QString shown = exportTo(QStringLiteral("shown.png"));
    EXPECT_FALSE(kx::FileItem(shown).extensionHidden());
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

// The chosen folder swapped for a link once the image is written: the Finder
// flag goes on the image beneath the folder held since the export began, not
// on the file of that name where the link leads.
TEST_F(ImageExportTest, TheFinderFlagIsNotSetThroughALinkPutAtTheFolder)
{
    kxtest::SwapPlaces places = kxtest::swapPlacesIn(m_sandbox.scratch(), QStringLiteral("held.png"));
    choose(QStringLiteral("public.png"));
    // The hook swaps the folder the first time the "setattr" step is reached, that is, after the
    // image was written and before its flag is set.
    kx::FileItem::setFaultHook(places.onFirst(QStringLiteral("setattr")));
    exportTo(QStringLiteral("Chosen/held.png"), true);
    // The hook is static and the checks below use FileItem themselves, so it is taken off first.
    kx::FileItem::setFaultHook({});
    // If the step was not reached, no swap took place and the checks below would prove nothing.
    ASSERT_TRUE(places.swapped);
    // aside is where the folder of the export went, and victim is where the link leads. The flag
    // must be on the first and missing on the second, whose file must still be empty.
    EXPECT_TRUE(kx::FileItem(places.aside + QStringLiteral("/held.png")).extensionHidden());
    EXPECT_FALSE(kx::FileItem(places.victim + QStringLiteral("/held.png")).extensionHidden());
    EXPECT_EQ(QFileInfo(places.victim + QStringLiteral("/held.png")).size(), 0);
}

TEST_F(ImageExportTest, UnwritableFoldersTypesAndWritesShowTheBoxAndLeaveNoFile)
{
    // A plain file stands where the path needs a folder. Nothing can be created beneath it, not
    // even by root, so this failure does not depend on permissions.
    QFile blocker(m_sandbox.path(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    choose(QStringLiteral("public.png"));
    const QString inside = m_sandbox.path(QStringLiteral("plain-file/icon.png"));
    ImageExport::exportPanelCompleted(kx::FileItem(inside), *savePanel, image.get(), QStringLiteral("IconContainer.exportPanelCompleted"));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to create the image \"icon.png\" at this location."));
    // The explanation names the folder, not the file, followed by the method passed in by the
    // caller.
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("Please check that the disk is not locked and that you can create files in this location. ")
        + m_sandbox.path(QStringLiteral("plain-file")) + QStringLiteral("\nIconContainer.exportPanelCompleted\n")));

    // A type nothing writes.
    options->exportOptions(kx::JSONItem::parse(QStringLiteral(R"({"format":"public.png"})")));
    // Returning true makes the write fail, whatever path is asked about.
    CoreGraphics::ImageDestination::setWriteFaultForTesting([](const QString&) { return true; });
    // Tags are asked for here too: after a failed write there must be no file that carries them.
    const QString failed = exportTo(QStringLiteral("failed.png"), false, {QStringLiteral("Red")});
    EXPECT_FALSE(QFile::exists(failed)) << "a failed write leaves no file";
    // Boxes add up over the test, so two means one more than before.
    EXPECT_EQ(interaction().dialogs().size(), 2);

    // No image left to write: nothing is written and nothing shown.
    CoreGraphics::ImageDestination::setWriteFaultForTesting({});
    const QString path = m_sandbox.path(QStringLiteral("none.png"));
    ImageExport::exportPanelCompleted(kx::FileItem(path), *savePanel, nullptr, QStringLiteral("IconContainer.exportPanelCompleted"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(interaction().dialogs().size(), 2);
}

// The quality field takes whole numbers only, read whole whatever the
// locale: what else is typed, an emptied field too, leaves the slider where
// it was, and a lossy export with it is refused with the reason and writes
// nothing.
TEST_F(ImageExportTest, AQualityThatIsNoWholeNumberIsRefusedWithItsReason)
{
    // typed goes into the field as it stands; reason is the beginning of the help text expected
    // for it. A string of blanks counts as empty, and a negative number has its own wording.
    struct Case {
        const char* typed;
        const char* reason;
    } cases[] = {
        {"1.5", "The quality: \"1.5\" is not a whole number."},
        {"1,5", "The quality: \"1,5\" is not a whole number."},
        {"abc", "The quality: \"abc\" is not a whole number."},
        {"5%", "The quality: \"5%\" is not a whole number."},
        {"-5", "The quality \"-5\" is below 0."},
        {"", "The quality is empty. Type 0 to 100."},
        {"  ", "The quality is empty. Type 0 to 100."},
    };
    // Keeps the default locale so that it can be put back after the loop.
    const QLocale before;
    // Numbers the files of accepted exports. With one name for all, a file from an earlier case
    // would make a later export seem to have worked.
    int written = 0;
    // German uses the comma as decimal sign and the point for grouping, the reverse of the C
    // locale. Both "1.5" and "1,5" must be refused under either, and not be read as 15.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        // The number locale is set along with Qt's default one, so neither can hide a dependence
        // on the other.
        kx::setNumberLocale(locale);
        QLocale::setDefault(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + ": " + c.typed);
            choose(QStringLiteral("public.jpeg"));
            // A valid number first gives the slider a known place and clears any earlier reason.
            // If the next text moved it, even to the end of the range, 55 would be gone.
            options->qualityValue()->setText(QStringLiteral("55"));
            options->qualityValue()->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(options->imageQuality()->value(), 55) << "the slider stays";
            // The refused text stays in the field for the user to correct.
            EXPECT_EQ(options->qualityValue()->text(), QString::fromUtf8(c.typed));
            const QString reason = options->qualityValue()->helpTag();
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << reason.toStdString();
            // The count is taken just before the export, since the boxes of earlier cases are
            // still in the list.
            const qsizetype shown = interaction().dialogs().size();
            // The same name is used each time because no case may ever create it.
            const QString refused = exportTo(QStringLiteral("refused.jpg"));
            EXPECT_FALSE(QFile::exists(refused));
            ASSERT_EQ(interaction().dialogs().size(), shown + 1);
            EXPECT_EQ(interaction().dialogs().last().message, QStringLiteral("The image \"refused.jpg\" was not exported."));
            // The box has to begin with the whole help text and not just with the part listed in
            // the table, so field and box give the same explanation.
            EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(reason));
            // A format without a quality does not read it.
            choose(QStringLiteral("public.png"));
            // The field still holds the refused text at this point, and PNG must export all the
            // same. The counter goes up here, and the JPEG further down uses the same number, as
            // in plain1.png and taken1.jpg.
            EXPECT_TRUE(QFile::exists(exportTo(QStringLiteral("plain%1.png").arg(++written))));
            EXPECT_EQ(interaction().dialogs().size(), shown + 1);
            // A whole number typed again is taken, and the reason goes.
            choose(QStringLiteral("public.jpeg"));
            options->qualityValue()->setText(QStringLiteral("70"));
            EXPECT_EQ(options->imageQuality()->value(), 70);
            // The empty help text shows that the reason is tied to the current text and does not
            // linger after a correction.
            EXPECT_TRUE(options->qualityValue()->helpTag().isEmpty());
            EXPECT_TRUE(QFile::exists(exportTo(QStringLiteral("taken%1.jpg").arg(written))));
            EXPECT_EQ(interaction().dialogs().size(), shown + 1);
        }
    }
    // Both locales are shared by the program and are put back for the tests that follow; nullopt
    // takes away the one set for numbers.
    QLocale::setDefault(before);
    kx::setNumberLocale(std::nullopt);
}

TEST_F(ImageExportTest, DestinationsTakeTheirTypesCountsAndSeveralTiffImages)
{
    const QStringList types = CoreGraphics::CGImageDestinationCopyTypeIdentifiers();
    for (const char* type : {"public.png", "public.jpeg", "public.tiff", "com.microsoft.bmp"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    // Identifiers beginning with "dyn." are made up by the system for types it does not know, so
    // they are no use as formats to offer.
    for (const QString& type : types)
        EXPECT_FALSE(type.startsWith(QLatin1String("dyn."))) << type.toStdString();
    // A type listed twice would give the selector two rows for the same format.
    EXPECT_EQ(types.count(QStringLiteral("public.tiff")), 1);
    // Creating a destination gives null for a type that cannot be written and for a count of 0, so
    // callers have to test the result before adding images.
    EXPECT_FALSE(CoreGraphics::CGImageDestinationCreateWithURL(m_sandbox.path(QStringLiteral("x.bin")), QStringLiteral("public.data"), 1));
    EXPECT_FALSE(CoreGraphics::CGImageDestinationCreateWithURL(m_sandbox.path(QStringLiteral("x.tif")), QStringLiteral("public.tiff"), 0));

    const QString path = m_sandbox.path(QStringLiteral("pages.tif"));
    // The count of 2 sets how many images the file takes. A third is dropped without an error, so
    // the number must be known beforehand.
    auto destination = CoreGraphics::CGImageDestinationCreateWithURL(path, QStringLiteral("public.tiff"), 2);
    ASSERT_TRUE(destination);
    // Finishing without a destination is answered with false, which also covers a creation that
    // failed.
    EXPECT_FALSE(CoreGraphics::CGImageDestinationFinalize(nullptr));
    // The second image has another size than the 64 x 64 one, so the two pages can be told apart
    // in the output of tiffinfo.
    QImage second(16, 8, QImage::Format_ARGB32);
    second.fill(Qt::green);
    const auto small = CoreGraphics::copyCGImageInstance(second);
    const auto properties = ImageExport::imageProperties(kx::JSONItem::parse(QStringLiteral(R"({"format":"public.tiff","tiFFLZWCompression":true})")));
    CoreGraphics::CGImageDestinationAddImage(destination.get(), image.get(), properties);
    CoreGraphics::CGImageDestinationAddImage(destination.get(), small.get(), properties);
    CoreGraphics::CGImageDestinationAddImage(destination.get(), small.get(), properties);   // beyond the count: ignored
    ASSERT_TRUE(CoreGraphics::CGImageDestinationFinalize(destination.get()));
    // Finishing ends the destination. A second call reports false, and the file from the first one
    // is what gets examined below.
    EXPECT_FALSE(CoreGraphics::CGImageDestinationFinalize(destination.get())) << "written once";
    const QString info = run(QStringLiteral("tiffinfo"), {path});
    // tiffinfo prints one such heading per page, which makes the count the number of images
    // written.
    EXPECT_EQ(info.count(QStringLiteral("=== TIFF directory")), 2) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 16 Image Length: 8"))) << info.toStdString();
    EXPECT_EQ(pil(path, "im.n_frames"), QStringLiteral("2"));
}

// The well's "Export..." item: the save panel set up as the menu asks, then a confirmed export.
TEST_F(ImageExportTest, TheWellsExportItemShowsTheSheetAndWrites)
{
    MainMenuBar::resetForTesting();
    // With the clock driven by hand, work put on a timer waits until the test moves the time on.
    // That leaves room to look at the panel before the export runs.
    kx::ManualClock clock;
    auto* well = win->addControl(std::make_unique<IconContainer>());
    well->setFrame(10, 200, 64, 64);
    well->imageSize = 512;
    well->multiplier = 2;
    well->identifier = QStringLiteral("ic10");
    // The 64-pixel picture is enlarged to 512 x 2 = 1024, the size expected from the file at the
    // end.
    well->setImage(IconContainer::createSizedCGImageFromCGImage(image.get(), 512, 2));
    auto base = kx::ui::MenuItem::create();
    static_cast<kx::ui::Control*>(well)->Event_ConstructContextualMenu(*base, 1, 1);
    // Export comes last in the menu, after the separator, and the assertion below confirms it.
    kx::ui::MenuItem* item = base->Item(base->Count() - 1);
    ASSERT_EQ(item->Text(), QStringLiteral("Export..."));
    const QString target = m_sandbox.path(QStringLiteral("icon (ic10).jpg"));
    // The answer has to be there before the menu item asks its question.
    interaction().choose({target});
    static_cast<kx::ui::Control*>(well)->Event_ContextualMenuAction(*item);
    QCoreApplication::processEvents();
    // The last question is the save panel of this export. Its suggested name is made from the
    // well's identifier and the extension of the current format.
    const auto& asked = interaction().questions().last();
    EXPECT_EQ(asked.savePanel.title, QStringLiteral("Export as an Image"));
    EXPECT_EQ(asked.savePanel.prompt, QStringLiteral("Export"));
    EXPECT_EQ(asked.savePanel.nameFieldStringValue, QStringLiteral("icon (ic10).jpg"));
    EXPECT_TRUE(asked.savePanel.canSelectHiddenExtension && asked.savePanel.showsTagField);
    // The options view is in the panel, offering the formats the system writes.
    QeltImageExportPanel* shown = nullptr;
    // The options view is looked for among the controls of the well, not of the window, because
    // the well holds it while the panel is open.
    for (kx::ui::Control* child : well->controls())
        if (auto* panel = dynamic_cast<QeltImageExportPanel*>(child))
            shown = panel;
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(asked.savePanel.accessoryView, nullptr);
    // The panel must show the very widget of that view; a second copy would take choices that the
    // export does not read.
    EXPECT_EQ(asked.savePanel.accessoryView, shown->widget());
    EXPECT_EQ(shown->selectedFormat(), QStringLiteral("public.jpeg"));
    QStringList offered;
    for (int row = 0; row < shown->formatSelector()->RowCount(); ++row)
        offered << shown->formatSelector()->RowTagAt(row).toString();
    for (const char* type : {"public.jpeg", "public.png", "public.tiff"})
        EXPECT_TRUE(offered.contains(QLatin1String(type))) << type;
    // Moving the clock on lets the delayed export run, and the event loop then carries it out.
    clock.advanceMilliseconds(5);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(target));
    QImageReader written(target);
    EXPECT_EQ(written.format(), QByteArray("jpeg"));
    // The file has the pixels of the image, 1024, and not the 512 points of the well.
    EXPECT_EQ(written.size(), QSize(1024, 1024)) << "written at its own pixel size";
    QCoreApplication::processEvents();
    // The view may be gone from the list or still be there but closed. An open one would stay
    // behind in the well after the export.
    for (kx::ui::Control* child : well->controls())
        EXPECT_TRUE(!dynamic_cast<QeltImageExportPanel*>(child) || child->isClosed()) << "the options view goes with its export";
    MainMenuBar::resetForTesting();
}

// On the widgets' own panel: the options view shows inside it, and the
// format chosen there gives the file its extension.
TEST_F(ImageExportTest, TheShownPanelHoldsTheOptionsAndTakesTheChosenFormatsExtension)
{
    MainMenuBar::resetForTesting();
    kx::ManualClock clock;
    // The scripted interaction is kept so that it can be put back, since the next line replaces it
    // for the whole program.
    const std::shared_ptr<kx::ui::Interaction> scripted = kx::ui::Interaction::current();
    kx::ui::Interaction::install(std::make_shared<kx::ui::WidgetInteraction>());
    auto* well = win->addControl(std::make_unique<IconContainer>());
    well->setFrame(10, 200, 64, 64);
    well->imageSize = 32;
    well->multiplier = 1;
    well->identifier = QStringLiteral("il32");
    // Brought to 32 pixels, which matches the well's 32 x 1.
    well->setImage(IconContainer::createSizedCGImageFromCGImage(image.get(), 32, 1));
    auto base = kx::ui::MenuItem::create();
    static_cast<kx::ui::Control*>(well)->Event_ConstructContextualMenu(*base, 1, 1);
    static_cast<kx::ui::Control*>(well)->Event_ContextualMenuAction(*base->Item(base->Count() - 1));
    QCoreApplication::processEvents();
    // The dialog is found beneath the window of the well, which shows that it opened as part of
    // that window.
    auto* dialog = win->widget()->findChild<kx::ui::PanelDialog*>();
    ASSERT_NE(dialog, nullptr);
    QeltImageExportPanel* shown = nullptr;
    for (kx::ui::Control* child : well->controls())
        if (auto* panel = dynamic_cast<QeltImageExportPanel*>(child))
            shown = panel;
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->widget());
    // Being an ancestor proves that the view sits inside the dialog and is not a window of its
    // own.
    EXPECT_TRUE(dialog->isAncestorOf(shown->widget()));
    // The dialog gets a definite size and the events a chance to run, so the layout is settled
    // when the height is measured.
    dialog->resize(760, 560);
    QCoreApplication::processEvents();
    EXPECT_GE(shown->widget()->height(), QeltImageExportPanel::kHeight);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("icon (il32).jpg"));
    // Looks for the PNG row by its tag, as the order of the formats is not fixed. -1 is caught by
    // the assertion that follows.
    const int png = [&] {
        for (int row = 0; row < shown->formatSelector()->RowCount(); ++row)
            if (shown->formatSelector()->RowTagAt(row).toString() == QLatin1String("public.png"))
                return row;
        return -1;
    }();
    ASSERT_GE(png, 0);
    shown->formatSelector()->setSelectedRowIndex(png);
    // Choosing the format changes the extension in the name field at once and leaves the rest of
    // the name: .jpg becomes .png.
    EXPECT_EQ(name->text(), QStringLiteral("icon (il32).png"));
    // Stands for pressing the confirming button. The file is written after the clock has moved on.
    dialog->accept();
    clock.advanceMilliseconds(5);
    QCoreApplication::processEvents();
    // No folder was chosen in the dialog, so the file is expected in the home folder under the
    // name shown.
    const QString target = QDir::home().filePath(QStringLiteral("icon (il32).png"));
    ASSERT_TRUE(QFile::exists(target));
    // The content is checked besides the name, since a JPEG under a .png name would pass the check
    // above.
    EXPECT_EQ(QImageReader(target).format(), QByteArray("png"));
    kx::ui::Interaction::install(scripted);
    MainMenuBar::resetForTesting();
}

} // namespace
