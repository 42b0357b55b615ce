// Control helpers: the geometry numbers, edges, the text area's laid-out size
// and links, a label's needed height, control sizes and fonts, alpha and
// shadow on one effect, attributed strings, darkness and redisplay.
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ViewEffect.h"

#include "tests/app/core/appkit/LogCapture.h"
#include "tests/support/GuiFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeView.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using Foundation::NSSize;

// Exercises the control helpers on real controls, since many of them act on a control's native
// view and do little or nothing before there is one. The fixture installs the AppKit runtime and
// makes one window per test; a test places a control in it, shows the window, calls a helper and
// reads the result back from the Qt widget, its document or its effect. Unplaced controls are
// tested for their fallbacks. The geometry test needs no window and stands outside the fixture.
class ControlHelpersTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        m_window = std::make_shared<kx::ui::Window>();
        m_window->setBounds(100, 100, 360, 240);
    }
    void TearDown() override
    {
        // A test may have closed the window itself, so only an open one is closed; it is released
        // while the base fixture is still up.
        if (m_window->isOpen())
            m_window->Close();
        m_window.reset();
        GuiTest::TearDown();
    }

    // The window takes over the control. The returned pointer doesn't own it and is good only as
    // long as the window keeps the control, which here means until TearDown.
    template <typename T>
    T* place(std::unique_ptr<T> control, int left, int top, int width, int height)
    {
        control->setLeft(left);
        control->setTop(top);
        control->setWidth(width);
        control->setHeight(height);
        return m_window->addControl(std::move(control));
    }

    std::shared_ptr<kx::ui::Window> m_window;
};

