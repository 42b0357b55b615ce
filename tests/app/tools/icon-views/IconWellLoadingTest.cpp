// The icon well's loading: one table of files made by python3-pil on wells of
// several types, each with its result, message, kept bytes and image size;
// the letterbox of a wide picture, an upright photo, the fitting routine,
// drops of files and pictures, and the open dialog of a double click.
#include "app/tools/icon-views/IconContainer.h"

#include "app/tools/icons/IcnsImageReader.h"

#include "tests/app/controls/wrappers/HostedFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/ui/interaction/DragItem.h"

#include <QFile>
#include <QCoreApplication>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The side a well asks for in pixels is points times multiplier: is32 is 16 x 1 = 16, ic11 is 16 x
// 2 = 32, and ic10 is 512 x 2 = 1024. The refusal messages expected below quote this product, not
// the points.
struct WellType {
    const char* identifier;
    int points;
    double multiplier;
};
constexpr WellType is32{"is32", 16, 1};
constexpr WellType ic11{"ic11", 16, 2};
constexpr WellType ic09{"ic09", 512, 1};
constexpr WellType ic10{"ic10", 512, 2};

QString wellImages(const char* name)
{
    return kxtest::fixturesDir() + QStringLiteral("/well-images/") + QLatin1String(name);
}

// Lends the picture behind a wrapper so that tests can read its pixels. The pointer is borrowed
// and ends with the image reference; an empty reference gives null, so callers assert a loaded
// image before they dereference the result. The cast is unchecked and relies on the wrapper
// holding a CoreGraphics::Image.
const CoreGraphics::Image* native(const IconContainer::ImageRef& image)
{
    return image ? static_cast<const CoreGraphics::Image*>(image->ptrValue()) : nullptr;
}

// Wells made here report into two counters of the fixture, so a test can tell a changed image from
// a file that was merely read.
class IconWellLoadingTest : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        Foundation::init();   // numbers of image properties read as at the program's start
        IcnsImageReader::registerReader();
        // Failure boxes are read back through interaction().dialogs(), so the service that shows
        // them there is installed before a test drops or opens anything.
        Tarnkit::setDialogService(std::make_shared<Tarnkit::InteractionDialogService>());
    }
    void TearDown() override
    {
        // The service is global to the program, so it is taken out before the base fixture goes
        // and does not reach the next test.
        Tarnkit::setDialogService(nullptr);
        HostedTest::TearDown();
    }

    // Builds a well that belongs to no window yet; a test that needs events passes it on to
    // addControl. Both handlers capture the fixture, so the well must not outlive it.
    std::unique_ptr<IconContainer> well(const WellType& type)
    {
        auto made = std::make_unique<IconContainer>();
        made->identifier = QLatin1String(type.identifier);
        made->imageSize = type.points;
        made->multiplier = type.multiplier;
        made->changed.attach([this](IconContainer&) { ++changes; });
        made->updatedFromFile.attach([this](IconContainer&, const kx::FileItem& file) { updatedFrom.append(file.nativePath()); });
        return made;
    }

    // Shared by all wells of one test, so a test that makes several has to reset both before it
    // compares.
    int changes = 0;
    QStringList updatedFrom;
};

