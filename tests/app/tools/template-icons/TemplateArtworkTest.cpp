// The template artwork as the build stages it for the program's Resources:
// every icns file read back by Qt's own icns reader at each size written,
// the application icon and its mask alike in size and shape, the clamping
// control's two images, and the App template drawn from the staged artwork
// in a renderer on screen and off screen.
#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/artwork/TemplateArtwork.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "app/tools/icons/IcnsImageReader.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/ui/art/IcnsReader.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

// The artwork's functions are named from the global namespace: a fixture of
// this program is called TemplateArtwork too.

namespace {

QString staged(const QString& relative)
{
    return QDir(QStringLiteral(KX_TEMPLATE_ARTWORK_DIR)).filePath(relative);
}

// Every image Qt's icns reader finds in the file.
QList<QImage> imagesOf(const QString& path)
{
    QList<QImage> images;
    // Naming the format makes Qt use its icns reader rather than choose one by the file. A file
    // that cannot be read gives no images or a failed jump, so callers get a short or empty list
    // and not an error.
    QImageReader reader(path, "icns");
    const int count = reader.imageCount();
    for (int index = 0; index < count; ++index) {
        if (!reader.jumpToImage(index))
            break;
        const QImage image = reader.read();
        if (!image.isNull())
            images.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

QImage largestOf(const QString& path)
{
    QImage largest;
    for (const QImage& image : imagesOf(path))
        if (image.width() > largest.width())
            largest = image;
    return largest;
}

int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255;
    return count;
}

// The PNG data of every icns element, in file order.
QList<QByteArray> pngElementsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Reads an unsigned 32-bit number. The bytes go through quint8 first, since a negative char
    // would otherwise spread its sign over the higher bits. The caller must leave four bytes from
    // the given offset.
    const auto bigEndian = [&bytes](qsizetype at) {
        return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
            | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    };
    QList<QByteArray> pngs;
    // An icns file starts with an 8-byte header, then holds elements made of a 4-byte type, a
    // 4-byte length and the data. The condition guarantees that a whole element header can be
    // read.
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const quint32 length = bigEndian(at + 4);
        // The length counts its own 8 header bytes. A smaller one would wrap in the subtraction
        // below, and 0 would never advance the loop. A length past the end of the file ends the
        // scan with what was found so far.
        if (length < 8 || at + qsizetype(length) > bytes.size())
            break;
        const QByteArray data = bytes.mid(at + 8, length - 8);
        if (data.startsWith("\x89PNG\r\n\x1a\n"))
            pngs.append(data);
        at += length;
    }
    return pngs;
}

// The build stages the artwork as the program writes icons: PNG data shrunk
// by pngquant, which the staging tool finds beside itself (a palette image,
// colour type 3, where Qt alone writes true colour).
TEST(TemplateArtworkFiles, pngDataIsShrunkAsTheProgramShrinksIt)
{
    int seen = 0;
    for (const auto& icon : ::TemplateArtwork::icons()) {
        const QString path = staged(icon.folder + QLatin1Char('/') + icon.file);
        SCOPED_TRACE(path.toStdString());
        for (const QByteArray& png : pngElementsOf(path)) {
            // Byte 25 is read below, so a shorter element must end the test here.
            ASSERT_GT(png.size(), 25);
            // After the 8-byte signature and a 4-byte chunk length comes the first chunk's name at
            // 12. Its data starts at 16 with width and height, followed by the bit depth at 24 and
            // the colour type at 25.
            EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
            EXPECT_EQ(int(png[25]), 3);
            ++seen;
        }
    }
    // Without this, files holding no PNG element would pass unnoticed.
    EXPECT_GT(seen, 0);
}

TEST(TemplateArtworkFiles, everyFileReadsBackAtEachSizeWritten)
{
    const QSet<int> written(::TemplateArtwork::pixelSizes().begin(), ::TemplateArtwork::pixelSizes().end());
    // The contact sheet in the last test has 8 * 2 cells, one for each of these 16.
    ASSERT_EQ(::TemplateArtwork::icons().size(), 16);
    for (const auto& icon : ::TemplateArtwork::icons()) {
        const QString path = staged(icon.folder + QLatin1Char('/') + icon.file);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFile::exists(path));
        // A set, because an icns file may hold one pixel size under two element types. Comparing
        // for equality catches a missing size as well as an unexpected one.
        QSet<int> sizes;
        for (const QImage& image : imagesOf(path)) {
            EXPECT_EQ(image.width(), image.height());
            EXPECT_GT(opaquePixels(image), 0) << image.width();
            sizes.insert(image.width());
        }
        EXPECT_EQ(sizes, written);
    }
}

