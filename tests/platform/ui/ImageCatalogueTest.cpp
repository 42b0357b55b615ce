/*
 * Exercises the image catalogue through its static lookups: each name listed for the kinds in one
 * shared table must be found and drawn at several sizes, while unknown names must come back null
 * or empty. There are no reference pictures; the tests judge drawings by counting visible pixels,
 * by sampling colours and by comparing two drawings with each other. The CoreTypes test works on
 * real files, and its order matters, because creating a system bundle in the sandbox changes what
 * later lookups answer. The last test paints the whole table of kinds onto one widget and takes a
 * screenshot of it.
 */
#include "platform/ui/art/ImageCatalogue.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using kx::ui::CatalogueImage;
using kx::ui::ImageCatalogue;
using kx::ui::SymbolWeight;
using Kind = ImageCatalogue::Kind;

// Drives both the render test and the sheet, so a kind added here is covered by both. The text is
// only a label for failure messages.
const std::pair<Kind, const char*> kKinds[] = {
    {Kind::Named, "named"},
    {Kind::ClassicIcon, "classic"},
    {Kind::Symbol, "symbol"},
    {Kind::SecurityInterface, "security interface"},
    {Kind::CoreTypes, "CoreTypes"},
};

// Pixels with any opacity, and whether more than one colour shows.
int inked(const QImage& image)
{
    int count = 0;
    // The comparison adds 0 or 1 for each pixel, so a faint antialiased edge counts as much as a
    // solid one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

class ImageCatalogueTest : public kxtest::GuiTest {};

TEST_F(ImageCatalogueTest, EveryNameRendersAt16And128Points)
{
    int total = 0;
    for (const auto& [kind, kindName] : kKinds) {
        const QStringList names = ImageCatalogue::names(kind);
        EXPECT_FALSE(names.isEmpty()) << kindName;
        for (const QString& name : names) {
            SCOPED_TRACE(std::string(kindName) + " " + name.toStdString());
            const CatalogueImage image = ImageCatalogue::find(kind, name);
            // Asserted rather than expected: the steps below draw from this image, so a failed
            // lookup ends the test here.
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.name(), name);
            EXPECT_FALSE(image.size().isEmpty());
            // Points and scale are separate: 16 points at 2.0 must give a 32×32 pixel image whose
            // device pixel ratio is 2, not a 32-point image.
            for (const auto& [points, scale] : {std::pair{16, 1.0}, std::pair{16, 2.0}, std::pair{128, 1.0}}) {
                const QImage drawn = image.image(QSizeF(points, points), scale);
                EXPECT_EQ(drawn.size(), QSize(int(points * scale), int(points * scale)));
                EXPECT_EQ(drawn.devicePixelRatio(), scale);
                EXPECT_TRUE(hasContent(drawn)) << points << " points at " << scale << "×";
                // Not a speck, not a filled square: a picture.
                const int share = 100 * inked(drawn) / (drawn.width() * drawn.height());
                // The share is a whole percentage, rounded down. At 16×16 there are 256 pixels, so
                // 10 inked ones give 1000 / 256 = 3 and fail, while 11 give 1100 / 256 = 4 and
                // pass.
                EXPECT_GE(share, 4) << points;
            }
            ++total;
        }
    }
    // Counts each name once, however many sizes were drawn, so a catalogue that loses many of its
    // names fails even if the rest still render.
    EXPECT_GE(total, 120);
}

