// The framework's units and names shared by every control: font names and
// sizes, whole points, colours to and from Qt, and the other names of
// classes, events and calls that the framework code uses.
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/kernel/Points.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/RectControl.h"
#include "platform/ui/art/RGBSurface.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/SegmentedButton.h"
#include "platform/ui/controls/TextStyle.h"
#include "platform/ui/text/FontFamilies.h"
#include "tests/platform/ui/ControlsBSupport.h"
#include "tests/support/Program.h"

#include <QFontInfo>
#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using namespace kx::ui;

const QString kSystemFamily = QString::fromLatin1(Theme::kFontFamily);

class FontsColoursAndNamesTest : public kxtest::ControlsBTest {};

TEST_F(FontsColoursAndNamesTest, FontNamesAndSizesFollowTheThemesRolesAndCutFractions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        double size;
        FontRole systemRole;
        const char* family;   // nullptr: the theme's
        int pixels;
    };
    const Row rows[] = {
        {"System", 0, FontRole::System, nullptr, 13},
        {"", 0, FontRole::System, nullptr, 13},
        {"system", 0, FontRole::System, nullptr, 13},
        {"SmallSystem", 0, FontRole::System, nullptr, 11},
        {"MINISYSTEM", 0, FontRole::System, nullptr, 9},
        {"Menlo", 0, FontRole::System, "Menlo", 13},
        {"System", 12.9, FontRole::System, nullptr, 12},
        {"Menlo", 18.5, FontRole::System, "Menlo", 18},
        {"System", 0.5, FontRole::System, nullptr, 13},   // cut to 0: the role's own
        {"System", -4, FontRole::System, nullptr, 13},
        {"System", nan, FontRole::System, nullptr, 13},
        // A control's size picks the role that "System" and families take.
        {"System", 0, FontRole::SmallSystem, nullptr, 11},
        {"Menlo", 0, FontRole::Mini, "Menlo", 9},
        {"SmallSystem", 0, FontRole::Mini, nullptr, 11},
        {"MiniSystem", 20, FontRole::SmallSystem, nullptr, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << '"' << row.name << "\" " << row.size);
        const QFont font = frameworkFont(QString::fromLatin1(row.name), row.size, row.systemRole);
        EXPECT_EQ(text::familyName(font), row.family ? QString::fromLatin1(row.family) : kSystemFamily);
        EXPECT_EQ(font.pixelSize(), row.pixels);
    }
    // A fixed-pitch family that is not installed still draws fixed-pitch.
    EXPECT_TRUE(QFontInfo(frameworkFont(QStringLiteral("Menlo"), 11)).fixedPitch());
    EXPECT_FALSE(QFontInfo(frameworkFont(QStringLiteral("System"), 11)).fixedPitch());
    // The system font of a weight is named "<family>-<Weight>".
    const struct {
        const char* name;
        const char* family;
        QFont::Weight weight;
    } weighted[] = {
        {"Liberation Sans-Medium", "Liberation Sans", QFont::Medium},
        {"Liberation Sans-semibold", "Liberation Sans", QFont::DemiBold},
        {"Liberation Mono-Black", "Liberation Mono", QFont::Black},
        {"Liberation Sans-Wide", "Liberation Sans-Wide", QFont::Normal},   // no weight of that name
        {"No Such Family-Medium", "No Such Family-Medium", QFont::Normal},
    };
    for (const auto& row : weighted) {
        SCOPED_TRACE(row.name);
        const QFont font = frameworkFont(QString::fromLatin1(row.name), 15);
        EXPECT_EQ(font.family(), QString::fromLatin1(row.family));
        EXPECT_EQ(font.weight(), row.weight);
        EXPECT_EQ(font.pixelSize(), 15);
    }
    // A label that is not bold keeps the weight of its font's name; bold wins.
    auto* label = add(std::make_unique<Label>());
    label->setFontName(QStringLiteral("Liberation Sans-Medium"));
    EXPECT_EQ(label->widget()->font().weight(), QFont::Medium);
    EXPECT_EQ(QFontInfo(label->widget()->font()).family(), QStringLiteral("Liberation Sans"));
    label->setBold(true);
    EXPECT_EQ(label->widget()->font().weight(), QFont::Bold);
    label->setBold(false);
    EXPECT_EQ(label->widget()->font().weight(), QFont::Medium);

    EXPECT_EQ(controlSizeRole(0), FontRole::System);
    EXPECT_EQ(controlSizeRole(1), FontRole::SmallSystem);
    EXPECT_EQ(controlSizeRole(2), FontRole::Mini);
    EXPECT_EQ(controlSizeRole(7), FontRole::System);
}

