// The module's alerts from message dialogs and as sheets, custom boxes, a
// native cursor as a framework cursor, the poof at a view's point, counted
// animation groups, native views in toolbar items, the class objects and
// the user-defaults settings.
#include "app/core/appkit/AppKitModule.h"

#include "tests/app/core/appkit/AppKitTestBridge.h"
#include "tests/platform/ui/appkit/AppKitTestSupport.h"
#include "tests/support/ScriptedInteraction.h"

#include "shared/signing/SigningServices.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/interaction/AlertBox.h"
#include "platform/ui/art/MouseCursor.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/menus/ToolbarItem.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/AnimationEffect.h"
#include "platform/ui/appkit/NSAlert.h"
#include "platform/ui/appkit/NSBox.h"
#include "platform/ui/appkit/NSImage.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPainter>

#include <gtest/gtest.h>

using namespace appkitbridgetest;
using appkittest::send;
using kx::ns::Handle;

namespace {

// The class adds nothing of its own: the scripted answers, the system version and the screenshots
// used below come from BridgeTest or the support headers.
class AppKitModuleTest : public BridgeTest {};

// Gives null for a null object and for one of another class, so a test has to assert the result
// before using it.
kx::ui::appkit::NSAlert* asAlert(kx::ns::Object* object)
{
    return dynamic_cast<kx::ui::appkit::NSAlert*>(object);
}

} // namespace

TEST_F(AppKitModuleTest, MessageDialogsBecomeAlertsWithEveryButtonInItsPlace)
{
    Tarnkit::MessageDialog dialog;
    dialog.message = QStringLiteral("Use the internal release channel?");
    dialog.explanation = QStringLiteral("The team ABCDE12345 signs it.");
    // Each button is a title and whether it is shown. Here only the action button is, so the other
    // two must reach the alert hidden rather than be left out.
    dialog.actionButton = {QStringLiteral("Internal"), true};
    dialog.cancelButton = {QStringLiteral("Cancel"), false};
    dialog.alternateButton = {QStringLiteral("Other"), false};

    using Icon = Tarnkit::MessageDialog::Icon;
    using Style = kx::ui::Alert::Style;
    // Caution is the icon that becomes Critical, while Stop and Question both become Warning. The
    // pairs spell this out because the names suggest otherwise.
    for (const auto& [icon, style] : {std::pair{Icon::Note, Style::Informational}, std::pair{Icon::Caution, Style::Critical},
                                      std::pair{Icon::Stop, Style::Warning}, std::pair{Icon::Question, Style::Warning}}) {
        // One dialog serves all four rounds with only its icon changed, so texts and buttons must
        // come out the same each time.
        dialog.icon = icon;
        auto* alert = asAlert(AppKit::NSAlert_fromMessageDialog(dialog));
        ASSERT_TRUE(alert);
        const kx::ui::Alert shown = alert->alert();
        EXPECT_EQ(shown.style, style) << int(icon);
        EXPECT_EQ(shown.messageText, dialog.message);
        EXPECT_EQ(shown.informativeText, dialog.explanation);
        // There are three buttons even when two are hidden. A button's place decides its response,
        // so dropping a hidden Cancel would move the alternate button into its place.
        ASSERT_EQ(shown.buttons.size(), 3);
        EXPECT_EQ(shown.buttons[0].title, QStringLiteral("Internal"));
        EXPECT_EQ(shown.buttons[1].title, QStringLiteral("Cancel"));
        EXPECT_EQ(shown.buttons[2].title, QStringLiteral("Other"));
        EXPECT_FALSE(shown.buttons[0].hidden);
        EXPECT_TRUE(shown.buttons[1].hidden);
        EXPECT_TRUE(shown.buttons[2].hidden);
    }
}