TEST(ControlGeometryTest, GeometryNumbers)
{
    struct Scale {
        NSSize size, box;
        bool neverEnlarge;
        NSSize fit, cover;
    };
    // Fitting takes the smaller of the two ratios, covering the larger, and fractions are cut off,
    // not rounded. 400x300 in 200x200 has the ratios 0.5 and 0.667: fit gives 200x150, cover
    // 266.67x200, kept as 266x200. In the last row the fitted width is 300 * 0.225 = 67.5 and
    // becomes 67. With neverEnlarge a size smaller than the box stays as it is, while shrinking
    // works as before.
    const Scale scales[] = {
        {{400, 300}, {200, 200}, false, {200, 150}, {266, 200}},
        {{40, 30}, {100, 100}, false, {100, 75}, {133, 100}},
        {{40, 30}, {100, 100}, true, {40, 30}, {40, 30}},
        {{400, 300}, {200, 200}, true, {200, 150}, {266, 200}},
        {{300, 400}, {90, 90}, false, {67, 90}, {90, 120}},
    };
    for (const Scale& row : scales) {
        SCOPED_TRACE(testing::Message() << row.size.width << "x" << row.size.height << " in " << row.box.width << "x" << row.box.height);
        EXPECT_EQ(Tarnkit::NSSize_scaleToFitWithin(row.size, row.box, row.neverEnlarge), row.fit);
        EXPECT_EQ(Tarnkit::NSSize_scaleToCover(row.size, row.box, row.neverEnlarge), row.cover);
    }

    struct Polar {
        double x, y, radius, angle, px, py;
    };
    // Angles are in degrees, starting along positive x and turning towards positive y: radius 5 at
    // 90 degrees takes (10, 10) to (10, 15). The tolerance is needed because the cosine of 90
    // degrees doesn't come out as exactly zero in floating point.
    const Polar polars[] = {{10, 10, 5, 90, 10, 15}, {10, 10, 5, 0, 15, 10}, {0, 0, 2, 180, -2, 0}, {1, 1, 4, 270, 1, -3}};
    for (const Polar& row : polars) {
        const auto point = Tarnkit::NSPointFromCenter(row.x, row.y, row.radius, row.angle);
        EXPECT_NEAR(point.x, row.px, 1e-12);
        EXPECT_NEAR(point.y, row.py, 1e-12);
    }
    EXPECT_EQ(Tarnkit::pointDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(Tarnkit::pointDistance(3, 4, 0, 0), 5);
    EXPECT_EQ(Tarnkit::right(Foundation::NSMakeRect(5, 0, 7.5, 1)), 12.5);
    EXPECT_EQ(Tarnkit::bottom(Foundation::NSMakeRect(0, 2.5, 1, 4)), 6.5);

    struct Size {
        int size;
        double points;
    };
    // Size 3 has the same 13 points as size 0, so the font size doesn't grow or shrink steadily
    // with the number.
    for (const Size& row : {Size{0, 13}, Size{1, 11}, Size{2, 9}, Size{3, 13}})
        EXPECT_EQ(Tarnkit::systemFontSizeForControlSize(row.size), row.points) << row.size;
}

TEST_F(ControlHelpersTest, EdgesAndUnplacedControls)
{
    kxtest::LogCapture log;
    auto label = std::make_unique<kx::ui::Label>();
    label->setName(QStringLiteral("CaptionLabel"));
    label->setTop(10);
    label->setHeight(20);
    label->setLeft(4);
    label->setWidth(50);
    EXPECT_EQ(Tarnkit::bottom(*label), 30);
    EXPECT_EQ(Tarnkit::right(*label), 54);

    // Before it is placed: its own height and the log line; setters do nothing.
    EXPECT_EQ(Tarnkit::contentHeight(*label), 20);
    EXPECT_EQ(Tarnkit::alphaValue(*label), 0);
    Tarnkit::alphaValue(*label, 0.5);
    Tarnkit::addShadow(*label, 0, 2, 3, 0x00000000);
    Tarnkit::controlSize(*label, 1);
    EXPECT_FALSE(Tarnkit::isDark(*label));
    kx::ui::TextArea area;
    const auto size = Tarnkit::contentSize(area);
    EXPECT_EQ(size, NSSize{});
    EXPECT_EQ(Tarnkit::NSTextView(area), 0u);
    // The whole log is compared, so the alpha, shadow and control size calls above must stay
    // silent; only the two content measurements report a missing view, in the order they were
    // called.
    EXPECT_EQ(log.lines(), (QStringList{
        "Tarnkit.contentHeight the label \"CaptionLabel\" hasn't been added to a window yet, or doesn't have a NSView.",
        "Tarnkit.contentSize class hasn't been added to a window yet"}));
}

TEST_F(ControlHelpersTest, TextAreaSizeEditsAndLinks)
{
    auto* area = place(std::make_unique<kx::ui::TextArea>(), 10, 10, 300, 200);
    area->setStyled(true);
    m_window->Show();
    ASSERT_NE(area->handle(), 0u);
    EXPECT_EQ(Tarnkit::NSTextView(*area), area->textViewHandle());

    area->setText(QStringLiteral("one"));
    const NSSize one = Tarnkit::contentSize(*area);
    area->setText(QStringLiteral("one\ntwo\nthree"));
    const NSSize three = Tarnkit::contentSize(*area);
    EXPECT_GT(one.height, 0);
    // Heights are compared with each other and not with fixed numbers, so the test doesn't depend
    // on the font's line height.
    EXPECT_GT(three.height, one.height * 2);

    // One batch: one edit block.
    QTextDocument* document = area->styledText()->document();
    // With the stacks emptied, the batch below is the only thing that can be undone. Its two
    // insertions lie at opposite ends of the text, so without the shared edit block a single undo
    // would take back only the last one.
    document->clearUndoRedoStacks();
    Tarnkit::beginEditing(*area);
    QTextCursor(document).insertText(QStringLiteral("more "));
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" and more"));
    Tarnkit::endEditing(*area);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("more one\ntwo\nthree and more"));
    // One undo takes back the whole batch.
    document->undo();
    EXPECT_EQ(document->toPlainText(), QStringLiteral("one\ntwo\nthree"));

    area->setText(QStringLiteral("see https://example.org/page for more"));
    area->setReadOnly(true);
    // Both the read-only state and the detection setting are noted before the call, because
    // updateLinks has to find links in a read-only area and leave both settings as they were.
    const bool detecting = area->styledText()->automaticLinkDetection();
    Tarnkit::updateLinks(*area);
    EXPECT_TRUE(area->readOnly());
    EXPECT_EQ(area->styledText()->automaticLinkDetection(), detecting);
    bool linked = false;
    // The text is a single paragraph, so looking through the first block is enough. A link has its
    // own character format and therefore forms a fragment of its own. The document pointer dates
    // from before the last setText, so this also relies on the area keeping its document.
    for (QTextBlock::iterator it = document->begin().begin(); !it.atEnd(); ++it)
        linked |= it.fragment().charFormat().anchorHref() == QStringLiteral("https://example.org/page");
    EXPECT_TRUE(linked);
    screenshot(m_window->widget(), QStringLiteral("kit-text-area-links"));
}