// The system's own families draw in the stand-ins that scripts/setup
// installs, the fixed-pitch ones fixed-pitch, in controls, text styles and
// graphics alike, and keep their names; so they do where fontconfig offers
// proportional faces for the names and for "monospace", as other font
// packages make it do.
TEST_F(FontsColoursAndNamesTest, TheSystemsFamiliesDrawInTheirStandInsWhateverFontconfigPrefers)
{
    const struct {
        const char* name;
        const char* family;   // the program's name for it
        const char* drawnIn;
        bool fixedPitch;
        QFont::Weight weight;
    } rows[] = {
        {"Menlo", "Menlo", "DejaVu Sans Mono", true, QFont::Normal},
        {"menlo", "menlo", "DejaVu Sans Mono", true, QFont::Normal},
        {"Monaco", "Monaco", "DejaVu Sans Mono", true, QFont::Normal},
        {"SF Mono", "SF Mono", "DejaVu Sans Mono", true, QFont::Normal},
        {"Courier", "Courier", "Nimbus Mono PS", true, QFont::Normal},
        {"Helvetica", "Helvetica", "Nimbus Sans", false, QFont::Normal},
        {"Helvetica Neue", "Helvetica Neue", "DejaVu Sans", false, QFont::Normal},
        {"Lucida Grande", "Lucida Grande", "DejaVu Sans", false, QFont::Normal},
        // The system font of a weight is named so; these families too.
        {"Menlo-Bold", "Menlo", "DejaVu Sans Mono", true, QFont::Bold},
        {"Helvetica-Light", "Helvetica", "Nimbus Sans", false, QFont::Light},
    };
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    Graphics g(&image);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const QFont font = frameworkFont(name, 13);
        EXPECT_EQ(text::familyName(font), QString::fromLatin1(row.family));
        EXPECT_EQ(font.weight(), row.weight);
        auto* label = add(std::make_unique<Label>());
        label->setFontName(name);
        g.setTextFont(name);
        TextStyle style;
        style.fontName = name;
        for (const QFont& drawn : {font, label->widget()->font(), g.font(), style.font()}) {
            const QFontInfo info(drawn);
            // Qt adds the foundry to a family that two foundries make ("Nimbus Sans [urw]").
            EXPECT_EQ(info.family().section(QStringLiteral(" ["), 0, 0), QString::fromLatin1(row.drawnIn));
            EXPECT_EQ(info.fixedPitch(), row.fixedPitch);
        }
    }
    const QString config = m_sandbox.path(QStringLiteral("contrary-fonts.conf"));
    ASSERT_TRUE(kxtest::writeContraryFontConfig(config));
    if (kxtest::ranAgainWith({QStringLiteral("FONTCONFIG_FILE=") + config})) {
        // The other run's fontconfig did offer other faces for the names.
        EXPECT_EQ(kxtest::fontconfigMatch(config, QStringLiteral("Menlo")), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(kxtest::fontconfigMatch(config, QStringLiteral("Courier")), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(kxtest::fontconfigMatch(config, QStringLiteral("Helvetica Neue")), QStringLiteral("Liberation Serif"));
    }
}

// The ink of an image: the bounding box of the pixels that differ from its
// top left corner, which a label's text never covers.
QRect inkBox(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 96)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(FontsColoursAndNamesTest, EveryFontDrawsTheVendorMarkFromTheMarkFont)
{
    // The mark: a disc with a four-pointed star cut out. Its middle is a hole,
    // the disc shows between the star's arms, and it is about as wide as high;
    // a missing-glyph box is hollow between the arms too, so it fails.
    const struct {
        const char* font;
        bool bold;
    } rows[] = {{"System", false}, {"System", true}, {"Menlo", false}, {"Liberation Serif", false}, {"DejaVu Sans", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.font << (row.bold ? " bold" : ""));
        auto label = [&](const QString& text) {
            auto* made = add(std::make_unique<Label>(), 10, 10, 200, 60);
            made->setFontName(QString::fromLatin1(row.font));
            made->setFontSize(40);
            made->setBold(row.bold);
            made->setText(text);
            QImage image = made->widget()->grab().toImage();
            return image;
        };
        EXPECT_TRUE(inkBox(label(QStringLiteral(" "))).isEmpty());
        const QImage mark = label(QStringLiteral("\uF8FF"));
        const QRect box = inkBox(mark);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GT(box.height(), 20);
        EXPECT_NEAR(box.width(), box.height(), 3);
        const QPointF centre = QRectF(box).center();
        const double r = box.width() / 2.0;
        const QRgb paper = mark.pixel(0, 0);
        auto inked = [&](double dx, double dy) { return qGray(mark.pixel(int(centre.x() + dx * r), int(centre.y() + dy * r))) < qGray(paper) - 96; };
        EXPECT_FALSE(inked(0, 0));
        for (const auto& [dx, dy] : {std::pair{0.55, 0.55}, {-0.55, 0.55}, {0.55, -0.55}, {-0.55, -0.55}})
            EXPECT_TRUE(inked(dx, dy)) << dx << ' ' << dy;
        // Between letters of the font itself, the mark keeps its place.
        const QRect between = inkBox(label(QStringLiteral("I\uF8FFI")));
        const QRect letters = inkBox(label(QStringLiteral("II")));
        EXPECT_GE(between.width(), letters.width() + box.width());
    }
}

TEST_F(FontsColoursAndNamesTest, EveryFontDrawsTheInformationSign)
{
    // U+24D8, a ring with a small i: ink on the ring all round, paper
    // between ring and letter, the i's stem in the middle below its dot. A
    // missing-glyph box (or nothing) has no stem in its middle.
    const struct {
        const char* font;
        bool bold;
    } rows[] = {{"System", false}, {"SmallSystem", false}, {"System", true}, {"Menlo", false}, {"Liberation Serif", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.font << (row.bold ? " bold" : ""));
        auto* made = add(std::make_unique<Label>(), 10, 10, 200, 60);
        made->setFontName(QString::fromLatin1(row.font));
        made->setFontSize(40);
        made->setBold(row.bold);
        made->setText(QStringLiteral("\u24D8"));
        const QImage sign = made->widget()->grab().toImage();
        const QRect box = inkBox(sign);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GT(box.height(), 20);
        EXPECT_NEAR(box.width(), box.height(), 3);
        const QPointF centre = QRectF(box).center();
        const double r = box.width() / 2.0;
        const QRgb paper = sign.pixel(0, 0);
        auto inked = [&](double dx, double dy) {
            return qGray(sign.pixel(int(centre.x() + dx * r), int(centre.y() + dy * r))) < qGray(paper) - 96;
        };
        for (const auto& [dx, dy] : {std::pair{0.0, 0.96}, {0.0, -0.96}, {0.96, 0.0}, {-0.96, 0.0}, {0.68, 0.68}, {-0.68, -0.68}})
            EXPECT_TRUE(inked(dx, dy)) << "ring " << dx << ' ' << dy;
        for (const auto& [dx, dy] : {std::pair{0.5, 0.0}, {-0.5, 0.0}, {0.5, 0.5}, {-0.5, -0.5}})
            EXPECT_FALSE(inked(dx, dy)) << "paper " << dx << ' ' << dy;
        EXPECT_TRUE(inked(0, 0.2)) << "the stem";
        EXPECT_TRUE(inked(0, -0.37)) << "the dot";
    }
}

TEST_F(FontsColoursAndNamesTest, GraphicsTextStylesAndControlsAgreeOnEveryFont)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    Graphics g(&image);
    for (const char* name : {"System", "SmallSystem", "MiniSystem", "Menlo"}) {
        for (double size : {0.0, 12.7, 30.0}) {
            SCOPED_TRACE(testing::Message() << name << ' ' << size);
            g.setTextFont(QString::fromLatin1(name));
            g.setTextSize(size);
            TextStyle style;
            style.fontName = QString::fromLatin1(name);
            style.fontSize = size;
            const QFont fromControl = controlFont(QString::fromLatin1(name), size);
            for (const QFont& font : {g.font(), style.font()}) {
                EXPECT_EQ(font.family(), fromControl.family());
                EXPECT_EQ(font.pixelSize(), fromControl.pixelSize());
            }
        }
    }
}

