// The rows of the identity selector's certificate list: the section header
// (title, icon, the two grid lines at any width, the title's colour across
// an appearance change) and the team title row (badge captions, the badge's
// size and place, the background seen through its letters, the centred icon).
#include "tests/app/controls/views/StackViewFixture.h"

#include "app/controls/wrappers/TWImageView.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/services/icons.h"
#include "app/document/identity/ncdHeaderRow.h"
#include "app/document/identity/ncdTitleRow.h"

#include "platform/core/LocalizedText.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"

#include <QPalette>

#include <cmath>

namespace kxtest {
namespace {

class RowsTest : public StackViewTest {
protected:
    void SetUp() override
    {
        StackViewTest::SetUp();
        window->setBounds(100, 100, 520, 420);
        makeView(500, 400);
    }
    void TearDown() override
    {
        kx::LocalizedText::setCurrentLanguage({});
        StackViewTest::TearDown();
    }
    static QImage grabbed(kx::ui::Control& control) { return control.widget()->grab().toImage(); }
    static QColor at(const QImage& image, double x, double y)
    {
        const qreal scale = image.devicePixelRatio();
        return image.pixelColor(int(x * scale), int(y * scale));
    }
};

TEST_F(RowsTest, HeaderDrawsOnePointGridLinesAlongTopAndBottomAtAnyWidth)
{
    auto* header = new ncdHeaderRow(QStringLiteral("Developer ID"), icons::checkmarkGreen());
    view->append(header, false);
    show();
    macOSThemeColors::updateColors();
    const QColor grid = kx::ui::toQColor(macOSThemeColors::gridColor);
    for (int width : {500, 300, 180, 640}) {
        view->setWidth(width);
        settle();
        header->overdraw()->Refresh();
        settle();
        SCOPED_TRACE(width);
        EXPECT_EQ(header->height(), 28);
        const QImage image = grabbed(*header->overdraw());
        const int rowWidth = header->width();
        for (int x : {0, rowWidth / 2, rowWidth - 1}) {
            EXPECT_EQ(at(image, x, 0).rgb(), grid.rgb()) << x;
            EXPECT_EQ(at(image, x, 27).rgb(), grid.rgb()) << x;
            EXPECT_NE(at(image, x, 1).rgb(), grid.rgb()) << x;
            EXPECT_NE(at(image, x, 26).rgb(), grid.rgb()) << x;
        }
    }
    EXPECT_EQ(header->Label1()->text(), QStringLiteral("Developer ID"));
    EXPECT_TRUE(header->Label1()->bold());
    EXPECT_TRUE(header->hasBackgroundColor());
}

TEST_F(RowsTest, HeaderIconIsHeldOnceAndShownBeforeAndAfterOpening)
{
    kx::ns::Ref<kx::ns::Object> first(icons::caution());
    kx::ns::Ref<kx::ns::Object> second(icons::note());
    settle();
    const int firstCount = first->retainCount();
    const int secondCount = second->retainCount();

    auto* none = new ncdHeaderRow(QStringLiteral("Without icon"), nullptr);
    // Given before its well has a view: shown once the well opens.
    auto* header = new ncdHeaderRow(QStringLiteral("App Store"), first.get());
    view->append(none, false);
    view->append(header, false);
    show();
    EXPECT_EQ(none->icon(), nullptr);
    EXPECT_EQ(none->iconDisplay()->NSImage(), nullptr);
    EXPECT_EQ(none->Label1()->text(), QStringLiteral("Without icon"));
    EXPECT_EQ(header->iconDisplay()->NSImage(), first.get());

    // Replaced while shown: at once, and the first one let go.
    header->setIcon(second.get());
    EXPECT_EQ(header->icon(), second.get());
    EXPECT_EQ(header->iconDisplay()->NSImage(), second.get());
    settle();
    EXPECT_EQ(first->retainCount(), firstCount);
    header->setIcon(nullptr);
    EXPECT_EQ(header->iconDisplay()->NSImage(), nullptr);
    settle();
    EXPECT_EQ(second->retainCount(), secondCount);

    // Closing lets go of the image it holds.
    header->setIcon(first.get());
    settle();
    EXPECT_GT(first->retainCount(), firstCount);
    window->Close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(first->retainCount(), firstCount);
}

TEST_F(RowsTest, HeaderTitleTakesTheHeaderTextColourOfTheCurrentAppearance)
{
    auto* header = new ncdHeaderRow(QStringLiteral("Mac App Store"), nullptr);
    view->append(header, false);
    show();
    auto titleColour = [&] {
        header->Refresh();
        settle();
        return header->Label1()->widget()->palette().color(QPalette::WindowText).rgb();
    };
    int raised = 0;
    header->updateColors.attach([&](TWStackViewItem&) { ++raised; });
    const QRgb light = titleColour();
    EXPECT_GT(raised, 0);
    window->setAppearanceName(QStringLiteral("NSAppearanceNameDarkAqua"));
    settle();
    const QRgb dark = titleColour();
    EXPECT_NE(light, dark);
    EXPECT_GT(qGray(dark), qGray(light));
}

TEST_F(RowsTest, BadgeCaptionFollowsTheCount)
{
    const struct {
        std::int64_t count;
        const char* caption;
    } cases[] = {{0, ""}, {1, "1 Warning"}, {2, "2 Warnings"}, {12, "12 Warnings"}, {-3, "-3 Warnings"}};
    for (const auto& c : cases)
        EXPECT_EQ(ncdTitleRow::badgeCaption(c.count), QString::fromUtf8(c.caption)) << c.count;

    // A translation whose plural lacks the placeholder shows it without a number.
    kx::LocalizedText::addTranslations(QStringLiteral("xx"), {{QStringLiteral("ncdTitleRow.kCaptionWarnings"),
                                                               QStringLiteral("Several warnings")}});
    kx::LocalizedText::setCurrentLanguage(QStringLiteral("xx"));
    EXPECT_EQ(ncdTitleRow::badgeCaption(5), QStringLiteral("Several warnings"));
}

TEST_F(RowsTest, BadgeIsTextWidthPlus16ByAscentPlus12AndItsLettersShowTheRowBackground)
{
    auto* title = new ncdTitleRow();
    title->setHeight(116);
    title->setTitle(QStringLiteral("Sample Dev Ltd"));
    title->setSubTitle(QStringLiteral("TeamID: A1B2C3D4E5"));
    title->setBackgroundColor(kx::Color(0x30, 0x60, 0xC0));
    title->setHasBackgroundColor(true);
    view->append(title, false);
    show();
    macOSThemeColors::updateColors();
    const QColor red = kx::ui::toQColor(macOSThemeColors::systemRedColor);

    for (std::int64_t count : {0, 1, 12}) {
        SCOPED_TRACE(count);
        title->setErrorCount(count);
        settle();
        EXPECT_EQ(title->errorCount(), count);
        const QImage image = grabbed(*title);
        const QColor background = at(image, 5, 5);
        if (count == 0) {
            for (int x = 20; x < 120; x += 4)
                EXPECT_NE(at(image, x, 20).rgb(), red.rgb()) << x;
            continue;
        }
        kx::ui::Picture scratch(1, 1);
        kx::ui::Graphics& g = scratch.Graphics();
        g.setBold(true);
        g.setTextFont(QStringLiteral("SmallSystem"));
        const double w = g.TextWidth(ncdTitleRow::badgeCaption(count));
        const double a = g.TextAscent();
        // The badge's red reaches exactly w + 16 by a + 12 from (20, 12).
        const double midY = 12 + (a + 12) / 2;
        EXPECT_EQ(at(image, 20 + 1, midY).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + w + 16 - 1.5, midY).rgb(), red.rgb());
        EXPECT_NE(at(image, 20 + w + 16 + 1, midY).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + 4, 12 + 1).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + 4, 12 + a + 12 - 1.5).rgb(), red.rgb());
        EXPECT_NE(at(image, 20 + 4, 12 + a + 12 + 1).rgb(), red.rgb());
        // Inside the text some pixels are holes showing the row's background.
        int holes = 0;
        const qreal scale = image.devicePixelRatio();
        for (int y = int((12 + 4) * scale); y < int((12 + 4 + a) * scale); ++y)
            for (int x = int((20 + 8) * scale); x < int((20 + 8 + w) * scale); ++x)
                holes += image.pixelColor(x, y).rgb() == background.rgb();
        EXPECT_GT(holes, 10);
    }
    screenshot(window->widget(), QStringLiteral("identity-title-row-badge"));
}