TEST_F(AppKitModuleTest, AnAlertSheetAnswersItsHandlerOnceWithTheButtonsResponse)
{
    appkittest::ShownWindow shown(460, 260);
    Tarnkit::MessageDialog dialog;
    dialog.message = QStringLiteral("Replace the provisioning profile?");
    dialog.explanation = QStringLiteral("The profile in the bundle is older than the one selected.");
    dialog.actionButton = {QStringLiteral("Replace"), true};
    dialog.cancelButton = {QStringLiteral("Cancel"), true};
    dialog.alternateButton = {QStringLiteral("Keep Both"), true};

    // The handlers write into this list by reference, so it has to outlive every sheet begun
    // below.
    QList<std::int64_t> heard;
    for (const int response : {1000, 1001, 1002}) {
        // The answer is scripted before the sheet begins, so it is ready when the sheet asks for
        // it.
        interaction().respond(response);
        kx::ns::Object* alert = AppKit::NSAlert_fromMessageDialog(dialog);
        AppKit::NSAlert_beginSheetModalForWindow(alert, *shown.window, [&heard](AppKit::NSModalResponse answer) { heard << answer; });
        // Runs the event loop so that a queued answer arrives in its own round and the order of
        // the list matches the order of the sheets.
        QApplication::processEvents();
    }
    // Three sheets leave exactly three entries, so no handler was called twice or left out, and
    // each response arrived unchanged.
    EXPECT_EQ(heard, (QList<std::int64_t>{1000, 1001, 1002}));
    const auto& questions = interaction().questions();
    ASSERT_EQ(questions.size(), 3);
    EXPECT_FALSE(questions[0].waits); // a sheet: the call returned at once
    // The sheet must belong to the window it was begun on, so the top-level window of the recorded
    // parent is compared with the one shown.
    EXPECT_EQ(questions[0].parent->window(), shown.window->contentWidget()->window());

    // A look at the sheet's box.
    kx::ui::AlertBox box(questions[0].alert, nullptr);
    box.adjustSize();
    EXPECT_TRUE(hasContent(screenshot(&box, QStringLiteral("alert-sheet"))));
}

TEST_F(AppKitModuleTest, BoxesAreCustomBorderlessAndFilledOnlyWhenGivenAColour)
{
    appkittest::ShownWindow shown(300, 200);
    kx::ns::Object* fill = systemColor(QStringLiteral("systemBlueColor"));
    // The two creating functions are used side by side, one with a colour and the other with null,
    // and the loop below expects the same kind of box from both.
    const Handle filled = AppKit::NSBoxCreate(QRectF(20, 30, 120, 60), 18, fill);
    const Handle plain = AppKit::NSBox_create(QRectF(150, 30, 120, 60), 10, nullptr);
    for (const Handle box : {filled, plain}) {
        EXPECT_EQ(send(box, "className").toString(), QStringLiteral("NSBox"));
        // In AppKit, type 4 is the custom box, the kind that draws its own fill and border
        // settings.
        EXPECT_EQ(send(box, "boxType").toInt(), 4);
        EXPECT_EQ(send(box, "borderWidth").toDouble(), 0.0);
        // The boxes are placed in the content view because the geometry and the screenshot below
        // depend on a parent.
        send(shown.content, "addSubview:", {kx::ns::handleValue(box)});
    }
    EXPECT_EQ(send(filled, "autoresizingMask").toInt(), 18);
    EXPECT_EQ(send(plain, "autoresizingMask").toInt(), 10);
    // The cast is unchecked. It relies on both handles being boxes, which the class name confirmed
    // in the loop.
    auto* filledWidget = static_cast<kx::ui::appkit::NSBoxWidget*>(kx::ui::appkit::viewOfHandle(filled));
    auto* plainWidget = static_cast<kx::ui::appkit::NSBoxWidget*>(kx::ui::appkit::viewOfHandle(plain));
    ASSERT_TRUE(filledWidget && plainWidget);
    EXPECT_EQ(filledWidget->fillColor(), kx::ui::fromQColor(static_cast<kx::ui::appkit::NSColor*>(fill)->resolved()));
    EXPECT_FALSE(plainWidget->fillColor()); // the default
    // Bottom-up in the content view: 200 − 30 − 60 from the top.
    EXPECT_EQ(filledWidget->geometry(), QRect(20, 110, 120, 60));
    const QImage look = screenshot(shown.window->contentWidget(), QStringLiteral("boxes"));
    // (80, 140) is the middle of the filled box: 20 + 120 / 2 across and 110 + 60 / 2 down.
    EXPECT_EQ(look.pixelColor(80, 140), static_cast<kx::ui::appkit::NSColor*>(fill)->resolved());
    // Deletion waits for the event loop, so the views aren't destroyed in the middle of this
    // function.
    kx::ui::appkit::viewOfHandle(filled)->deleteLater();
    kx::ui::appkit::viewOfHandle(plain)->deleteLater();
}