TEST_F(FontsColoursAndNamesTest, WholePointsCutTowardZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> rows[] = {
        {2.9, 2}, {-2.9, -2}, {0.99, 0}, {-0.5, 0}, {100, 100},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {inf, 0}, {-inf, 0},
        {1.0e12, 1000000000}, {-1.0e12, -1000000000},
    };
    for (const auto& [value, points] : rows)
        EXPECT_EQ(wholePoints(value), points) << value;
}

TEST_F(FontsColoursAndNamesTest, TextAlignmentsMapToQtsHorizontalOnes)
{
    const std::pair<int, Qt::Alignment> rows[] = {
        {0, Qt::AlignLeft}, {1, Qt::AlignLeft}, {2, Qt::AlignHCenter}, {3, Qt::AlignRight}, {9, Qt::AlignLeft}, {-1, Qt::AlignLeft},
    };
    for (const auto& [align, qt] : rows)
        EXPECT_EQ(horizontalAlignment(align), qt) << align;
}

TEST_F(FontsColoursAndNamesTest, ColoursConvertBothWaysWithTransparencyAsInvertedAlpha)
{
    const std::pair<kx::Color, QColor> rows[] = {
        {{255, 0, 0, 0}, QColor(255, 0, 0, 255)},
        {{0, 0, 0, 255}, QColor(0, 0, 0, 0)},
        {{0x12, 0x34, 0x56, 0x40}, QColor(0x12, 0x34, 0x56, 0xBF)},
    };
    for (const auto& [color, qt] : rows) {
        SCOPED_TRACE(color.toString().toStdString());
        EXPECT_EQ(toQColor(color), qt);
        EXPECT_EQ(fromQColor(qt), color);
        EXPECT_EQ(fromQRgb(toQRgb(color)), color);
        EXPECT_EQ(toQRgb(color), qt.rgba());
        // The theme's conversions are the same ones.
        EXPECT_EQ(kx::ui::toQColor(color), qt);
        EXPECT_EQ(kx::ui::fromQColor(qt), color);
    }
    // A colour in another spec is read as RGB.
    EXPECT_EQ(fromQColor(QColor::fromHsv(0, 255, 255, 128)), (kx::Color{255, 0, 0, 127}));
    // A pixel keeps the colour through the premultiplied surface.
    Picture picture(4, 4);
    picture.RGBSurface().setPixel(1, 1, {10, 200, 30, 0});
    EXPECT_EQ(picture.RGBSurface().Pixel(1, 1), (kx::Color{10, 200, 30, 0}));
}

