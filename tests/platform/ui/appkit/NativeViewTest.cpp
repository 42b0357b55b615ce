// Native view messages on framework widgets: frames bottom-up in the
// superview, autoresizing when the superview's size changes, ordering among
// siblings, the view tree, conversions, backing rectangles, frame-change
// notifications and layer values; and a look at boxes of the custom type.
#include "platform/core/RuntimeException.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "tests/platform/ui/appkit/AppKitTestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

using namespace appkittest;
using kx::ui::Theme;
using kx::ui::appkit::viewOfHandle;

namespace {

// Drives framework widgets through native view messages and compares the answers with what the
// underlying Qt widgets report. The tests build views by class name, hang them under a shown
// window's content view, send selectors and then read back either the message answer or the
// widget's own geometry and pixels. Messages measure y up from the superview's bottom edge while
// widgets measure it down from the top, so many expected values are that flip worked out by hand.
// Observers go to the shared default notification centre and capture test locals by reference, so
// the tests take them off again before those locals die.
class NativeViewTest : public kxtest::GuiTest {};

// Keeps the order of the answer, which the sibling test reads as back to front: the first handle
// lies under the later ones.
QList<Handle> subviews(Handle view)
{
    QList<Handle> result;
    for (const QVariant& value : send(view, "subviews").toList())
        result << handle(value);
    return result;
}

// Takes components from 0 to 255 and divides them by 255, so a colour set here can be compared
// directly with a QColor pixel read from a screenshot.
QVariant color(int r, int g, int b)
{
    return send("NSColor", "colorWithRed:green:blue:alpha:", {r / 255.0, g / 255.0, b / 255.0, 1.0});
}

TEST_F(NativeViewTest, BoxFrameIsBottomUpInATallerParent)
{
    // The content's height of 300 enters the expected geometry below, so changing it moves the
    // parent's expected top.
    ShownWindow shown(400, 300);
    const Handle parent = makeView("NSView", QRectF(20, 30, 300, 200));
    send(shown.content, "addSubview:", {kx::ns::handleValue(parent)});
    const Handle box = makeView("NSBox", QRectF(10, 20, 100, 50));
    send(parent, "addSubview:", {kx::ns::handleValue(box)});

    // The parent: 30 up from the content's bottom, so 300 - 30 - 200 = 70 down.
    EXPECT_EQ(viewOfHandle(parent)->geometry(), QRect(20, 70, 300, 200));
    // The box: 20 up from the parent's bottom edge: 200 - 20 - 50 = 130 down.
    EXPECT_EQ(viewOfHandle(box)->geometry(), QRect(10, 130, 100, 50));
    EXPECT_EQ(send(box, "frame").toRectF(), QRectF(10, 20, 100, 50));
    EXPECT_EQ(send(box, "bounds").toRectF(), QRectF(0, 0, 100, 50));
    EXPECT_EQ(handle(send(box, "superview")), parent);
    EXPECT_EQ(handle(send(box, "window")), shown.window->handle());
    EXPECT_EQ(send(box, "className").toString(), QStringLiteral("NSBox"));

    // Fractions are kept while the widget stays where they put it.
    send(box, "setFrame:", {QRectF(0, 5.6, 16, 4.8)});
    // A widget's geometry holds whole numbers, so 5.6 and 4.8 can't be recovered from it; the
    // exact frame has to be remembered beside the widget.
    EXPECT_EQ(send(box, "frame").toRectF(), QRectF(0, 5.6, 16, 4.8));

    // Points and rectangles between views, and to the window (nil).
    EXPECT_EQ(send(box, "convertPoint:toView:", {QPointF(1, 2), kx::ns::handleValue(parent)}).toPointF(), QPointF(1, 7.6));
    // Back to whole numbers, so that the box's origin in its parent is exactly (10, 20) for the
    // next two conversions.
    send(box, "setFrame:", {QRectF(10, 20, 100, 50)});
    // The rectangle at the box's origin is (10, 20, 10, 10) in the parent, so both routes to the
    // window must give the same answer without the test knowing where the window places its
    // content.
    EXPECT_EQ(send(box, "convertRect:toView:", {QRectF(0, 0, 10, 10), QVariant()}).toRectF(),
              send(parent, "convertRect:toView:", {QRectF(10, 20, 10, 10), QVariant()}).toRectF());
    // The opposite direction: the box's own origin, seen from the parent, is the origin of its
    // frame.
    EXPECT_EQ(send(parent, "convertPoint:fromView:", {QPointF(0, 0), kx::ns::handleValue(box)}).toPointF(), QPointF(10, 20));
}

TEST_F(NativeViewTest, AutoresizingMasksFollowTheSuperviewsNewSize)
{
    ShownWindow shown(500, 400);
    struct Case {
        // A sum of the native resizing bits: 1 left margin, 2 width, 4 right margin, 8 bottom
        // margin, 16 height. So 26 is 2 + 8 + 16.
        int mask;
        // The view's expected frame after the superview has grown by 100 across and 60 up, still
        // measured from the bottom left. For mask 26 the 60 splits into 15 for the margin and 45
        // for the height, giving y = 10 + 15 = 25 and height = 30 + 45 = 75.
        QRectF after;
    };
    // Superview 200×100 → 300×160; the view starts at (10, 10, 180, 30).
    const Case cases[] = {
        {0, {10, 10, 180, 30}},     // nothing flexible: the bottom-left corner stays
        {2, {10, 10, 280, 30}},     // width
        {10, {10, 70, 280, 30}},    // width and bottom margin: it keeps its distance from the top
        {18, {10, 10, 280, 90}},    // width and height
        {26, {10, 25, 280, 75}},    // bottom margin (10) and height (30) share 60 as 10 : 30
        {1 | 4, {60, 10, 180, 30}}, // both side margins share 100 as 10 : 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const Handle parent = makeView("NSView", QRectF(0, 0, 200, 100));
        send(shown.content, "addSubview:", {kx::ns::handleValue(parent)});
        const Handle view = makeView("NSBox", QRectF(10, 10, 180, 30));
        send(parent, "addSubview:", {kx::ns::handleValue(view)});
        // The mask is set while the superview still measures 200×100, since that size is the base
        // from which the growth is worked out.
        send(view, "setAutoresizingMask:", {c.mask});
        EXPECT_EQ(send(view, "autoresizingMask").toInt(), c.mask);

        // Resizing the superview is the sole trigger here; the view itself gets no frame message
        // after its creation, so a changed frame comes from the mask.
        send(parent, "setFrame:", {QRectF(0, 0, 300, 160)});
        EXPECT_EQ(send(view, "frame").toRectF(), c.after);
        // Once detached, the parent is the test's to delete. Qt deletes child widgets along with
        // their parent, so the box goes too and the next case starts from new views.
        send(parent, "removeFromSuperview");
        delete viewOfHandle(parent);
    }
}

// A view with state but nothing that follows its frame hears none of its own
// events; what it later asks for must still start from where it is now.
TEST_F(NativeViewTest, WhatAViewAsksForLaterFollowsItsCurrentSuperview)
{
    ShownWindow shown(500, 400);
    const Handle first = makeView("NSView", QRectF(0, 0, 200, 100));
    const Handle second = makeView("NSView", QRectF(0, 200, 200, 100));
    send(shown.content, "addSubview:", {kx::ns::handleValue(first)});
    send(shown.content, "addSubview:", {kx::ns::handleValue(second)});
    const Handle view = makeView("NSBox", QRectF(10, 10, 180, 30));
    send(first, "addSubview:", {kx::ns::handleValue(view)});
    // Gives the view some kept state while it is still in the first superview, before the move to
    // the second.
    send(view, "setWantsLayer:", {true});
    send(view, "removeFromSuperview");
    send(second, "addSubview:", {kx::ns::handleValue(view)});

    // Asked for after the move, so the starting size must be that of the second superview. One
    // remembered from the first would make the next two resizes come out wrong.
    send(view, "setAutoresizingMask:", {2});
    // The first superview grows by 200. If the view still followed it, its width would become 380
    // instead of staying at 180.
    send(first, "setFrame:", {QRectF(0, 0, 400, 100)});
    EXPECT_EQ(send(view, "frame").toRectF(), QRectF(10, 10, 180, 30)) << "the old superview's resize";
    // The second superview grows from 200 to 300, and the flexible width takes the whole 100: 180
    // + 100 = 280.
    send(second, "setFrame:", {QRectF(0, 200, 300, 100)});
    EXPECT_EQ(send(view, "frame").toRectF(), QRectF(10, 10, 280, 30)) << "the new superview's resize";

    QList<QVariantMap> posted;
    auto* center = kx::ns::NotificationCenter::defaultCenter();
    const Handle token = center->addObserver(QStringLiteral("NSViewFrameDidChangeNotification"), view,
                                             [&](const QVariantMap& note) { posted << note; });
    send(view, "setPostsFrameChangedNotifications:", {true});
    // The view gets no message itself. Its width follows from 280 to 300, and that indirect change
    // must be posted as well.
    send(second, "setFrame:", {QRectF(0, 200, 320, 100)});
    EXPECT_FALSE(posted.isEmpty()) << "a resize that follows the superview posts";
    // With no mask left, the request for notifications is the one remaining reason to follow the
    // view's frame, and it must be enough by itself.
    send(view, "setAutoresizingMask:", {0});
    // Empties the list so that the next check can't be satisfied by the earlier resize.
    posted.clear();
    send(view, "setFrameOrigin:", {QPointF(20, 10)});
    EXPECT_FALSE(posted.isEmpty()) << "a move posts";
    // The callback holds a reference to the local list, and the default centre outlives this test.
    center->removeObserver(token);
}

TEST_F(NativeViewTest, SubviewsArePlacedBelowOrAboveASibling)
{
    ShownWindow shown;
    // All five views share one frame, so nothing but their order among the siblings tells them
    // apart.
    const Handle a = makeView("NSView", QRectF(0, 0, 50, 50));
    const Handle b = makeView("NSView", QRectF(0, 0, 50, 50));
    const Handle c = makeView("NSBox", QRectF(0, 0, 50, 50));
    const Handle d = makeView("NSBox", QRectF(0, 0, 50, 50));
    const Handle e = makeView("NSBox", QRectF(0, 0, 50, 50));
    send(shown.content, "addSubview:", {kx::ns::handleValue(a)});
    send(shown.content, "addSubview:", {kx::ns::handleValue(b)});
    const auto value = [](Handle h) { return kx::ns::handleValue(h); };
    const QList<Handle> before = subviews(shown.content);

    // NSWindowBelow (-1) b: between a and b.
    send(shown.content, "addSubview:positioned:relativeTo:", {value(c), -1, value(b)});
    // NSWindowAbove (1) a: just above a, below c.
    send(shown.content, "addSubview:positioned:relativeTo:", {value(d), 1, value(a)});
    // Below with no sibling: under everything.
    send(shown.content, "addSubview:positioned:relativeTo:", {value(e), -1, QVariant()});

    QList<Handle> expected = before;
    expected.removeAll(a);
    expected.removeAll(b);
    // Picks out the five views made here, so any other subviews the content may have don't disturb
    // the comparison.
    const QList<Handle> ours = [&] {
        QList<Handle> list;
        for (Handle h : subviews(shown.content))
            if (h == a || h == b || h == c || h == d || h == e)
                list << h;
        return list;
    }();
    // Starting from a, b: putting c below b gives a, c, b; putting d above a gives a, d, c, b;
    // putting e below everything gives e, a, d, c, b.
    EXPECT_EQ(ours, (QList<Handle>{e, a, d, c, b}));

    send(c, "setHidden:", {true});
    EXPECT_TRUE(send(c, "isHidden").toBool());
    EXPECT_TRUE(viewOfHandle(c)->isHidden());
    send(c, "removeFromSuperview");
    EXPECT_FALSE(subviews(shown.content).contains(c));
    // An empty variant is how nil comes back: a removed view has no superview.
    EXPECT_EQ(send(c, "superview"), QVariant());
    // The view was detached first, so nothing else owns the widget and the test must delete it.
    // Its handle value is still in hand for the next check.
    delete viewOfHandle(c);
    // A destroyed view's handle answers nothing.
    EXPECT_EQ(send(c, "frame"), QVariant());
}

TEST_F(NativeViewTest, FrameChangesArePostedOnlyWhenAsked)
{
    ShownWindow shown;
    const Handle view = makeView("NSView", QRectF(0, 0, 50, 50));
    send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    QList<QVariantMap> posted;
    auto* center = kx::ns::NotificationCenter::defaultCenter();
    // Object 0 matches any sender, so the sender has to be checked separately below.
    const Handle token = center->addObserver(QStringLiteral("NSViewFrameDidChangeNotification"), 0,
                                             [&](const QVariantMap& note) { posted << note; });

    send(view, "setFrame:", {QRectF(0, 0, 60, 50)});
    // The frame did change here, but posting is off until a view asks for it.
    EXPECT_TRUE(posted.isEmpty());
    send(view, "setPostsFrameChangedNotifications:", {true});
    send(view, "setFrame:", {QRectF(0, 0, 70, 50)});
    // Must stop the test on failure, as last() on an empty list is undefined.
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(handle(posted.last().value("object")), view);
    // The count is compared before and after rather than with a fixed number, so one frame change
    // may post more than once.
    const qsizetype afterResize = posted.size();
    send(view, "setFrameOrigin:", {QPointF(5, 5)});
    EXPECT_GT(posted.size(), afterResize); // a move posts too
    center->removeObserver(token);

    // An observer's exception does not cross Qt's event delivery: it reaches
    // the code that set the frame.
    const Handle thrower = center->addObserver(QStringLiteral("NSViewFrameDidChangeNotification"), view, [](const QVariantMap&) {
        throw kx::RuntimeException(QStringLiteral("observer failed"));
    });
    EXPECT_THROW(send(view, "setFrame:", {QRectF(0, 0, 80, 50)}), kx::RuntimeException);
    // The frame is already in place when the observer throws, so the exception doesn't undo the
    // change.
    EXPECT_EQ(send(view, "frame").toRectF(), QRectF(0, 0, 80, 50));
    center->removeObserver(thrower);
}

TEST_F(NativeViewTest, AScrollViewsContentViewPostsBoundsChangesWhenScrolled)
{
    ShownWindow shown;
    auto* area = new QScrollArea(kx::ui::appkit::viewOfHandle(shown.content));
    auto* document = new QWidget;
    // Far taller than the 150 high area, which gives the scroll bar a range well beyond the values
    // of 40 and 90 used below.
    document->resize(400, 2000);
    area->setWidget(document);
    area->setGeometry(0, 0, 200, 150);
    area->show();
    // The area is a plain Qt widget that no message created, so it is entered by hand: its address
    // serves as the handle and a class is named for it.
    const Handle scroll = Handle(quintptr(area));
    kx::ns::NativeHandles::add(scroll, cls("RDOScrollView"));
    const Handle clip = handle(send(scroll, "contentView"));
    // The content view is the area's own viewport widget, not a wrapper around it. The later
    // messages to the clip handle rely on that.
    ASSERT_EQ(kx::ui::appkit::viewOfHandle(clip), area->viewport());

    QList<Handle> posted;
    auto* center = kx::ns::NotificationCenter::defaultCenter();
    const Handle token = center->addObserver(QStringLiteral("NSViewBoundsDidChangeNotification"), clip,
                                             [&](const QVariantMap& note) { posted << handle(note.value("object")); });
    // Scrolls before the clip view has asked for notifications, so the observer must stay silent
    // although the bounds move.
    area->verticalScrollBar()->setValue(40);
    EXPECT_TRUE(posted.isEmpty());
    send(clip, "setPostsBoundsChangedNotifications:", {true});
    area->verticalScrollBar()->setValue(90);
    EXPECT_EQ(posted, QList<Handle>{clip});
    // The bounds' origin is the scroll offset: with the bar at 90, the visible part of the
    // document starts 90 down.
    EXPECT_EQ(send(clip, "bounds").toRectF().topLeft(), QPointF(0, 90));
    center->removeObserver(token);
    // Matches the manual add above, and comes while the area still exists.
    kx::ns::NativeHandles::remove(scroll);
}

TEST_F(NativeViewTest, BackingRectanglesFollowTheScreensScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The screen is scripted before the window is made, so that the window comes up with this
        // scale.
        kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("Main"), QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875), scale}});
        ShownWindow shown;
        const QRectF points = send(shown.content, "convertRectFromBacking:", {QRectF(0, 0, 400, 300)}).toRectF();
        // Backing rectangles count device pixels: at scale 2, 400×300 pixels are 200×150 points,
        // and at scale 1 the numbers stay the same.
        EXPECT_EQ(points, QRectF(0, 0, 400 / scale, 300 / scale));
        EXPECT_EQ(send(shown.content, "convertRectToBacking:", {points}).toRectF(), QRectF(0, 0, 400, 300));
        EXPECT_EQ(send(shown.window->handle(), "backingScaleFactor").toDouble(), scale);
    }
    // The scripted screens aren't tied to this test's lifetime, so they are dropped explicitly.
    kx::ui::Screens::script(std::nullopt);
}

