// The GUI's AppKit bridge: native colours as framework colours (RGB colours
// by their components, truncated; pattern colours through one drawn pixel),
// the drawing bracket on a framework graphics object (a second begin on the
// same graphics changes nothing), the start-up's separator colour, the
// application's current event and the workspace's icons.
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeEvent.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {

class AppKitGuiServicesTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerGuiServices();
        // Runs after the registration because it obtains its colours through the registered
        // services.
        AppKit::init();
    }
    void TearDown() override
    {
        AppKit::registerServices(nullptr);
        // The separator test changes this global, so it is put back for the tests that follow.
        Tarnkit::operatingSystemisAtLeastMojave = false;
        GuiTest::TearDown();
    }
};

// Sends a class message to NSColor and unwraps the answer to an object pointer; the arguments
// stand in the order of the selector's parts.
kx::ns::Object* colorClassSend(const char* selector, const QVariantList& arguments = {})
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSColorClass(), selector, arguments));
}

TEST_F(AppKitGuiServicesTest, NativeColoursBecomeFrameworkColours)
{
    ASSERT_EQ(AppKit::NSColorClass(), kx::ns::Class::named(QStringLiteral("NSColor")));
    struct Row {
        double r, g, b, a;
        kx::Color expected;
    };
    // The fourth expected number is transparency, the reverse of alpha: alpha 1 gives 0 and alpha
    // 0 gives 255. For the second row, 0.25 × 255 = 63.75 becomes 63.
    const Row rows[] = {
        {1.0, 0.0, 0.0, 1.0, {255, 0, 0, 0}},
        {0.5, 0.25, 0.2, 1.0, {127, 63, 51, 0}},   // fractions dropped
        {0.0, 0.0, 1.0, 0.5, {0, 0, 255, 127}},    // 255 − 127.5
        {0.0, 0.0, 0.0, 0.0, {0, 0, 0, 255}},
    };
    for (const Row& row : rows) {
        kx::ns::Object* color = colorClassSend("colorWithCalibratedRed:green:blue:alpha:", {row.r, row.g, row.b, row.a});
        EXPECT_EQ(Tarnkit::radoColorFromNSColor(color), row.expected) << row.r << " " << row.g << " " << row.b << " " << row.a;
    }
    // A system colour by the current drawing appearance.
    kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(kx::ui::Theme::kDarkAqua));
    // The same name is looked up in the theme for the same appearance, so the test holds no fixed
    // colour values. Transparency may differ by one step.
    const kx::Color label = Tarnkit::radoColorFromNSColor(colorClassSend("labelColor"));
    const kx::Color theme = *kx::ui::Theme::instance().color(QStringLiteral("labelColor"), QLatin1String(kx::ui::Theme::kDarkAqua));
    EXPECT_EQ(label.red, theme.red);
    EXPECT_NEAR(label.transparency, theme.transparency, 1);
    // The appearance is shared state; an empty name clears the choice before the pattern is
    // tested.
    kx::ui::appkit::setCurrentDrawingAppearanceName({});

    // A pattern has no RGB form: the pixel it draws answers.
    QImage tile(2, 2, QImage::Format_ARGB32_Premultiplied);
    // A single opaque colour fills the tile, so the answer does not depend on which of its pixels
    // is drawn.
    tile.fill(QColor(10, 200, 30));
    kx::ns::Object* pattern = colorClassSend("colorWithPatternImage:", {kx::ui::appkit::imageValue(tile)});
    EXPECT_EQ(Tarnkit::radoColorFromNSColor(pattern), (kx::Color{10, 200, 30, 0}));
    // Drawing the pixel needs a graphics context of its own, which must not be left as the current
    // one.
    EXPECT_EQ(kx::ui::appkit::NSGraphicsContext::current(), nullptr);
}

