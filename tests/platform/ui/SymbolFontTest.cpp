// The icon-font symbols behind the catalogue's own: every name of the table
// draws a glyph, filled names differ from outlined ones, weights widen and
// erode, and the catalogue's drawings keep their names.
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/art/SymbolFont.h"
#include "tests/support/GuiFixture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

using kx::ui::ImageCatalogue;
using kx::ui::SymbolWeight;

// Adds up the alpha of the pixels as a measure of how much is drawn; colour does not count. A
// transparent image gives 0, and an opaque one of 10 by 10 gives 100 * 255 = 25500.
qint64 ink(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

// Draws a symbol at size 24 and scale 2. The fixed format matters because QImage's comparison
// takes the format into account, and one test compares this image with its own.
QImage drawn(const QString& name, SymbolWeight weight = SymbolWeight::Regular)
{
    return ImageCatalogue::symbol(name, weight, 24).image({}, 2.0).convertToFormat(QImage::Format_ARGB32);
}

class SymbolFontTest : public kxtest::GuiTest {};

TEST_F(SymbolFontTest, EveryTableNameDrawsAGlyphAndFilledNamesDiffer)
{
    const QStringList names = kx::ui::art::symbolFontNames();
    ASSERT_GT(names.size(), 300);
    // A set drops duplicates, so equal sizes mean that the names are distinct.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "no name twice";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto image = ImageCatalogue::symbol(name);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image.isTemplate());
        EXPECT_GT(ink(drawn(name)), 0);
    }
    for (const char* name : {"star", "bookmark", "bell", "flag", "person", "cloud", "lock"}) {
        SCOPED_TRACE(name);
        const QString bare = QString::fromLatin1(name);
        // Checks that the filled name is in the table first, so that a missing name is not
        // mistaken for a glyph with too little ink.
        ASSERT_TRUE(names.contains(bare + QStringLiteral(".fill")));
        EXPECT_GT(ink(drawn(bare + QStringLiteral(".fill"))), ink(drawn(bare))) << "the filled glyph has more ink";
    }
    EXPECT_FALSE(ImageCatalogue::symbol(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(ImageCatalogue::symbol(QStringLiteral("Star"))) << "names are exact";
}

TEST_F(SymbolFontTest, WeightsWidenAndErodeTheOutline)
{
    const qint64 regular = ink(drawn(QStringLiteral("star")));
    // Starting from 0 also requires the lightest weight to leave some ink, so eroding must not
    // wear the outline away.
    qint64 previous = 0;
    // The weights have to be listed from lightest to heaviest, since each is compared with the one
    // before it.
    for (const SymbolWeight weight : {SymbolWeight::UltraLight, SymbolWeight::Thin, SymbolWeight::Light, SymbolWeight::Regular,
                                      SymbolWeight::Medium, SymbolWeight::Semibold, SymbolWeight::Bold, SymbolWeight::Heavy,
                                      SymbolWeight::Black}) {
        const qint64 now = ink(drawn(QStringLiteral("star"), weight));
        EXPECT_GT(now, previous) << int(weight);
        previous = now;
    }
    EXPECT_GT(previous, regular);
}

TEST_F(SymbolFontTest, TheCatalogueDrawingsComeFirst)
{
    // "folder" is both the catalogue's drawing and a name of the table: the
    // catalogue's is drawn.
    const QString name = QStringLiteral("folder");
    // The name must exist in both places, as checked here and by the outline below, or the
    // comparison at the end would prove nothing.
    ASSERT_TRUE(ImageCatalogue::names(ImageCatalogue::Kind::Symbol).contains(name));
    const QPainterPath outline = kx::ui::art::symbolFontOutline(name, SymbolWeight::Regular);
    ASSERT_FALSE(outline.isEmpty());
    // Taking the size and format of the catalogue's image leaves the drawing itself as the only
    // possible difference.
    QImage font(drawn(name).size(), QImage::Format_ARGB32);
    font.fill(Qt::transparent);
    {
        QPainter p(&font);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline is scaled from a 24-unit box to the image: an image 48 pixels wide would
        // give a factor of 2.
        p.scale(font.width() / 24.0, font.height() / 24.0);
        p.fillPath(outline, Qt::black);
    }
    EXPECT_NE(drawn(name), font);
    EXPECT_TRUE(ImageCatalogue::symbol(QStringLiteral("heart.fill")));
}

} // namespace