TEST_F(AppKitModuleTest, ANativeCursorBecomesAFrameworkCursorAtTwoScales)
{
    // A 16-point image with a 32-pixel representation: red, with a blue top-left quarter.
    QImage one(16, 16, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::red);
    QPainter(&one).fillRect(0, 0, 8, 8, Qt::blue);
    QImage two(32, 32, QImage::Format_ARGB32_Premultiplied);
    two.fill(Qt::red);
    QPainter(&two).fillRect(0, 0, 16, 16, Qt::blue);
    // The ratio makes the 32 pixels count as 16 points, so this is the same picture at double
    // resolution and not a larger one.
    two.setDevicePixelRatio(2);
    auto image = kx::ui::appkit::NSImage::fromQImage(one);
    image->addRepresentation(kx::ui::appkit::NSImageRep::make(two));
    const QVariant made = send("NSCursor", "alloc");
    kx::ns::Object* native = kx::ns::objectFromValue(made);
    // Both coordinates of the hot spot have fractions, so the checks below can tell cutting off
    // from rounding.
    kx::ns::sendMessage(native, "initWithImage:hotSpot:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image.get())), QPointF(4.5, 3.7)});

    const std::shared_ptr<kx::ui::MouseCursor> cursor = AppKit::radoCursorFromNSCursor(native);
    ASSERT_TRUE(cursor);
    // The fractions are cut off: 4.5 becomes 4 and 3.7 becomes 3, where rounding would have given
    // 4 for the second.
    EXPECT_EQ(cursor->hotX(), 4);
    EXPECT_EQ(cursor->hotY(), 3);
    const std::shared_ptr<kx::ui::Picture> picture = cursor->image();
    ASSERT_EQ(picture->Width(), 16);
    ASSERT_EQ(picture->Height(), 16);
    // One bitmap for each scale, the 16-pixel one first and the 32-pixel one second. The system
    // cursors below rely on that order when they read index 1.
    ASSERT_EQ(picture->ImageCount(), 2);
    const QImage small = picture->ImageAt(0)->bitmap();
    const QImage large = picture->ImageAt(1)->bitmap();
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(large.size(), QSize(32, 32));
    // Drawn the right way up and filling each picture.
    EXPECT_EQ(small.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(small.pixelColor(12, 12), QColor(Qt::red));
    EXPECT_EQ(large.pixelColor(4, 4), QColor(Qt::blue));
    // The blue quarter ends at pixel 16 in the large bitmap, so x = 20 is already red.
    EXPECT_EQ(large.pixelColor(20, 4), QColor(Qt::red));
    // A picture drawn at only 16 pixels inside the large bitmap would leave this corner clear.
    EXPECT_EQ(large.pixelColor(30, 30), QColor(Qt::red));
    const QCursor qt = cursor->toQCursor();
    // The Qt cursor takes over the whole-number hot spot, not the native fractions.
    EXPECT_EQ(qt.hotSpot(), QPoint(4, 3));

    // The system cursors the program converts.
    for (const char* selector : {"arrowCursor", "contextualMenuCursor", "operationNotAllowedCursor", "dragCopyCursor", "dragLinkCursor"}) {
        kx::ns::Object* system = kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSCursorClass(), selector));
        ASSERT_TRUE(system) << selector;
        const std::shared_ptr<kx::ui::MouseCursor> converted = AppKit::radoCursorFromNSCursor(system);
        // The double-size bitmap is the one examined, so each system cursor must yield a second
        // picture and not an empty one.
        EXPECT_TRUE(hasContent(converted->image()->ImageAt(1)->bitmap())) << selector;
        // toPoint() rounds to the nearest whole number while the conversion cuts off, so the two
        // agree for hot spots whose fractions are below one half.
        EXPECT_EQ(QPoint(converted->hotX(), converted->hotY()), kx::ns::sendMessage(system, "hotSpot").toPointF().toPoint()) << selector;
    }
}