TEST_F(ControlHelpersTest, LabelHeightFollowsItsText)
{
    auto* label = place(std::make_unique<kx::ui::Label>(), 10, 10, 120, 20);
    label->setMultiline(true);
    label->setText(QStringLiteral("A short line"));
    m_window->Show();
    const double one = Tarnkit::contentHeight(*label);
    label->setText(QStringLiteral("A much longer text that cannot fit on one line of a narrow label and wraps"));
    // The label's frame stays 120x20 while the text changes. Two equal results would mean that the
    // frame's height was returned, as it is for an unplaced label, and not the height of the
    // wrapped text.
    const double many = Tarnkit::contentHeight(*label);
    EXPECT_GT(one, 0);
    EXPECT_GT(many, one * 2);
}

TEST_F(ControlHelpersTest, ControlSizesPickTheirFonts)
{
    auto* button = place(std::make_unique<kx::ui::PushButton>(), 10, 10, 120, 24);
    m_window->Show();
    QWidget* widget = button->widget();
    // Sizes 3 and 0 share one font size, so in the last step only the NSControlSize property tells
    // them apart.
    for (int size : {1, 2, 3, 0}) {
        Tarnkit::controlSize(*button, size);
        const double expected = Tarnkit::systemFontSizeForControlSize(size);
        const QFont font = widget->font();
        // QFont answers -1 for the point size when the font was set in pixels, so whichever unit
        // is in use is read.
        const double shown = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
        EXPECT_EQ(shown, expected) << size;
        EXPECT_EQ(widget->property("NSControlSize").toInt(), size);
    }
}

TEST_F(ControlHelpersTest, AlphaAndShadowShareOneEffect)
{
    // Time stands still unless the test advances this clock, so the animated alpha further down
    // can be read both before and after it runs.
    kx::ManualClock clock;
    auto* button = place(std::make_unique<kx::ui::PushButton>(), 40, 40, 140, 32);
    m_window->Show();
    QWidget* widget = button->widget();

    Tarnkit::alphaValue(*button, 0.5);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*button), 0.5);
    // Half-transparent black, 2 points up in the platform's terms.
    Tarnkit::addShadow(*button, 3, 2, 4, 0x80000000);
    auto* effect = qobject_cast<Tarnkit::ViewEffect*>(widget->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);            // kept from before
    EXPECT_EQ(effect->shadowOffset(), QPointF(3, 2));      // y points lower on screen
    // Qt's y grows downward and the native offset's y upward, so +2 on the effect and -2 in the
    // property are the same shift.
    EXPECT_EQ(widget->property("NSShadowOffset").toPointF(), QPointF(3, -2));
    // The colour's top byte is a transparency, with 0 for opaque: 0x80 is 128, and 255 - 128
    // leaves an alpha of 127.
    EXPECT_EQ(effect->shadowColor(), QColor(0, 0, 0, 127));
    EXPECT_TRUE(kx::ns::sendMessage(button->handle(), "wantsLayer").toBool());

    // Full opacity keeps the shadow; the alpha reads through the same effect.
    Tarnkit::alphaValue(*button, 1.0);
    // The effect must be changed, never replaced: QWidget deletes its old effect when it gets
    // another, which would lose the shadow and leave this pointer dangling.
    EXPECT_EQ(widget->graphicsEffect(), effect);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*button), 1.0);
    Tarnkit::alphaValue(*button, 0.25);
    EXPECT_EQ(widget->graphicsEffect(), effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.25);

    // Through the animator: there at the end, not at once.
    Tarnkit::alphaValueAnimates(*button, 1.0);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*button), 0.25);
    clock.advanceMilliseconds(1000);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*button), 1.0);
    EXPECT_EQ(widget->graphicsEffect(), effect);

    const QImage shot = screenshot(m_window->widget(), QStringLiteral("kit-shadow"));
    ASSERT_TRUE(hasContent(shot));
    // Below the button's bottom edge the shadow darkens the background; the
    // same distance above its top edge it does not.
    const QRect frame = widget->geometry();
    const double scale = shot.devicePixelRatio();
    // The picture is in device pixels and the widget's geometry in points, so at a scale of 2 the
    // point (109, 74) is read at the pixel (218, 148).
    const auto at = [&](int x, int y) { return QColor(shot.pixel(int(x * scale), int(y * scale))).lightness(); };
    const int x = frame.center().x();
    // QRect::bottom() is the last row inside the rectangle, 71 for a top of 40 and a height of 32.
    // Both samples are therefore the third row outside the button, and only the shadow's downward
    // shift can make them differ.
    EXPECT_LT(at(x, frame.bottom() + 3), at(x, frame.top() - 3));
}