TEST_F(RowsTest, TitleIconStaysCentredAfterResizesAndShowsWhenSetBeforePlacing)
{
    auto* title = new ncdTitleRow();
    kx::ns::Object* picture = icons::checkmarkGreen();
    ASSERT_NE(picture, nullptr);
    title->setIcon(kx::ns::handleOf(picture));
    view->append(title, false);
    show();
    EXPECT_EQ(kx::ns::objectOfHandle(title->iconWell()->NSImage()), picture);
    for (int width : {300, 500, 181, 420}) {
        view->setWidth(width);
        settle();
        SCOPED_TRACE(width);
        EXPECT_EQ(title->iconWell()->left(), int(std::trunc((title->width() - 48) / 2.0)));
        EXPECT_EQ(title->problemCountDisplay()->left(), 20);
        EXPECT_EQ(title->titleLabel()->width(), title->width() - 40);
    }
}

TEST_F(RowsTest, HeaderAndTitleRowsRenderInAList)
{
    auto* title = new ncdTitleRow();
    title->setTitle(QStringLiteral("Sample Dev Ltd"));
    title->setSubTitle(QStringLiteral("TeamID: A1B2C3D4E5"));
    title->setIcon(kx::ns::handleOf(icons::keychainCertificateStackLarge()));
    title->setHeight(116);
    title->setBackgroundColor(Tarnkit::radoColorFromNSColor(alternating(0)));
    title->setHasBackgroundColor(true);
    view->append(title, false);
    view->append(new ncdHeaderRow(QStringLiteral("Developer ID"), icons::checkmarkGreen()), false);
    view->append(new ncdHeaderRow(QStringLiteral("Mac App Store"), nullptr), false);
    show();
    title->setErrorCount(2);
    settle();
    const QImage image = screenshot(window->widget(), QStringLiteral("identity-title-and-header-rows"));
    EXPECT_TRUE(hasContent(image));
}

} // namespace
} // namespace kxtest