TEST(TemplateArtworkFiles, theMaskIsTheApplicationIconsShapeOpaque)
{
    const QString icon = staged(QStringLiteral("macOSBS/applicationIcon.icns"));
    const QString mask = staged(QStringLiteral("macOSBS/applicationTemplateIcon.icns"));
    const QList<QImage> icons = imagesOf(icon);
    const QList<QImage> masks = imagesOf(mask);
    // Images are compared by position, so both files must list the same sizes in the same order.
    ASSERT_EQ(icons.size(), masks.size());
    for (qsizetype i = 0; i < icons.size(); ++i) {
        const QImage& withShadow = icons[i];
        const QImage& shape = masks[i];
        ASSERT_EQ(withShadow.size(), shape.size());
        const int n = shape.width();
        if (n < 64)
            continue;   // too few pixels for edge tests; the sizes are checked above
        SCOPED_TRACE(n);
        const QRectF body = ::TemplateArtwork::applicationShape(n);
        // Inside the shape (clear of the rounded corners): both opaque.
        const double margin = body.width() * 0.25;
        // Besides the centre, the points sit 2 pixels inside the top, bottom, left and right
        // edges, a quarter of the width along from a corner, where the rounding no longer cuts in.
        for (const QPointF at : {body.center(), body.topLeft() + QPointF(margin, 2), body.bottomRight() - QPointF(margin, 2),
                                 body.topLeft() + QPointF(2, margin), body.bottomRight() - QPointF(2, margin)}) {
            EXPECT_EQ(qAlpha(shape.pixel(at.toPoint())), 255) << at.x() << "," << at.y();
            EXPECT_EQ(qAlpha(withShadow.pixel(at.toPoint())), 255) << at.x() << "," << at.y();
        }
        // Beyond the shape: the mask is clear, the shadow shows below the icon only.
        const QPoint below(int(body.center().x()), int(body.bottom() + n * 0.01) + 1);
        // The point lies about 1% of the size under the shape, some 11 pixels at 1024, which is
        // clear of the mask's edge and still within the shadow.
        EXPECT_EQ(qAlpha(shape.pixel(below)), 0);
        EXPECT_GT(qAlpha(withShadow.pixel(below)), 0);
        EXPECT_EQ(qAlpha(shape.pixel(1, 1)), 0);
        EXPECT_EQ(qAlpha(shape.pixel(int(body.left() + 2), int(body.top() + 2))), 0);   // a rounded corner
        EXPECT_EQ(qAlpha(withShadow.pixel(1, 1)), 0);
    }
}

TEST(TemplateArtworkFiles, theClampingImagesReadByTheirContent)
{
    for (const char* name : {::TemplateArtwork::kSquareShapeFile, ::TemplateArtwork::kDashedSquareShapeFile}) {
        QImageReader reader(staged(QString::fromLatin1(name)));
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name;
        EXPECT_GT(opaquePixels(image.convertToFormat(QImage::Format_ARGB32)) + 0, 0) << name;
    }
    EXPECT_EQ(QImageReader(staged(QString::fromLatin1(::TemplateArtwork::kSquareShapeFile))).format(), "tiff");
}

// A program bundle whose Resources are the staged artwork.
class StagedTemplate : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        Foundation::init();
        IcnsImageReader::registerReader();
        const QString contents = m_bundle.filePath(QStringLiteral("Kestrix.app/Contents"));
        QDir().mkpath(contents + QStringLiteral("/MacOS"));
        QFile plist(contents + QStringLiteral("/Info.plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>test.kestrix</string></dict></plist>\n");
        plist.close();
        // Resources is a link to the staged directory, so the tests load the very files the build
        // wrote and nothing is copied.
        ASSERT_TRUE(QFile::link(QStringLiteral(KX_TEMPLATE_ARTWORK_DIR), contents + QStringLiteral("/Resources")));
        // Comes last, once the plist and Resources exist. No executable is created at this path;
        // the path alone locates the bundle around it.
        Foundation::Bundle::setMainExecutablePath(contents + QStringLiteral("/MacOS/Kestrix"));
    }
    void TearDown() override
    {
        // Both settings outlive the fixture object, so they are cleared here. Otherwise the path
        // would still point into m_bundle after that directory is deleted.
        Foundation::Bundle::setMainExecutablePath(QString());
        kx::ui::registerIcnsReader({});
        HostedTest::TearDown();
    }

    static std::shared_ptr<appIconSettings> settings(int mode, double angle, QColor fore, QColor back)
    {
        auto made = std::make_shared<appIconSettings>();
        made->setForeColor(CoreGraphics::CGColorCreateGenericRGB(fore.redF(), fore.greenF(), fore.blueF(), 1));
        made->setBackColor(CoreGraphics::CGColorCreateGenericRGB(back.redF(), back.greenF(), back.blueF(), 1));
        made->angle = angle;
        // The mode comes after the colours. Changing a colour in a gradient mode rebuilds the
        // gradient, so this order builds it once, from the final colours.
        made->setMode(mode);
        return made;
    }

    QTemporaryDir m_bundle;
};