// The overloads a caller writes for a control and for a container.
int kindOf(RectControl*) { return 1; }
int kindOf(ContainerControl*) { return 2; }

TEST_F(FontsColoursAndNamesTest, ARectControlIsAnyControlAndContainersKeepTheirOwnOverload)
{
    SegmentedButton button;
    ContainerControl container;
    EXPECT_EQ(kindOf(&button), 1);
    EXPECT_EQ(kindOf(&container), 2);
}

class HandlesPressed : public SegmentedButton {
public:
    HandlesPressed() { Pressed.seal(); }
    void Event_Pressed(int segmentIndex) override { pressed << segmentIndex; }
    QList<int> pressed;
};

TEST_F(FontsColoursAndNamesTest, ASegmentedButtonRaisesPressedForAClickAndTakesSegmentsWhole)
{
    auto* button = add(std::make_unique<SegmentedButton>(), 10, 10, 200, 24);
    button->setSelectionStyle(SegmentedControl::Single);
    button->setButtonStyle(0);
    for (const char* caption : {"Make", "Grid", "List"}) {
        SegmentedButton::Segment segment;
        segment.caption = QString::fromLatin1(caption);
        segment.selected = true;   // the single style keeps only the last
        segment.width = 36;
        segment.helpTag = segment.caption + QStringLiteral(" view");
        button->AddSegment(segment);
    }
    SegmentedButton::Segment disabled;
    disabled.caption = QStringLiteral("Off");
    disabled.enabled = false;
    button->AddSegment(disabled);
    button->SizeToFit();
    EXPECT_EQ(button->SegmentCount(), 4);
    EXPECT_EQ(button->selectedSegmentIndex(), 2);
    EXPECT_FALSE(button->segmentSelected(0));
    EXPECT_EQ(button->segmentWidth(1), 36);
    EXPECT_EQ(button->segmentHelpTag(1), QStringLiteral("Grid view"));
    EXPECT_FALSE(button->segmentEnabled(3));

    record(button->Pressed, QStringLiteral("Pressed"));
    EXPECT_TRUE(button->isEventImplemented(QStringLiteral("Pressed")));
    EXPECT_TRUE(button->isEventImplemented(QStringLiteral("Action")));
    auto* bar = static_cast<SegmentedWidget*>(button->widget());
    ASSERT_NE(bar, nullptr);
    const QList<QRect> rects = bar->segmentRects();
    QTest::mouseClick(bar, Qt::LeftButton, {}, rects[0].center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, rects[3].center());   // disabled: nothing
    EXPECT_EQ(events, QStringList{QStringLiteral("Pressed:0")});
    EXPECT_EQ(button->selectedSegmentIndex(), 0);

    auto* handled = add(std::make_unique<HandlesPressed>(), 10, 50, 200, 24);
    handled->AddSegment(QStringLiteral("In"), 30);
    handled->AddSegment(QStringLiteral("Out"), 30);
    handled->setSelectionStyle(SegmentedControl::None);
    handled->clickSegment(1);
    EXPECT_EQ(handled->pressed, QList<int>{1});
    EXPECT_EQ(handled->selectedSegmentIndex(), -1);
    EXPECT_THROW(handled->Pressed.attach([](Control&, int) {}), EventHandlerException);
    EXPECT_TRUE(hasContent(screenshot(bar, QStringLiteral("segmented-button"))));
}

} // namespace