TEST_F(IconWellLoadingTest, FilesOnWellsTable)
{
    // A row that fails to load gives size 0 and keepsBytes false as fillers, for neither is
    // compared then. The message is compared in both cases and is empty for a load.
    struct Row {
        const char* file;
        WellType type;
        bool loads;
        const char* message;   // with %N for the fixture folder's path of the file
        bool keepsBytes;
        int size;
    };
    // Bytes are kept where the picture already has the well's pixel size: square32.png on ic11 (16
    // x 2 = 32) keeps them, while square33.png loads, is scaled to 32 and loses them, as they no
    // longer describe the image shown. Example.APP stands apart: on a 16-pixel well it is expected
    // at 1024, without bytes.
    const Row rows[] = {
        {"square16.png", is32, true, "", true, 16},
        {"square16.png", ic11, false, "It needs to be at least 32 x 32. We got an image that is 16 x 16.", false, 0},
        {"square32.png", ic11, true, "", true, 32},
        {"square33.png", ic11, true, "", false, 32},
        {"wide.jpg", ic09, true, "", false, 512},
        {"square300.png", ic09, false, "It needs to be at least 512 x 512. We got an image that is 300 x 300.", false, 0},
        // One side of at least N passes however narrow the other: letterboxed.
        {"strip.png", ic09, true, "", false, 512},
        {"strip.png", is32, true, "", false, 16},
        // Judged by its first image (100 x 100), not by its largest.
        {"multi.tiff", ic09, false, "It needs to be at least 512 x 512. We got an image that is 100 x 100.", false, 0},
        {"multi.tiff", is32, true, "", false, 16},
        {"rotated.jpg", is32, true, "", false, 16},
        {"Example.APP", is32, true, "", false, 1024},
        {"truncated.png", ic09, false, "We couldn't get an image from the macOS, maybe this format isn't supported or the file is corrupt.", false, 0},
        {"text.png", is32, false, "Maybe this format isn't supported or the file is corrupt.", false, 0},
        {"huge.png", ic10, false, "We couldn't get an image from the macOS, maybe this format isn't supported or the file is corrupt.", false, 0},
        {"missing.png", is32, false, "The file doesn't exist %N", false, 0},
    };
    for (const Row& row : rows) {
        const QString path = wellImages(row.file);
        SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QLatin1String(row.file), QLatin1String(row.type.identifier)).toStdString());
        // A new well for each row starts without an image, so the empty image expected after a
        // failed load cannot be hidden by an earlier row.
        auto tested = well(row.type);
        // Without something put here first, a row that expects no bytes would pass even if loading
        // forgot to clear them.
        tested->imageData = kx::MemoryBlock::fromBytes("stale");
        changes = 0;
        updatedFrom.clear();
        QString error;
        const bool loaded = tested->createFromFile(kx::FileItem(path), error);
        EXPECT_EQ(loaded, row.loads);
        // Rows whose message has no %N pass through the replacement unchanged.
        EXPECT_EQ(error, QString::fromUtf8(row.message).replace(QStringLiteral("%N"), path));
        if (row.loads) {
            // The lines below dereference the image, and a failed assertion leaves the whole test,
            // later rows included.
            ASSERT_TRUE(tested->image());
            EXPECT_EQ(tested->image()->width(), std::uint64_t(row.size));
            // Height is held to the same number as width, since even a wide or narrow source ends
            // up on a square.
            EXPECT_EQ(tested->image()->height(), std::uint64_t(row.size));
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(updatedFrom, QStringList{path});
            EXPECT_EQ(tested->imageData.has_value(), row.keepsBytes);
            if (row.keepsBytes) {
                QFile bytes(path);
                ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
                // Compared with the file byte for byte: a picture decoded and encoded again would
                // not do.
                EXPECT_EQ(tested->imageData->bytes(0, tested->imageData->size()), bytes.readAll());
            }
        } else {
            // A refused file must leave no trace: no image, no change event and no report of a
            // file.
            EXPECT_FALSE(tested->image());
            EXPECT_EQ(changes, 0);
            EXPECT_TRUE(updatedFrom.isEmpty());
        }
    }
}

TEST_F(IconWellLoadingTest, NoFileAndAnUnreadableFileFail)
{
    auto tested = well(is32);
    QString error;
    // A default-constructed item names no file and gets a message of its own, apart from the one
    // for a path where nothing exists.
    EXPECT_FALSE(tested->createFromFile(kx::FileItem(), error));
    EXPECT_EQ(error, QStringLiteral("The file is invalid (nil)."));
    // Permission bits do not keep root from reading, so under root the locked file would load.
    // When the helper reports that the test ran again as another user, this run has nothing left
    // to check.
    if (kxtest::ranAgainAsNobody())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.png"));
    ASSERT_TRUE(QFile::copy(wellImages("square16.png"), path));
    // Write permission alone keeps the file in existence but unreadable, so the load gets past the
    // question whether the file exists and fails at reading.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    // The string still holds the message from the first attempt, so the comparison also shows that
    // a new failure replaces it.
    EXPECT_FALSE(tested->createFromFile(kx::FileItem(path), error));
    EXPECT_EQ(error, QStringLiteral("File permissions or macOS security prevent us from reading the file ") + path);
}