TEST_F(StagedTemplate, theApplicationTemplateFillsExactlyTheStagedShape)
{
    layerRenderer renderer;
    auto app = std::make_shared<LRLBigSurApplication2>();
    ASSERT_TRUE(app->bigSurIconWithShadow);
    ASSERT_TRUE(app->bigSurMask);
    // Mode 0 fills with the fore colour alone, so the white back colour must not show at the
    // points checked below.
    app->settings = settings(0, 0, QColor(200, 30, 90), Qt::white);
    renderer.item = {app};
    const auto rendered = renderer.renderAsCGImage(512, 2);
    const auto* held = dynamic_cast<const CoreGraphics::Image*>(rendered->ptrValue());
    ASSERT_TRUE(held);
    const QImage picture = held->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.width(), 1024);
    const QRectF body = ::TemplateArtwork::applicationShape(1024);
    EXPECT_EQ(picture.pixelColor(body.center().toPoint()), QColor(200, 30, 90));
    // Three pixels under the top edge and a quarter of the width in, past the rounded corner: the
    // fill has to reach the edge, not just the middle.
    EXPECT_EQ(picture.pixelColor(int(body.left() + body.width() * 0.25), int(body.top() + 3)), QColor(200, 30, 90));
    EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0);
    // Below the shape the shadow is the artwork's own, not the fill.
    const QColor shadow = picture.pixelColor(int(body.center().x()), int(body.bottom() + 12));
    EXPECT_GT(shadow.alpha(), 0);
    EXPECT_LT(shadow.alpha(), 255);
    // The fill has red 200, so a fill that spilled past the mask would show up as more red than
    // this.
    EXPECT_LT(shadow.red(), 60);

    // The App template's relative path names the same artwork for a named-image layer.
    LRLNSImage named;
    named.loadImage(QStringLiteral("macOSBS/applicationIcon.icns"));
    ASSERT_TRUE(named.image);
    // The relative path is looked up in the bundle's Resources, so both layers must arrive at the
    // same sRect.
    EXPECT_EQ(named.sRect, app->sRect);
}

TEST_F(StagedTemplate, aRendererShowsTheTemplateAGradientAndAClampedImageWhileHovered)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("stripes.png"));
    {
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        for (int band = 0; band < 6; ++band)
            painter.fillRect(band * 50, 0, 50, 200, QColor::fromHsv(band * 60, 160, 240));
        painter.end();
        ASSERT_TRUE(picture.save(photo, "PNG"));
    }
    auto win = window(560, 560);
    auto* renderer = win->addControl(std::make_unique<layerRenderer>());
    renderer->setFrame(0, 0, 560, 560);
    win->Show();
    auto app = std::make_shared<LRLBigSurApplication2>();
    app->identifier = QStringLiteral("template");
    app->settings = settings(2, 359 - 120, QColor(255, 210, 60), QColor(220, 60, 40));
    auto image = std::make_shared<LRLNSImage>();
    image->loadImage(photo);
    image->identifier = QStringLiteral("mainImage");
    image->blending = 5;
    image->scale = 0.7;
    image->centerX = 0.62;
    image->centerY = 0.66;
    renderer->item = {app, image};
    // With (560 - 400) / 2 = 80 the icon rectangle is (80, 80, 400, 400). The photo's box is then
    // 0.7 * 400 = 280 wide, centred at (80 + 0.62 * 400, 80 + 0.66 * 400) = (328, 344).
    renderer->setIconSize(400);
    renderer->selectedLayer = image;
    renderer->Event_MouseEnter();
    const QImage shot = screenshot(renderer->widget(), QStringLiteral("layer-renderer-app-template-hovered"));
    EXPECT_TRUE(hasContent(shot));
    // The box gets its place when the hover marks are painted, so a width above 112 shows that the
    // screenshot included the scale control.
    EXPECT_GT(renderer->resizeBox.size.width, 112);

    // A contact sheet of the staged artwork, for people to look at.
    QImage sheet(8 * 136, 2 * 136, QImage::Format_ARGB32);
    sheet.fill(QColor(190, 190, 190));
    QPainter painter(&sheet);
    int index = 0;
    for (const auto& icon : ::TemplateArtwork::icons()) {
        const QImage largest = largestOf(staged(icon.folder + QLatin1Char('/') + icon.file));
        // Each 136-pixel cell holds a 128-pixel image with 4 pixels on each side. Index 9 goes to
        // column 1, row 1, which is (140, 140).
        painter.drawImage(QRectF((index % 8) * 136 + 4, (index / 8) * 136 + 4, 128, 128), largest);
        ++index;
    }
    painter.end();
    // The sheet is drawn on each run but written only when the variable names a directory.
    if (!qEnvironmentVariableIsEmpty("KX_SCREENSHOT_DIR"))
        sheet.save(QDir(qEnvironmentVariable("KX_SCREENSHOT_DIR")).filePath(QStringLiteral("template-artwork.png")));
}

} // namespace