TEST_F(ControlHelpersTest, ImageWellTakesANativeImageOncePlaced)
{
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const auto image = kx::ui::appkit::NSImage::fromQImage(red);
    auto well = std::make_unique<kx::ui::ImageWell>();
    Tarnkit::NSImage(*well, image->handle());
    EXPECT_EQ(well->image(), nullptr);   // no native view yet: no effect

    auto* placed = place(std::move(well), 10, 10, 48, 48);
    m_window->Show();
    Tarnkit::NSImage(*placed, image->handle());
    ASSERT_NE(placed->image(), nullptr);
    // On a placed well a zero handle clears the picture, while on the unplaced one above even a
    // real handle changed nothing.
    Tarnkit::NSImage(*placed, 0);
    EXPECT_EQ(placed->image(), nullptr);
}

TEST_F(ControlHelpersTest, AttributedStringsCarryTheirAttributes)
{
    kxtest::LogCapture log;
    EXPECT_FALSE(Tarnkit::NSAttributedString(QStringLiteral("x"), nullptr, nullptr, nullptr));
    EXPECT_EQ(log.lines(), QStringList{"Tarnkit.NSAttributedString inNSFont = nil"});

    const auto font = kx::ui::appkit::NSFont::system(13);
    const auto made = Tarnkit::NSAttributedString(QStringLiteral("Hello"), font.get(), nullptr, nullptr);
    auto* string = dynamic_cast<kx::ui::appkit::NSAttributedString*>(made.get());
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->string(), QStringLiteral("Hello"));
    // The null arguments leave their attributes out altogether; no empty entries are stored for
    // them.
    EXPECT_EQ(string->attributes().keys(), QStringList{"NSFont"});

    // Empty text still makes a string object; of the cases here only the missing font prevents
    // one.
    const auto empty = Tarnkit::NSAttributedString(QString(), font.get(), nullptr, nullptr);
    ASSERT_TRUE(empty);
}

TEST_F(ControlHelpersTest, InvalidateMarksTheTreeLastSubviewFirst)
{
    QWidget root;
    auto* first = new QWidget(&root);
    auto* firstInner = new QWidget(first);
    auto* second = new QWidget(&root);
    auto* secondInner = new QWidget(second);
    const auto handleOf = [](QWidget* w) { return kx::ui::appkit::handleOfView(w); };
    QList<kx::ns::Handle> marked;
    const kx::ns::Class* view = kx::ns::Class::named(QStringLiteral("NSView"));
    // The method is replaced on the class, so the change holds for every NSView in the process.
    // The replacement writes to a local list by reference and must be taken out again before this
    // test ends. It passes the call on to the previous implementation, so views are still marked
    // for redisplay.
    const auto previous = view->instanceMethod("setNeedsDisplay:");
    ASSERT_TRUE(previous.has_value());
    view->replaceMethod("setNeedsDisplay:", [&marked, previous](kx::ns::Handle self, const QByteArray& selector, const QVariantList& arguments) {
        marked << self;
        return previous->implementation(self, selector, arguments);
    }, "v@:c");
    Tarnkit::NSView_invalidate(handleOf(&root));
    Tarnkit::NSView_invalidate(0);
    view->replaceMethod("setNeedsDisplay:", previous->implementation, "v@:c");
    // Children come before their parent and later siblings before earlier ones, with the root
    // last. The call with a zero handle adds no entry.
    EXPECT_EQ(marked, (QList<kx::ns::Handle>{handleOf(secondInner), handleOf(second), handleOf(firstInner), handleOf(first), handleOf(&root)}));
}

} // namespace