TEST_F(IconWellLoadingTest, AWidePictureIsLetterboxedAndAPhotoStandsUpright)
{
    auto wide = well(ic09);
    QString error;
    ASSERT_TRUE(wide->createFromFile(kx::FileItem(wellImages("wide.jpg")), error)) << error.toStdString();
    const QImage letterbox = native(wide->image())->image();
    // 512 x 256 of picture, centred: transparent bands of 128 rows above and below.
    EXPECT_EQ(letterbox.pixelColor(256, 60).alpha(), 0);
    // The picture fills rows 128 to 383, so 450 lies in the lower band as 60 lies in the upper
    // one.
    EXPECT_EQ(letterbox.pixelColor(256, 450).alpha(), 0);
    // Columns 100 and 400 lie on either side of the middle at 256. The colours are tested against
    // a threshold because JPEG and scaling do not return exact values.
    EXPECT_GT(letterbox.pixelColor(100, 256).red(), 200);
    EXPECT_GT(letterbox.pixelColor(400, 256).blue(), 200);
    // Rows 130 and 125 close in on the edge at 128 from both sides, with a few rows left for
    // smoothing.
    EXPECT_EQ(letterbox.pixelColor(100, 130).alpha(), 255);
    EXPECT_EQ(letterbox.pixelColor(100, 125).alpha(), 0);

    // Stored 200 x 100 red | blue, tagged to turn clockwise: upright it is red above blue.
    auto photo = well(ic09);
    // The stored 200 x 100 would be refused by a 512-pixel well. At 128 the upright 100 x 200
    // shrinks to 64 x 128 and covers columns 32 to 95, which puts column 10 in a band and column
    // 64 on the picture.
    photo->imageSize = 128;
    ASSERT_TRUE(photo->createFromFile(kx::FileItem(wellImages("rotated.jpg")), error)) << error.toStdString();
    const QImage upright = native(photo->image())->image();
    EXPECT_EQ(upright.pixelColor(10, 64).alpha(), 0) << "the upright photo is narrow: bands left and right";
    EXPECT_GT(upright.pixelColor(64, 20).red(), 200);
    EXPECT_GT(upright.pixelColor(64, 108).blue(), 200);
}

TEST_F(IconWellLoadingTest, FittingScalesIntoTheWellsPixels)
{
    QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    const kx::ns::Ref<CoreGraphics::Image> small = CoreGraphics::copyCGImageInstance(picture);
    // When the picture is not enlarged, opaqueFrom is half of what is left over: (16 - 10) / 2 = 3
    // and (32 - 10) / 2 = 11. Enlarged, the picture reaches column 0.
    struct Row {
        int size;
        double multiplier;
        bool enlarge;
        int pixels;
        int opaqueFrom;   // first opaque column on the middle row
    };
    const Row rows[] = {
        {16, 2, true, 32, 0},
        {16, 1, true, 16, 0},
        {512, 1, true, 512, 0},
        {16, 1, false, 16, 3},    // kept at 10 pixels, centred
        {16, 2, false, 32, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size * 10 + int(row.multiplier));
        const IconContainer::ImageRef fitted = IconContainer::createSizedCGImageFromCGImage(small.get(), row.size, row.multiplier, row.enlarge);
        ASSERT_TRUE(fitted);
        const QImage made = native(fitted)->image();
        EXPECT_EQ(made.size(), QSize(row.pixels, row.pixels));
        // Stays -1 if the row has no fully opaque pixel, a value that no table row expects.
        int first = -1;
        for (int x = 0; x < made.width() && first < 0; ++x)
            if (made.pixelColor(x, made.height() / 2).alpha() == 255)
                first = x;
        EXPECT_EQ(first, row.opaqueFrom);
    }

    // A pasted 10 x 10 picture fills a 512-point well without complaint.
    auto tested = well(ic09);
    tested->imageData = kx::MemoryBlock::fromBytes("old");
    // As a file, a picture this small would be refused for the 512-pixel minimum; this path has no
    // minimum and enlarges it. The old bytes must go because they belong to another picture.
    tested->createFromCGImage(small.get());
    ASSERT_TRUE(tested->image());
    EXPECT_EQ(tested->image()->width(), 512u);
    EXPECT_FALSE(tested->imageData.has_value());
}

// True from createFromFile means that the file could be read, not that the well shows it. After a
// veto the image is empty while imageData is filled, so code that finds bytes must not conclude
// that there is an image.
TEST_F(IconWellLoadingTest, AVetoedLoadStillReportsTheFileAndKeepsTheBytes)
{
    auto tested = well(is32);
    tested->preventChange.attach([](IconContainer&, const IconContainer::ImageRef&) { return true; });
    QString error;
    EXPECT_TRUE(tested->createFromFile(kx::FileItem(wellImages("square16.png")), error));
    EXPECT_FALSE(tested->image());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(updatedFrom.size(), 1);
    EXPECT_TRUE(tested->imageData.has_value());
}