TEST_F(NativeViewTest, LayerValuesAlphaAndALookAtCustomBoxes)
{
    ShownWindow shown(260, 120);
    const Handle back = makeView("NSBox", QRectF(0, 0, 260, 120));
    // Type 4 is the custom box type, which draws the fill and border it is given. Without a border
    // this one is a plain white ground for the pixel checks.
    send(back, "setBoxType:", {4});
    send(back, "setBorderWidth:", {0.0});
    send(back, "setFillColor:", {color(255, 255, 255)});
    send(shown.content, "addSubview:", {kx::ns::handleValue(back)});

    // What the program's box maker sends, in its order.
    const Handle box = makeView("NSBox", QRectF(20, 20, 100, 80));
    send(box, "setAutoresizingMask:", {18});
    send(box, "setWantsLayer:", {true});
    send(box, "setBoxType:", {4});
    // The box's own border is zero wide, so the red line found later can come from nowhere but the
    // layer.
    send(box, "setBorderWidth:", {0.0});
    send(box, "setFillColor:", {color(40, 120, 220)});
    send(shown.content, "addSubview:", {kx::ns::handleValue(box)});
    const Handle layer = handle(send(box, "layer"));
    ASSERT_NE(layer, 0u);
    EXPECT_EQ(handle(send(box, "layer")), layer); // one layer per view
    send(layer, "setCornerRadius:", {12.0});
    send(layer, "setBorderWidth:", {3.0});
    // The layer takes the CGColor of a colour object, while the box messages take the colour
    // object itself.
    send(layer, "setBorderColor:", {sendTo(color(200, 30, 30), "CGColor")});
    EXPECT_EQ(send(layer, "cornerRadius").toDouble(), 12.0);
    EXPECT_EQ(send(layer, "borderWidth").toDouble(), 3.0);
    // Layer-only messages are taken and change nothing.
    send(box, "updateLayer");
    send(box, "setCanDrawSubviewsIntoLayer:", {true});
    send(box, "setAllowsVibrancy:", {true});

    const Handle framed = makeView("NSBox", QRectF(140, 20, 100, 80));
    send(framed, "setBoxType:", {4});
    send(framed, "setBorderWidth:", {2.0});
    // Here the border and corners are set on the box itself, with no layer asked for, so both ways
    // of drawing a frame appear in one picture.
    send(framed, "setCornerRadius:", {8.0});
    send(framed, "setBorderColor:", {color(30, 150, 60)});
    send(framed, "setFillColor:", {color(220, 240, 220)});
    send(shown.content, "addSubview:", {kx::ns::handleValue(framed)});
    send(framed, "setAlphaValue:", {0.5});
    EXPECT_DOUBLE_EQ(send(framed, "alphaValue").toDouble(), 0.5);

    // Lets pending layout and paint events run before the window is captured.
    QApplication::processEvents();
    const QImage image = screenshot(shown.window->widget(), QStringLiteral("appkit-boxes"));
    ASSERT_TRUE(hasContent(image));
    const double dpr = image.devicePixelRatio();
    // Takes positions in points and scales them to image pixels, so the checks hold on screens of
    // any scale.
    const auto pixel = [&](int x, int y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    // The picture shows the whole window widget, so each position needs the content view's offset
    // within it.
    const QPoint origin = viewOfHandle(shown.content)->mapTo(shown.window->widget(), QPoint(0, 0));
    // The blue box's middle, its rounded corner (clipped: the white back shows), its red border.
    EXPECT_EQ(pixel(origin.x() + 70, origin.y() + 60), QColor(40, 120, 220));
    // The box's top is 120 - 20 - 80 = 20 down, so (20, 20) is its very corner, which a radius of
    // 12 cuts off.
    EXPECT_EQ(pixel(origin.x() + 20, origin.y() + 20), QColor(255, 255, 255));
    // One pixel below the box's top edge, inside the 3 wide border.
    EXPECT_EQ(pixel(origin.x() + 70, origin.y() + 21), QColor(200, 30, 30));
    // The half-transparent box over white.
    const QColor faded = pixel(origin.x() + 190, origin.y() + 60);
    // Half of 240 and half of 255 give about 247. A tolerance of 3 still tells this from an opaque
    // box (240) and from the bare white behind it (255).
    EXPECT_NEAR(faded.green(), (240 + 255) / 2, 3);
}

TEST_F(NativeViewTest, ABoxGivesSystemColoursTheirValueInItsAppearance)
{
    ShownWindow shown(200, 100);
    const Handle box = makeView("NSBox", QRectF(0, 0, 200, 100));
    send(box, "setBoxType:", {4});
    send(box, "setBorderWidth:", {1.0});
    // A system colour stands for different values in light and dark, so keeping the object rather
    // than its current value lets the box repaint correctly.
    const QVariant first = sendTo(send("NSColor", "alternatingContentBackgroundColors"), "objectAtIndex:", {0});
    send(box, "setFillColor:", {first});
    send(box, "setBorderColor:", {send("NSColor", "gridColor")});
    send(shown.content, "addSubview:", {kx::ns::handleValue(box)});
    // The objects given are kept, not copies of their value now.
    EXPECT_TRUE(sendTo(send(box, "fillColor"), "isEqual:", {first}).toBool());
    EXPECT_TRUE(sendTo(send(box, "borderColor"), "isEqual:", {send("NSColor", "gridColor")}).toBool());
    // Returns the fill from the box's middle and the border from the leftmost pixel at half
    // height, in the same order as the expected pair.
    const auto painted = [&] {
        QApplication::processEvents();
        const QImage image = viewOfHandle(box)->grab().toImage();
        return std::pair{image.pixelColor(image.width() / 2, image.height() / 2), image.pixelColor(0, image.height() / 2)};
    };
    // Reads the theme's own values for the named appearance, so the test doesn't have to repeat
    // colour numbers.
    const auto expected = [](const char* appearance) {
        const Theme& theme = Theme::instance();
        return std::pair{kx::ui::toQColor(theme.colors(QStringLiteral("alternatingContentBackgroundColors"), QLatin1String(appearance)).value(0)),
                         kx::ui::toQColor(*theme.color(QStringLiteral("gridColor"), QLatin1String(appearance)))};
    };
    // Whatever appearance the caller draws in, the box paints in the window's.
    for (const char* appearance : {Theme::kAqua, Theme::kDarkAqua, Theme::kAqua}) {
        SCOPED_TRACE(appearance);
        shown.window->setAppearanceName(QLatin1String(appearance));
        // The drawing appearance is set to the opposite of the window's, so a box that used it by
        // mistake would paint the wrong pair. The light appearance comes twice, which also catches
        // a colour held over from dark.
        kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(appearance == Theme::kAqua ? Theme::kDarkAqua : Theme::kAqua));
        EXPECT_EQ(painted(), expected(appearance));
    }
    // Set through a free function rather than on the window, so it would otherwise outlast this
    // test.
    kx::ui::appkit::setCurrentDrawingAppearanceName({});
}