TEST_F(AppKitModuleTest, ThePoofShowsAtTheViewsPointOnTheScreenForAWhile)
{
    kx::ManualClock clock;
    // The clock is a local object installed by its address, so it has to be uninstalled at the end
    // before it goes out of scope. Time then moves only when the test advances it.
    kx::Clock::install(&clock);
    {
        // The inner scope destroys the window while the manual clock is still installed.
        appkittest::ShownWindow shown(300, 200);
        const Handle view = appkittest::makeView("NSView", QRectF(40, 50, 100, 80));
        send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
        // The empty second argument stands for a nil view, which makes AppKit convert to window
        // coordinates. The next call goes on from there to the screen.
        const QPointF inWindow = send(view, "convertPoint:toView:", {QPointF(10, 20), QVariant()}).toPointF();
        const QPointF onScreen = send(shown.window->handle(), "convertPointToScreen:", {inWindow}).toPointF();

        std::int64_t context = 0;
        AppKit::NSShowAnimationEffectInView(view, AppKit::NSAnimationEffectPoof, QPointF(10, 20), QSizeF(40, 40), 0, {}, context);
        QWidget* puff = kx::ui::appkit::animationEffectWindow();
        ASSERT_TRUE(puff);
        // The native point is converted as a rectangle without size, whose top left corner is then
        // the same point in the framework's screen coordinates.
        const QPointF expected = kx::ui::Screens::fromPlatformRect(QRectF(onScreen, QSizeF())).topLeft();
        // QRect's centre is a whole number, and for an even side such as 40 it falls short of the
        // true middle, hence the tolerance of one.
        EXPECT_NEAR(puff->geometry().center().x(), expected.x(), 1);
        EXPECT_NEAR(puff->geometry().center().y(), expected.y(), 1);
        // Time advances by exactly the effect's length, so the window must be gone when the
        // duration is reached and not some time later.
        clock.advanceMilliseconds(kx::ui::appkit::kPoofDurationMilliseconds);
        QApplication::processEvents();
        EXPECT_FALSE(kx::ui::appkit::animationEffectWindow());
        kx::ui::appkit::viewOfHandle(view)->deleteLater();
    }
    kx::Clock::install(nullptr);
}

TEST_F(AppKitModuleTest, AnimationGroupsAreCountedAndAllOfThemCanBeClosed)
{
    using kx::ui::appkit::AnimationContext;
    // The depth belongs to the animation context, which other code can use too, so the checks
    // compare with the starting value instead of zero.
    const int before = AnimationContext::groupDepth();
    AppKit::NSAnimationContext_beginGrouping();
    AppKit::NSAnimationContext_beginGrouping();
    // The module keeps a count of its own, which starts at zero here whatever the depth of the
    // context is.
    EXPECT_EQ(AppKit::NSAnimationContext_isWithinGroup(), 2);
    EXPECT_EQ(AnimationContext::groupDepth(), before + 2);
    AppKit::NSAnimationContext_endGrouping();
    // One of the two groups is already ended, so closing all has a single end left to send: 2 - 1
    // = 1.
    AppKit::NSAnimationContext_endAllGrouping();
    EXPECT_EQ(AppKit::NSAnimationContext_isWithinGroup(), 0);
    EXPECT_EQ(AnimationContext::groupDepth(), before); // two ends in all

    // Groups AppKit code opens itself are not the module's to close.
    AnimationContext::beginGrouping();
    // The module's count is zero, so nothing is sent and the group opened directly stays open at
    // before + 1.
    AppKit::NSAnimationContext_endAllGrouping();
    EXPECT_EQ(AnimationContext::groupDepth(), before + 1);
    // The test closes the group it opened itself, since the module left it alone.
    AnimationContext::endGrouping();

    // An end without a begin goes below zero; closing all then sends nothing.
    AppKit::NSAnimationContext_endGrouping();
    EXPECT_EQ(AppKit::NSAnimationContext_isWithinGroup(), -1);
    AnimationContext::beginGrouping();
    AppKit::NSAnimationContext_endAllGrouping();
    EXPECT_EQ(AppKit::NSAnimationContext_isWithinGroup(), 0);
    // The context is one above the start after one begin. So neither the unmatched end nor the
    // closing of all groups lowered its depth, and only the module's count was set back to zero.
    EXPECT_EQ(AnimationContext::groupDepth(), before + 1);
    AnimationContext::endGrouping();
}