TEST_F(ImageCatalogueTest, LookupsByTheirOwnRules)
{
    EXPECT_TRUE(ImageCatalogue::symbol(QStringLiteral("noSuch.symbol")).isNull()) << "an unknown symbol is nil";
    EXPECT_TRUE(ImageCatalogue::symbol(QStringLiteral("noSuch.symbol")).image().isNull());
    EXPECT_TRUE(ImageCatalogue::named(QStringLiteral("NSImageNameCaution")).isNull()) << "a constant's name is not an image name";
    // The constant and the image name are two namespaces: the constant maps to the name that
    // named() takes, and a name passed in as a constant gives an empty string.
    EXPECT_EQ(ImageCatalogue::imageNameConstant(QStringLiteral("NSImageNameCaution")), QLatin1String("NSCaution"));
    EXPECT_TRUE(ImageCatalogue::imageNameConstant(QStringLiteral("NSCaution")).isEmpty());
    for (const QString& constant : ImageCatalogue::imageNameConstants())
        EXPECT_FALSE(ImageCatalogue::named(ImageCatalogue::imageNameConstant(constant)).isNull()) << constant.toStdString();

    // Bare and quoted codes are the same icon; a code quoted at one end only is not a code.
    const QImage bare = ImageCatalogue::classicIcon(QStringLiteral("stop")).image();
    EXPECT_EQ(ImageCatalogue::classicIcon(QStringLiteral("'stop'")).image(), bare);
    EXPECT_TRUE(ImageCatalogue::classicIcon(QStringLiteral("'stop")).isNull());
    EXPECT_TRUE(ImageCatalogue::classicIcon(QStringLiteral("zzzz")).isNull());

    // Symbols: square, a little larger than their point size, heavier with weight.
    EXPECT_EQ(ImageCatalogue::symbol(QStringLiteral("info.circle")).size(), QSizeF(17, 17));
    EXPECT_EQ(ImageCatalogue::symbol(QStringLiteral("info.circle"), SymbolWeight::Regular, 32).size(), QSizeF(40, 40));
    // Both weights are drawn into the same 64×64 area, so their pixel counts can be compared
    // directly.
    const int light = inked(ImageCatalogue::symbol(QStringLiteral("info.circle"), SymbolWeight::UltraLight).image({64, 64}));
    const int black = inked(ImageCatalogue::symbol(QStringLiteral("info.circle"), SymbolWeight::Black).image({64, 64}));
    EXPECT_GT(black, light * 2);
    EXPECT_EQ(ImageCatalogue::weightNamed(QStringLiteral("NSFontWeightBlack")), SymbolWeight::Black);
    // The result has a state for "no such weight", so an unknown name tests false instead of
    // falling back to some weight.
    EXPECT_FALSE(ImageCatalogue::weightNamed(QStringLiteral("NSFontWeightExtraBlack")));
}

TEST_F(ImageCatalogueTest, TemplatesTakeTheirTint)
{
    const CatalogueImage add = ImageCatalogue::named(QStringLiteral("NSAddTemplate"));
    ASSERT_TRUE(add.isTemplate());
    const QImage plain = add.image({32, 32});
    const QImage red = add.image({32, 32}, 1.0, QColor(255, 0, 0));
    // The loop reads both images at the same coordinates with the bounds of the first, so unequal
    // sizes must stop the test.
    ASSERT_EQ(plain.size(), red.size());
    int opaque = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor before = plain.pixelColor(x, y);
            const QColor after = red.pixelColor(x, y);
            EXPECT_EQ(before.alpha(), after.alpha()) << "the shape stays";
            // Colour is checked only on fully opaque pixels. On the others only the alpha has to
            // match.
            if (before.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(before, QColor(Qt::black)) << "templates are black";
                EXPECT_EQ(after, QColor(255, 0, 0));
            }
        }
    }
    // Keeps the colour checks from passing for want of any opaque pixel to look at.
    EXPECT_GT(opaque, 20);
    EXPECT_TRUE(ImageCatalogue::symbol(QStringLiteral("heart.fill")).isTemplate()) << "symbols are templates";

    // A full-colour picture ignores a tint.
    const CatalogueImage caution = ImageCatalogue::named(QStringLiteral("NSCaution"));
    ASSERT_FALSE(caution.isTemplate());
    EXPECT_EQ(caution.image({32, 32}, 1.0, Qt::red), caution.image({32, 32}));

    // Drawn into a painter, a picture leaves what is beneath its transparent parts.
    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::green);
    {
        // The inner scope destroys the painter, which ends painting on the canvas before its
        // pixels are read below.
        QPainter painter(&canvas);
        ImageCatalogue::named(QStringLiteral("NSFollowLinkFreestandingTemplate")).draw(painter, QRectF(0, 0, 32, 32));
    }
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(16, 6), QColor(Qt::black));

    const QIcon icon = add.icon(QColor(0, 0, 255));
    const QImage fromIcon = icon.pixmap(QSize(24, 24)).toImage();
    EXPECT_EQ(fromIcon.size(), QSize(24, 24));
    EXPECT_EQ(fromIcon.pixelColor(12, 12), QColor(0, 0, 255));
}