TEST_F(AppKitGuiServicesTest, TheDrawingBracketNestsOnceAndDrawsBottomUp)
{
    auto picture = std::make_shared<kx::ui::Picture>(4, 4);
    kx::ui::Graphics& graphics = picture->Graphics();
    // The result tells the caller whether this call opened the bracket. Only the first call does,
    // so the single endNSDrawing below is enough to leave no current context.
    ASSERT_TRUE(Tarnkit::beginNSDrawing(graphics, false));
    EXPECT_FALSE(Tarnkit::beginNSDrawing(graphics, false)); // already the current context
    // "set" makes the colour the one that NSRectFill uses next.
    kx::ns::sendMessage(colorClassSend("colorWithRed:green:blue:alpha:", {0.0, 0.0, 1.0, 1.0}), "set");
    kx::ui::appkit::NSRectFill(QRectF(0, 0, 1, 1));
    Tarnkit::endNSDrawing(graphics);
    EXPECT_EQ(kx::ui::appkit::NSGraphicsContext::current(), nullptr);
    graphics.end();
    // The native origin is at the bottom left, so the unit square at (0, 0) lands in the last of
    // the four rows: 4 − 1 − 0 = 3. The top row stays fully transparent.
    EXPECT_EQ(picture->RGBSurface().Pixel(0, 3), (kx::Color{0, 0, 255, 0}));
    EXPECT_EQ(picture->RGBSurface().Pixel(0, 0).transparency, 255);
}

TEST_F(AppKitGuiServicesTest, TheSeparatorColourFollowsTheSystem)
{
    for (bool mojave : {false, true}) {
        Tarnkit::operatingSystemisAtLeastMojave = mojave;
        // The colour is chosen during init(), so it has to run again after the flag changes. The
        // comparison is by object, not by components.
        AppKit::init();
        EXPECT_EQ(AppKit::NSColor_seperatorColorToUse(), colorClassSend(mojave ? "separatorColor" : "gridColor"));
    }
}

TEST_F(AppKitGuiServicesTest, TheApplicationAnswersTheEventBeingHandled)
{
    kx::ns::Object* application = AppKit::NSApplication_sharedApplication();
    ASSERT_NE(application, nullptr);
    // Tracking has to be in place before the press is sent, or there would be no current event to
    // ask for.
    kx::ui::InputState::install();
    QWidget widget;
    widget.setGeometry(100, 100, 200, 100);
    widget.show();
    const QPointF local(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, local, widget.mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event may live on the stack and the state can
    // be read at once.
    QApplication::sendEvent(&widget, &press);

    const kx::ns::Ref<kx::ui::NativeEvent> current = kx::ui::InputState::currentEvent();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->type(), kx::ui::NativeEvent::LeftMouseDown);
    // Both ways of asking must give the very same event object, not an equal copy.
    EXPECT_EQ(kx::ns::objectFromValue(kx::ns::sendMessage(application, "currentEvent")), current.get());
}

TEST_F(AppKitGuiServicesTest, TheWorkspaceAnswersIconsAsImages)
{
    kx::ns::Object* workspace = AppKit::NSWorkspace_sharedWorkspace();
    ASSERT_NE(workspace, nullptr);
    // The quoted form is a four-character type code, the plain one a file name extension; the
    // workspace accepts either.
    for (const QString& type : {QStringLiteral("'stop'"), QStringLiteral("pkg")}) {
        auto* icon = kx::ui::appkit::imageFromValue(kx::ns::sendMessage(workspace, "iconForFileType:", {type}));
        ASSERT_NE(icon, nullptr) << type.toStdString();
        EXPECT_EQ(icon->size(), QSizeF(32, 32));
        // The size above is in points and stays 32 × 32, while at scale 2 the image carries
        // kIconPixels on each side.
        EXPECT_EQ(icon->bestImage(2.0).size(), QSize(AppKit::kIconPixels, AppKit::kIconPixels));
    }
    // The sandbox's home is a real directory, so this asks for an icon by path instead of by type.
    auto* folder = kx::ui::appkit::imageFromValue(kx::ns::sendMessage(workspace, "iconForFile:", {m_sandbox.home()}));
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(folder->bestImage(1.0).isNull());
}

} // namespace