TEST_F(NativeViewTest, RemovedViewKeepsItsFrameWhenAddedElsewhere)
{
    ShownWindow shown(400, 300);
    const Handle first = makeView("NSView", QRectF(0, 0, 300, 200));
    // 80 lower than the first, so a position kept from the top edge would show up as a wrong frame
    // after the move.
    const Handle second = makeView("NSView", QRectF(0, 0, 300, 120));
    send(shown.content, "addSubview:", {kx::ns::handleValue(first)});
    send(shown.content, "addSubview:", {kx::ns::handleValue(second)});
    const Handle view = makeView("NSBox", QRectF(10, 40, 80, 20));
    send(first, "addSubview:", {kx::ns::handleValue(view)});
    for (const char* selector : {"removeFromSuperview", "removeFromSuperviewWithoutNeedingDisplay"}) {
        SCOPED_TRACE(selector);
        send(view, selector);
        EXPECT_EQ(send(view, "frame").toRectF(), QRectF(10, 40, 80, 20)) << "without a superview";
        send(second, "addSubview:", {kx::ns::handleValue(view)});
        EXPECT_EQ(send(view, "frame").toRectF(), QRectF(10, 40, 80, 20)) << "in a superview of another height";
        // The same frame lands at 60 down here, while in the 200 high superview it lay at 200 - 40
        // - 20 = 140 down.
        EXPECT_EQ(viewOfHandle(view)->geometry(), QRect(10, 120 - 40 - 20, 80, 20));
        // Puts the view back into the first superview, so the second selector starts from the same
        // state.
        send(view, "removeFromSuperview");
        send(first, "addSubview:", {kx::ns::handleValue(view)});
    }
}

} // namespace