TEST_F(AppKitModuleTest, ToolbarItemsTakeAViewAndHideTheMenuFormOfSegmentedControlsFromBigSur)
{
    QMainWindow host;
    host.resize(640, 200);
    host.setCentralWidget(new QWidget);
    // The window's address serves as its native handle, so the handle is good only as long as the
    // window exists.
    const Handle hostHandle = reinterpret_cast<std::uintptr_t>(&host);
    kx::ns::NativeHandles::add(hostHandle, kx::ns::Class::registerClass(QStringLiteral("RDOWindow"), kx::ns::Class::NSObject()));
    kx::ui::Toolbar toolbar;
    toolbar.Append(std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Segments")));
    toolbar.Append(std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Field")));
    toolbar.attach(&host, hostHandle, [] { return false; });
    host.show();
    QApplication::processEvents();

    const Handle segmented = appkittest::makeView("NSView", QRectF(0, 0, 100, 24));
    // The class a placed segmented control registers.
    kx::ns::NativeHandles::add(segmented, kx::ns::Class::registerClass(QStringLiteral("NSSegmentedControl"),
                                                                       kx::ns::Class::named(QStringLiteral("NSControl"))));
    const Handle plain = appkittest::makeView("NSView", QRectF(0, 0, 80, 22));
    const QVariantList items = send(toolbar.handle(), "items").toList();
    // The items are read by index next, so there must be at least two. More are allowed.
    ASSERT_GE(items.size(), 2);
    const Handle first = kx::ns::handleFromValue(items[0]);
    const Handle second = kx::ns::handleFromValue(items[1]);

    // Both rounds use the same items and views, so the second also shows that setting a view again
    // replaces the earlier state.
    for (const bool bigSur : {false, true}) {
        // The version is set before the views are placed, because placing them decides whether the
        // menu form is hidden.
        setSystem(QLatin1String(bigSur ? "11.0" : "10.15"));
        AppKit::NSToolbar_setNSView(toolbar.handle(), segmented, 0);
        AppKit::NSToolbar_setNSView(toolbar.handle(), plain, 1);
        EXPECT_EQ(send(first, "view"), kx::ns::handleValue(segmented));
        // The item is the view's size plus 5 across and 2 down: 100 by 24 gives 105 by 26, and
        // below 80 by 22 gives 85 by 24. The second round expects the same numbers, so the margin
        // must not add up to 110.
        EXPECT_EQ(send(first, "minSize").toSizeF(), QSizeF(105, 26));
        EXPECT_EQ(send(first, "maxSize").toSizeF(), QSizeF(105, 26));
        EXPECT_EQ(send(second, "minSize").toSizeF(), QSizeF(85, 24));
        const Handle firstForm = kx::ns::handleFromValue(send(first, "menuFormRepresentation"));
        const Handle secondForm = kx::ns::handleFromValue(send(second, "menuFormRepresentation"));
        // The menu form is hidden only when the view is a segmented control and the system is
        // 11.0. The plain view's form stays visible in both rounds.
        EXPECT_EQ(send(firstForm, "isHidden").toBool(), bigSur);
        EXPECT_FALSE(send(secondForm, "isHidden").toBool());
        // The menu form's handle is the address of a QAction, so the hidden state has to show
        // there as the opposite of visible.
        EXPECT_EQ(reinterpret_cast<QAction*>(firstForm)->isVisible(), !bigSur);
    }
    // The entry is removed while the window still exists, so the table doesn't keep the address of
    // a destroyed object.
    kx::ns::NativeHandles::remove(hostHandle);
}

TEST_F(AppKitModuleTest, ClassObjectsAndTheWindowSettingsOfTheUserDefaults)
{
    // These four are compared with the class registered under the same name. The ones after them
    // only have to exist.
    EXPECT_EQ(AppKit::NSGraphicsContextClass(), kx::ns::Class::named(QStringLiteral("NSGraphicsContext")));
    EXPECT_EQ(AppKit::NSColorSpaceClass(), kx::ns::Class::named(QStringLiteral("NSColorSpace")));
    EXPECT_EQ(AppKit::NSImageClass(), kx::ns::Class::named(QStringLiteral("NSImage")));
    EXPECT_EQ(AppKit::NSFontClass(), kx::ns::Class::named(QStringLiteral("NSFont")));
    EXPECT_TRUE(AppKit::NSViewClass());
    EXPECT_TRUE(AppKit::NSAppearanceClass());
    EXPECT_TRUE(AppKit::NSCursorClass());
    EXPECT_TRUE(AppKit::NSSharingServiceClass());
    EXPECT_TRUE(AppKit::NSAnimationContextClass());
    EXPECT_TRUE(CoreAnimation::CAMediaTimingFunctionClass());
    EXPECT_TRUE(AppKit::NSDocumentControllerSharedDocumentController());
    // The document controller is shared, so two calls must return the same object.
    EXPECT_EQ(AppKit::NSDocumentControllerSharedDocumentController(), AppKit::NSDocumentControllerSharedDocumentController());

    kx::ns::UserDefaults* defaults = Foundation::NSUserDefaults_standard();
    ASSERT_TRUE(defaults);
    // With neither key set the defaults differ: windows are kept, and changes are not confirmed. A
    // missing key therefore can't simply be read as false for both.
    EXPECT_TRUE(AppKit::NSQuitAlwaysKeepsWindows());
    EXPECT_FALSE(AppKit::NSCloseAlwaysConfirmsChanges());
    ASSERT_TRUE(defaults->setBool(false, QStringLiteral("NSQuitAlwaysKeepsWindows")));
    ASSERT_TRUE(defaults->setBool(true, QStringLiteral("NSCloseAlwaysConfirmsChanges")));
    // The new values are seen at once, so the functions read the defaults on each call and keep no
    // earlier answer.
    EXPECT_FALSE(AppKit::NSQuitAlwaysKeepsWindows());
    EXPECT_TRUE(AppKit::NSCloseAlwaysConfirmsChanges());
    ASSERT_TRUE(defaults->setBool(true, QStringLiteral("NSQuitAlwaysKeepsWindows")));
    EXPECT_TRUE(AppKit::NSQuitAlwaysKeepsWindows());
    // Both keys are removed so that the values written here don't stay behind in the standard
    // defaults.
    defaults->removeObjectForKey(QStringLiteral("NSQuitAlwaysKeepsWindows"));
    defaults->removeObjectForKey(QStringLiteral("NSCloseAlwaysConfirmsChanges"));
}

TEST_F(AppKitModuleTest, TheStartUpGivesTheKeychainCodeTheSystemsColoursAndClassicIcons)
{
    // The test installs no appearance itself, so the one it gets must have been put in place
    // before the body runs.
    const std::shared_ptr<Security::SigningAppearance> appearance = Security::signingAppearance();
    for (const char* name : {"systemGreenColor", "systemOrangeColor", "systemRedColor"}) {
        const kx::Color expected = Tarnkit::radoColorFromNSColor(systemColor(QLatin1String(name)));
        EXPECT_EQ(appearance->systemColor(QLatin1String(name)), expected) << name;
    }
    // The dark appearance's own values, not the fixed light ones.
    kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(kx::ui::Theme::kDarkAqua));
    // Both sides are worked out while the dark appearance is current. An implementation with fixed
    // light values would differ from the expected colour here.
    EXPECT_EQ(appearance->systemColor(QStringLiteral("systemRedColor")),
              Tarnkit::radoColorFromNSColor(systemColor(QStringLiteral("systemRedColor"))));
    // The empty name ends the dark setting, so the icon below is not drawn under it.
    kx::ui::appkit::setCurrentDrawingAppearanceName({});

    const Security::ImageHandle icon = appearance->classicIcon(QStringLiteral("unfs"));
    ASSERT_TRUE(icon);
    // The handle doesn't tell the type of its image, so the cast relies on an NSImage being
    // inside, and the class name is checked right after.
    auto* image = static_cast<kx::ui::appkit::NSImage*>(icon.get());
    EXPECT_EQ(image->className(), QStringLiteral("NSImage"));
    EXPECT_EQ(image->size(), QSizeF(32, 32));
    // A size alone could come from an empty image, so the pixels are looked at as well.
    EXPECT_TRUE(hasContent(image->bestImage()));
}