// A drop of several files takes the first; a failed one shows the box.
TEST_F(IconWellLoadingTest, DropsUseTheFirstItemAndReportFailures)
{
    auto win = window(200, 200);
    // The window takes the well over; the plain pointer is good for as long as win lives.
    IconContainer* tested = win->addControl(well(is32));
    tested->setFrame(20, 20, 64, 64);
    win->Show();

    auto dropFiles = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // The mime data ends with this lambda while the item is used after it, so the test relies
        // on the item keeping what it needs.
        kx::ui::DragItem item = kx::ui::DragItem::fromMimeData(data);
        return item;
    };
    kx::ui::DragItem three = dropFiles({wellImages("square16.png"), wellImages("strip.png"), wellImages("square32.png")});
    EXPECT_TRUE(tested->acceptsDrag(three));
    static_cast<kx::ui::Control*>(tested)->Event_DragEnter(three, 0);
    // Entering with an acceptable drag lights the well up, and the drop itself has to put the
    // light out, as no leave event follows here.
    EXPECT_TRUE(tested->highlight());
    static_cast<kx::ui::Control*>(tested)->Event_DropObject(three, 0);
    EXPECT_FALSE(tested->highlight());
    EXPECT_EQ(updatedFrom, QStringList{wellImages("square16.png")});
    EXPECT_TRUE(tested->imageData.has_value()) << "the 16-pixel PNG was taken over unchanged";

    kx::ui::DragItem bad = dropFiles({wellImages("square300.png")});
    // The same well now asks for 512 x 1 pixels, which makes 300 too small.
    tested->imageSize = 512;
    static_cast<kx::ui::Control*>(tested)->Event_DropObject(bad, 0);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to use the file \"square300.png\""));
    // Compared by its beginning because the text goes on after the method's name.
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("It needs to be at least 512 x 512. We got an image that is 300 x 300.\nIconContainer.DropObject\n")));

    QMimeData pictureData;
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    pictureData.setImageData(picture);
    kx::ui::DragItem dropped = kx::ui::DragItem::fromMimeData(pictureData);
    EXPECT_TRUE(tested->acceptsDrag(dropped));
    // A dropped picture has no minimum size, unlike a dropped file: 40 x 20 is enlarged to the
    // 512-pixel well. The bytes kept from the first drop have to go with it.
    static_cast<kx::ui::Control*>(tested)->Event_DropObject(dropped, 0);
    ASSERT_TRUE(tested->image());
    EXPECT_EQ(tested->image()->width(), 512u);
    EXPECT_FALSE(tested->imageData.has_value());
}

TEST_F(IconWellLoadingTest, DoubleClickAsksForAFileOfTheWellsPixelSize)
{
    auto win = window(200, 200);
    IconContainer* tested = win->addControl(well(ic10));
    tested->setFrame(20, 20, 128, 128);
    win->Show();
    // The answer is laid down before the double click, since the question may be put while the
    // event is handled.
    interaction().choose({wellImages("square300.png")});
    static_cast<kx::ui::Canvas*>(tested)->Event_DoubleClick(5, 5);
    // The box may need several rounds of the event loop. Twenty is the limit, so a box that does
    // not come fails the assertion below and does not hang the test.
    for (int i = 0; i < 20 && interaction().dialogs().isEmpty(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const auto& question = interaction().questions().first();
    // The panel states the pixel size, 512 x 2 = 1024, so the user sees the same number as in the
    // refusal.
    EXPECT_EQ(question.openPanel.message, QStringLiteral("Select an image of at least 1024 x 1024 to use for this icon."));
    EXPECT_EQ(question.openPanel.allowedFileTypes, QStringList{QStringLiteral("public.image")});
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to use the image file \"square300.png\""));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("It needs to be at least 1024 x 1024. We got an image that is 300 x 300.\nIconContainer.DoubleClick\n")));

    interaction().cancelPanel();
    static_cast<kx::ui::Canvas*>(tested)->Event_DoubleClick(5, 5);
    QCoreApplication::processEvents();
    // The list still holds the box of the first attempt, so one is the unchanged count.
    EXPECT_EQ(interaction().dialogs().size(), 1) << "cancelled: nothing more";
}

} // namespace