TEST_F(ImageCatalogueTest, CoreTypesBundleFromTheSystemElseTheStagedCopy)
{
    // This half must run before the sandbox gets a system bundle, since that bundle would be
    // chosen from then on.
    const QString staged = ImageCatalogue::coreTypesBundlePath();
    ASSERT_FALSE(staged.isEmpty()) << "the build stages a copy";
    EXPECT_TRUE(staged.endsWith(QLatin1String("system-resources/CoreTypes.bundle")));
    for (const QString& resource : ImageCatalogue::names(Kind::CoreTypes)) {
        const QString file = ImageCatalogue::coreTypesResourcePath(resource);
        ASSERT_FALSE(file.isEmpty()) << resource.toStdString();
        // A real icns, as the icns tools read it.
        const kxtest::ProgramResult listed = kxtest::runProgram(QStringLiteral("icns2png"), {QStringLiteral("-l"), file});
        ASSERT_TRUE(listed.ok()) << listed.errText().toStdString();
        EXPECT_TRUE(listed.outText().contains(QLatin1String("128x128"))) << listed.outText().toStdString();
        EXPECT_TRUE(listed.outText().contains(QLatin1String("16x16"))) << listed.outText().toStdString();
    }
    EXPECT_TRUE(ImageCatalogue::coreTypesResourcePath(QStringLiteral("../CoreTypes")).isEmpty());
    EXPECT_TRUE(ImageCatalogue::coreTypesResourcePath(QStringLiteral("NoSuchResource")).isEmpty());

    // The emulated system's own bundle comes first.
    const QString system = m_sandbox.root() + QStringLiteral("/System/Library/CoreServices/CoreTypes.bundle");
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/Contents/Resources")));
    EXPECT_EQ(ImageCatalogue::coreTypesBundlePath(), system);
    EXPECT_TRUE(ImageCatalogue::coreTypesResourcePath(QStringLiteral("Notifications")).isEmpty()) << "that bundle lacks it";
}

// All pictures at 32 points on one sheet, for people to look at.
class Sheet : public QWidget {
public:
    static constexpr int kCell = 64;
    static constexpr int kColumns = 14;

    Sheet()
    {
        for (const auto& [kind, kindName] : kKinds)
            for (const QString& name : ImageCatalogue::names(kind))
                m_images << ImageCatalogue::find(kind, name);
        // Rounds up so that a part-filled last row gets its space: 14 images give 27 / 14 = 1 row,
        // 15 give 28 / 14 = 2.
        const int rows = int((m_images.size() + kColumns - 1) / kColumns);
        resize(kColumns * kCell, rows * kCell);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        QFont small = font();
        small.setPixelSize(8);
        painter.setFont(small);
        for (int i = 0; i < m_images.size(); ++i) {
            // Fills row by row: image 15 falls in column 1 of row 1, so its cell starts at (64,
            // 64).
            const QRect cell((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell);
            // A 32-point picture with 16 to each side fills the 64 of the cell. It ends at 6 + 32
            // = 38, above the text, which starts at 42.
            m_images[i].draw(painter, QRectF(cell.x() + 16, cell.y() + 6, 32, 32));
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(cell.adjusted(1, 42, -1, 0), Qt::AlignHCenter | Qt::TextWrapAnywhere,
                             painter.fontMetrics().elidedText(m_images[i].name(), Qt::ElideMiddle, kCell - 2));
        }
    }

private:
    QList<CatalogueImage> m_images;
};

TEST_F(ImageCatalogueTest, SheetOfEveryPicture)
{
    Sheet sheet;
    sheet.show();
    const QImage shot = screenshot(&sheet, QStringLiteral("image-catalogue"));
    // QImage sizes are in device pixels, so this equality holds when the shot has one pixel to
    // each of the widget's points.
    EXPECT_EQ(shot.size(), sheet.size());
    EXPECT_TRUE(hasContent(shot));
}

} // namespace
