// The selection rectangle: the system style and the two shapes (inset and
// radius), values stored before the canvas opens, the effect view shown,
// hidden and emphasized, the colours that fill it (grabs), placing it in
// document coordinates wherever the document has scrolled, the owner
// events, and a look at a whole scroll view in both bar styles.
#include "tests/app/controls/lists/ScrollViewFixture.h"

#include "app/controls/lists/ListBoxForScrollView.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NativeView.h"

#include <gtest/gtest.h>

namespace {

using Background = TWScrollView::selectionBackgroundValue;
using Style = TWScrollView::selectionStyleValue;

// Checks the selection rectangle both by its numbers (inset, frame, corner radius) and by the
// pixels it ends up showing. The style decides inset and radius, the background decides whether
// the effect view or a plain colour fills it, and the document's position decides where it is
// drawn. The helpers read the native views through messages sent by name, and take colours from a
// screenshot of the scroll view, so a fill is judged as displayed rather than as stored. The
// effect view exists only once the scroll view has opened in a window, which is why one test sets
// its values earlier.
class TWScrollViewSelectionTest : public kxtest::ScrollViewTest {
protected:
    static double cornerRadius(kx::ns::Handle view)
    {
        kx::ns::Object* layer = kx::ns::objectFromValue(kx::ns::sendMessage(view, "layer"));
        // −1 stands for a view without a layer. None of the tests expects it, so a missing layer
        // fails the comparison instead of passing as radius 0.
        return layer ? kx::ns::sendMessage(layer, "cornerRadius").toDouble() : -1;
    }
    static kx::ns::Handle effectOf(const TWScrollView* view) { return kx::ns::Handle(view->selectionRectNSVisualEffectView); }
    static bool effectHidden(const TWScrollView* view) { return kx::ns::sendMessage(effectOf(view), "isHidden").toBool(); }
    // The colour in the middle of the rectangle as the scroll view shows it.
    QColor selectionPixel(TWScrollView* view, const QString& name)
    {
        const QImage image = screenshot(view->widget(), name);
        const QRect rect = view->selectionRect()->frame();
        // The rectangle's frame is in points and pixelColor counts device pixels, so the point is
        // scaled: at a ratio of 2, (100, 39) is read at (200, 78).
        return image.pixelColor(rect.center() * image.devicePixelRatio());
    }
    static QColor system(const char* name) { return kx::ui::toQColor(*kx::ui::Theme::instance().color(QLatin1String(name))); }
};

TEST_F(TWScrollViewSelectionTest, ShapesFollowTheSystemAndKeepTheirInsetForOtherValues)
{
    TWScrollView* view = addScrollView();
    view->setScrollbarVertically(false);
    // Comes after the bar is hidden, because hiding it lays the view out and would overwrite this
    // width. 222 is unlike any width the layout gives, so the figures below can only come from the
    // clip view: 222 − 2 × 12 = 198.
    view->clipView()->setWidth(222);
    ASSERT_NE(view->selectionRectNSVisualEffectView, 0);

    view->setSelectionStyle(Style::followSystem);
    EXPECT_EQ(view->selectionStyle(), Style::followSystem);
    EXPECT_EQ(view->effectiveSelectionStyle(), Style::roundedInset);
    EXPECT_EQ(view->hPadding, 12);
    EXPECT_EQ(view->selectionRect()->left(), 12);
    EXPECT_EQ(view->selectionRect()->width(), 198);
    EXPECT_DOUBLE_EQ(cornerRadius(effectOf(view)), 6);
    EXPECT_DOUBLE_EQ(cornerRadius(view->selectionRect()->handle()), 6);

    view->setSelectionStyle(Style::fullWidth);
    EXPECT_EQ(view->hPadding, 0);
    EXPECT_EQ(view->selectionRect()->frame().left(), 0);
    EXPECT_EQ(view->selectionRect()->width(), 222);
    EXPECT_DOUBLE_EQ(cornerRadius(effectOf(view)), 0);

    // Brings the inset back to 12 first. After fullWidth it was 0, and a kept inset could not be
    // told from a cleared one.
    view->setSelectionStyle(Style::roundedInset);
    view->setSelectionStyle(Style(3));
    EXPECT_EQ(int(view->effectiveSelectionStyle()), 3);
    EXPECT_EQ(view->hPadding, 12) << "an unknown style keeps the inset";
    EXPECT_EQ(view->selectionRect()->left(), 12);

    startAt(QStringLiteral("10.15"));
    // The style is set again after the change of system, and followSystem now resolves to the full
    // width instead of the inset shape it gave at the top of the test.
    view->setSelectionStyle(Style::followSystem);
    EXPECT_EQ(view->effectiveSelectionStyle(), Style::fullWidth);
}

TEST_F(TWScrollViewSelectionTest, ValuesSetBeforeOpeningApplyAtTheOpening)
{
    auto made = std::make_unique<TWScrollView>();
    made->setSelectionBackground(Background::selectionMaterial);
    made->setSelectionStyle(Style::roundedInset);
    EXPECT_EQ(made->effectiveSelectionStyle(), Style::roundedInset);
    // The setters only store their values here, while effectiveSelectionStyle already answers from
    // the stored style. The inset is applied when the window shows the view and the effect view is
    // made.
    EXPECT_EQ(made->hPadding, 0) << "nothing changes before the effect view exists";
    TWScrollView* view = window->addControl(std::move(made));
    window->Show();
    ASSERT_NE(view->selectionRectNSVisualEffectView, 0);
    EXPECT_FALSE(effectHidden(view));
    EXPECT_EQ(view->hPadding, 12);

    view->setSelectionBackground(Background::solidColor);
    EXPECT_TRUE(effectHidden(view));
}

TEST_F(TWScrollViewSelectionTest, FillsAreTheSystemsTheOwnersOrTheMaterials)
{
    TWScrollView* view = addScrollView();
    kx::ui::Canvas* doc = addDocument(300, 600);
    doc->setTransparent(true); // the rectangle lies behind the document
    view->setDocument(doc);
    // Full width and a height of one row give a plain bar at 26 to 52 points in the document,
    // whose middle is sampled well away from its edges.
    view->setSelectionStyle(Style::fullWidth);
    view->selectionRect()->setHeight(26);
    view->selectionRect()->setVisible(true);
    view->selectionRectMoveTo(26);

    // Refreshes the shared colours before one is read, so the expected fill and the drawn one come
    // from the same appearance.
    macOSThemeColors::updateColors();
    const QColor systemFill = kx::ui::toQColor(macOSThemeColors::listSelectedBackgroundColor);
    EXPECT_EQ(selectionPixel(view, QStringLiteral("selection-solid")), systemFill);
    // The fourth component counts transparency, not opacity: 0 is solid, which is why the pixel
    // equals a fully opaque QColor(200, 40, 40).
    view->setCustomSelectionColor(kx::Color{200, 40, 40, 0});
    EXPECT_EQ(selectionPixel(view, QStringLiteral("selection-custom")), QColor(200, 40, 40));
    // An empty optional removes the owner's colour and brings the system's back; it does not mean
    // black or no fill.
    view->setCustomSelectionColor(std::nullopt);
    EXPECT_EQ(selectionPixel(view, QStringLiteral("selection-solid-again")), systemFill);

    view->setSelectionBackground(Background::selectionMaterial);
    EXPECT_FALSE(kx::ns::sendMessage(effectOf(view), "isEmphasized").toBool());
    EXPECT_EQ(selectionPixel(view, QStringLiteral("selection-material")), system("unemphasizedSelectedContentBackgroundColor"));
    view->setSelectionBackground(Background::selectionMaterialEmphasized);
    EXPECT_TRUE(kx::ns::sendMessage(effectOf(view), "isEmphasized").toBool());
    EXPECT_EQ(selectionPixel(view, QStringLiteral("selection-emphasized")), system("selectedContentBackgroundColor"));
}

TEST_F(TWScrollViewSelectionTest, PlacingIsInDocumentCoordinatesWhereverTheDocumentScrolled)
{
    TWScrollView* view = addScrollView(20, 30);
    view->insets = Foundation::NSEdgeInsets{6, 0, 0, 0};
    kx::ui::Canvas* doc = addDocument(300, 1000);
    view->setDocument(doc);
    view->vScrollbar()->setValue(50);
    view->selectionRectMoveTo(3 * 26);
    // The document's top is the inset less the scrolled amount, 6 − 50 = −44, so row 3 at 78 lands
    // at 34. At value 10 the document's top is −4 and the rectangle follows to 74 without being
    // placed again.
    EXPECT_EQ(view->selectionRect()->top(), doc->top() + 78);
    EXPECT_EQ(view->selectionRect()->top(), 6 - 50 + 78);
    view->vScrollbar()->setValue(10);
    EXPECT_EQ(view->selectionRect()->top(), doc->top() + 78) << "it scrolls with the document";

    // The fraction of the height is dropped, not rounded: 26.9 becomes 26. The top is again
    // counted from the document, −4 + 26 = 22.
    view->setSelectionRect(5, 26, 100, 26.9);
    EXPECT_EQ(view->selectionRect()->frame(), QRect(5, doc->top() + 26, 100, 26));
}

TEST_F(TWScrollViewSelectionTest, OwnerEventsAndTheListDocumentHearOfStyleChanges)
{
    TWScrollView* view = addScrollView();
    ListBoxForScrollView* list = window->addControl(std::make_unique<ListBoxForScrollView>());
    int listHeard = 0;
    // Attached before the list is hosted, so the total of 2 below also shows that hosting raises
    // no style change by itself.
    list->scrollViewStyleChangedEvent.attach([&](ListBoxForScrollView&) { ++listHeard; });
    view->setDocument(list);
    view->updateSelectionBackgroundStyle(); // nobody handles it: nothing happens

    int styles = 0;
    int backgrounds = 0;
    view->styleChanged.attach([&](TWScrollView&) { ++styles; });
    view->updateSelectionBackgroundStyleEvent.attach([&](TWScrollView&) { ++backgrounds; });
    view->setSelectionStyle(Style::fullWidth);
    // The same style a second time still raises both events, as the setter does not compare with
    // the old value. Handlers must cope with being called when nothing has changed.
    view->setSelectionStyle(Style::fullWidth);
    EXPECT_EQ(styles, 2);
    EXPECT_EQ(listHeard, 2);
    view->updateSelectionBackgroundStyle();
    EXPECT_EQ(backgrounds, 1);
}

TEST_F(TWScrollViewSelectionTest, ScrollViewsInBothStylesWithASelectionLookRight)
{
    window->setBounds(100, 100, 440, 320);
    const auto makeView = [this](int left, AppKit::NSScrollerStyleValue style) {
        TWScrollView* view = addScrollView(left, 10, 200, 300);
        view->setScrollbarStyle(style);
        auto canvas = std::make_unique<kx::ui::Canvas>();
        // Wider and taller than either clip view, so both directions can scroll. The height of 26
        // × 30 = 780 matches the 30 rows painted below.
        canvas->setFrame(400, 400, 320, 26 * 30);
        canvas->setTransparent(true);
        canvas->Paint.attach([](kx::ui::Canvas& c, kx::ui::PaintContext& g, const QList<QRect>&) {
            for (int row = 0; row < 30; ++row) {
                g.setDrawingColor(row % 2 ? kx::Color{0, 0, 0, 0} : kx::Color{90, 90, 90, 0});
                g.DrawText(QStringLiteral("Row %1 of the document").arg(row), 12, row * 26 + 18);
            }
            Q_UNUSED(c)
        });
        kx::ui::Canvas* doc = window->addControl(std::move(canvas));
        view->setDocument(doc);
        view->setSelectionStyle(Style::roundedInset);
        view->setSelectionBackground(Background::selectionMaterialEmphasized);
        view->selectionRect()->setHeight(26);
        view->selectionRect()->setVisible(true);
        view->selectionRectMoveTo(3 * 26);
        // Scrolling comes last, after the rectangle is placed, so the picture also shows it moving
        // with the document: row 3 ends up at 78 − 40 = 38.
        view->vScrollbar()->setValue(40);
        return view;
    };
    TWScrollView* overlay = makeView(10, AppKit::NSScrollerStyleValue::overlay);
    TWScrollView* legacy = makeView(230, AppKit::NSScrollerStyleValue::legacy);
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("scroll-views-overlay-and-legacy"));
    ASSERT_TRUE(hasContent(image));
    const qreal dpr = image.devicePixelRatio();
    // The selection shows through the transparent document, inset in both.
    const QColor selected = system("selectedContentBackgroundColor");
    for (TWScrollView* view : {overlay, legacy}) {
        // The rectangle's frame is relative to its scroll view, but the screenshot is of the
        // window's content, hence the shift by the view's corner.
        const QRect rect = view->selectionRect()->frame().translated(view->frame().topLeft());
        // Sampled near the right end, past the row's text, and at half height, clear of the
        // rounded corners. In the overlay view the rectangle spans 12 to 187, so x is 183, just
        // short of the bar that starts at 184.
        EXPECT_EQ(image.pixelColor(QPoint(rect.right() - 4, rect.center().y()) * dpr), selected);
        EXPECT_NE(image.pixelColor(QPoint(view->left() + 6, rect.center().y()) * dpr), selected) << "12 points in from the edge";
    }
    EXPECT_EQ(overlay->clipView()->width(), 200) << "the overlay bar floats over the content";
    EXPECT_EQ(legacy->clipView()->width(), 184);
}

} // namespace
