// The confirm-delete popover: its layout before and from macOS 11 on, long
// messages, the red button's caption, the answers per outcome, and a look at
// it shown over a list row.
#include "app/controls/chrome/TWConfirmDeletePopover.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "app/core/kit/ControlHelpers.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/appkit/NSPopover.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using kx::ns::Handle;
using kx::ui::appkit::NSPopover;

// Builds confirm-delete popovers, shows them against a button in a host window and checks layout,
// answers and drawing. make() and host() supply the two halves, and showForControl joins them,
// after which NSPopoverHandle leads to the native window that receives keys and is captured. The
// emulated system decides which delete button is visible, so a test that depends on it sets the
// version before making the popover. Closing is observed on the manual clock, which moves only
// when a test advances it.
class TWConfirmDeletePopoverTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        RadoCanvasDelegates::init();
    }
    std::shared_ptr<TWConfirmDeletePopover> make()
    {
        auto popover = std::make_shared<TWConfirmDeletePopover>();
        // With animation off, showing and closing need no time of their own on the manual clock.
        popover->animates(false);
        // Transient behaviour is what lets a click outside dismiss the popover, as one of the
        // outcome cases expects.
        popover->autoClose(TWPopover::transient);
        return popover;
    }
    struct Host {
        std::shared_ptr<kx::ui::Window> window;
        kx::ui::PushButton* row = nullptr;
    };
    // The button stands in for a list row: it is the control the popover is anchored to. The
    // window owns it, so the pointer is good only while the window lives.
    Host host()
    {
        Host h;
        h.window = window(420, 260);
        h.window->setBounds(200, 300, 420, 260);
        h.row = h.window->addControl(std::make_unique<kx::ui::PushButton>());
        h.row->setFrame(160, 120, 100, 22);
        h.row->setCaption(QStringLiteral("Remove"));
        h.window->Show();
        return h;
    }
    static QRect frame(const kx::ui::Control* c) { return c->frame(); }

    kx::ManualClock clock;
};

TEST_F(TWConfirmDeletePopoverTest, TheLayoutFollowsTheTextsAndTheSystem)
{
    EXPECT_EQ(TWConfirmDeletePopover::kCaptionCannotBeUndone(), QStringLiteral("This operation cannot be undone."));
    kx::LocalizedText::addTranslations(QStringLiteral("de"), {{QStringLiteral("TWConfirmDeletePopover.kCaptionCannotBeUndone"), QStringLiteral("Nicht umkehrbar.")}});
    EXPECT_EQ(TWConfirmDeletePopover::kCaptionCannotBeUndone(QStringLiteral("de")), QStringLiteral("Nicht umkehrbar."));
    // Translations are shared by the whole process, so they are removed before the layout checks
    // and before other tests read the caption.
    kx::LocalizedText::removeAllTranslations();

    // The gaps of the design (6, 26 and 14) hold whatever the texts measure:
    // with texts of 16 and 14 points the buttons sit at 82 and the popover is
    // 116 high (121 from macOS 11 on). Here they are measured with our fonts.
    struct Case {
        const char* system;
        int extraAfterOne;
        int extraAfterThree;
        int cancelLeft, deleteLeft, buttonWidth;
        bool deleteVisible;
    };
    // Both layouts keep 20 at the sides and 12 between the buttons. On 10.15 two buttons of 80
    // stand at the right, 108 to 188 and 200 to 280; on 14.5 two of 124 fill the row, 20 to 144
    // and 156 to 280. The extra height is 5 after one layout pass and 15 after three, and stays 0
    // before macOS 11.
    const Case cases[] = {
        {"10.15", 0, 0, 108, 200, 80, true},
        {"14.5", 5, 15, 20, 156, 124, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        // Set before make(), because the system decides the layout of the popover about to be
        // built.
        system(c.system);
        auto popover = make();
        popover->message(QStringLiteral("Delete \"Scheme\"?"));
        const int h1 = int(Tarnkit::contentHeight(*popover->Label1()));
        const int h2 = int(Tarnkit::contentHeight(*popover->Label2()));
        ASSERT_GT(h1, 10);
        ASSERT_GT(h2, 10);
        // The top of the button row: the upper margin, both labels with their gap of 6, then the
        // gap of 26.
        const int buttons = 20 + h1 + 6 + h2 + 26;
        EXPECT_EQ(frame(popover->Label1()), QRect(20, 20, 260, h1));
        EXPECT_EQ(frame(popover->Label2()), QRect(20, 26 + h1, 260, h2));
        EXPECT_EQ(popover->height(), buttons + 20 + 14 + c.extraAfterOne);
        EXPECT_EQ(frame(popover->cancelButton()), QRect(c.cancelLeft, buttons, c.buttonWidth, 20));
        EXPECT_EQ(frame(popover->deleteButton()), QRect(c.deleteLeft, buttons, c.buttonWidth, 20));
        // Before macOS 11 the red button is parked above the popover's top edge at -71, out of
        // view. From then on it takes exactly the frame of the Delete button, which is hidden.
        EXPECT_EQ(frame(popover->TWDestructiveButton21()),
                  c.deleteVisible ? QRect(200, -71, 32, 32) : QRect(156, buttons, 124, 20));
        EXPECT_EQ(popover->width(), 300);
        EXPECT_EQ(popover->deleteButton()->visible(), c.deleteVisible);
        // Delete stays the default button even where it is hidden, so these roles do not depend on
        // the system.
        EXPECT_TRUE(popover->deleteButton()->isDefault());
        EXPECT_TRUE(popover->cancelButton()->isCancel());

        // As callers do: the explanation, the caption, then the show.
        popover->explaination(TWConfirmDeletePopover::kCaptionCannotBeUndone());
        popover->deleteButton()->setCaption(QStringLiteral("Remove Profile"));
        Host h = host();
        popover->showForControl(*h.row, TWPopover::maxYEdge);
        // With labels of 16 and 14 on 14.5 this is 82 + 20 + 14 + 15, so 131. On 10.15 it stays at
        // 116 however many passes there were.
        EXPECT_EQ(popover->height(), buttons + 20 + 14 + c.extraAfterThree);
        if (!c.deleteVisible) {
            EXPECT_EQ(popover->TWDestructiveButton21()->caption(), QStringLiteral("Remove Profile"));
        }
        popover->closePopover();
        h.window->Close();
    }
}

TEST_F(TWConfirmDeletePopoverTest, ALongMessageGrowsThePopoverDownwards)
{
    auto popover = make();
    popover->message(QStringLiteral("Delete \"Scheme\"?"));
    // The short layout is the yardstick: everything is read before the second message, and the
    // later checks compare only differences, so they hold for any font.
    const int shortHeight = popover->height();
    const int shortLabel = popover->Label1()->height();
    const int shortButtons = popover->cancelButton()->top();
    const int shortExplanation = popover->Label2()->top();
    popover->message(QStringLiteral("Are you sure you want to delete \"A rather long entitlement name\", together with every value it holds in this document?"));
    const int grown = popover->Label1()->height() - shortLabel;
    // The label must at least double, which shows that the text wrapped onto further lines instead
    // of being cut.
    EXPECT_GE(grown, shortLabel);
    // Whatever the label gains, the explanation and the buttons move down by the same amount, so
    // the gaps stay as they were.
    EXPECT_EQ(popover->Label2()->top(), shortExplanation + grown);
    EXPECT_EQ(popover->cancelButton()->top(), shortButtons + grown);
    // From macOS 11 on each pass adds its 5 points as well.
    EXPECT_EQ(popover->height(), shortHeight + grown + 5);
    EXPECT_EQ(popover->width(), 300);
    EXPECT_EQ(popover->Label1()->width(), 260);
}

TEST_F(TWConfirmDeletePopoverTest, EachOutcomeAnswersAsItShould)
{
    struct Case {
        const char* name;
        std::function<void(TWConfirmDeletePopover&, Host&)> act;
        QStringList answers;
    };
    // The red button answers under the Delete button's name, so a handler needs to know only two
    // names. A click outside calls the handler twice with the cancel button, so what a handler
    // does on cancel has to bear repeating.
    const Case cases[] = {
        {"delete", [](TWConfirmDeletePopover& p, Host&) { p.deleteButton()->Push(); }, {QStringLiteral("deleteButton")}},
        {"red button", [](TWConfirmDeletePopover& p, Host&) { p.TWDestructiveButton21()->fireAction(); }, {QStringLiteral("deleteButton")}},
        {"cancel", [](TWConfirmDeletePopover& p, Host&) { p.cancelButton()->Push(); }, {QStringLiteral("cancelButton")}},
        {"return", [](TWConfirmDeletePopover& p, Host&) { QTest::keyClick(NSPopover::fromHandle(Handle(p.NSPopoverHandle))->window(), Qt::Key_Return); },
         {QStringLiteral("deleteButton")}},
        {"escape", [](TWConfirmDeletePopover& p, Host&) { QTest::keyClick(NSPopover::fromHandle(Handle(p.NSPopoverHandle))->window(), Qt::Key_Escape); },
         {QStringLiteral("cancelButton")}},
        {"outside", [](TWConfirmDeletePopover&, Host& h) { QTest::mouseClick(h.window->contentWidget(), Qt::LeftButton, {}, QPoint(5, 5)); },
         {QStringLiteral("cancelButton"), QStringLiteral("cancelButton")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On 10.15 the Delete button is the visible one and can be pushed; the red button is out
        // of view there and is fired directly.
        system("10.15");
        Host h = host();
        auto popover = make();
        QStringList answers;
        // The popover is captured by reference on purpose: a copy of the shared pointer stored in
        // its own action would keep it alive for good.
        popover->action = [&](TWConfirmDeletePopover& p, kx::ui::PushButton& button) {
            EXPECT_EQ(&p, popover.get());
            answers << button.name();
        };
        popover->showForControl(*h.row, TWPopover::maxYEdge);
        c.act(*popover, h);
        // The native handle is cleared at once, while the popover's closed state is read only
        // after the clock has moved on by 16 ms.
        EXPECT_EQ(popover->NSPopoverHandle, 0);
        clock.advanceMilliseconds(16);
        EXPECT_TRUE(popover->isClosed());
        EXPECT_EQ(answers, c.answers);
        h.window->Close();
    }
    // Quitting answers nothing.
    kx::ui::Application app;
    // This popover is still open when the application quits. Its handler must stay silent, since
    // neither delete nor cancel was chosen.
    auto popover = make();
    int calls = 0;
    popover->action = [&](TWConfirmDeletePopover&, kx::ui::PushButton&) { ++calls; };
    Host h = host();
    popover->showForControl(*h.row, TWPopover::maxYEdge);
    EXPECT_TRUE(app.quit());
    EXPECT_EQ(calls, 0);
}

TEST_F(TWConfirmDeletePopoverTest, ShownOverARowItLooksTheWayItShould)
{
    Host h = host();
    auto popover = make();
    popover->message(QStringLiteral("Are you sure you want to delete \"com.apple.security.app-sandbox\"?"));
    popover->explaination(TWConfirmDeletePopover::kCaptionCannotBeUndone());
    popover->deleteButton()->setCaption(QStringLiteral("Remove"));
    popover->showForControl(*h.row, TWPopover::maxYEdge);
    // The base's show takes the caption too; a second show does not wrap again.
    const std::int64_t wrapper = popover->maWindowContentViewInstance;
    popover->deleteButton()->setCaption(QStringLiteral("Remove Modification"));
    // Goes through the base's show directly, while the popover is already up. An unchanged wrapper
    // handle shows that the content view was not wrapped a second time.
    popover->showPopover(*h.row, TWPopover::maxYEdge, 0, 0, 0, 0);
    EXPECT_EQ(popover->maWindowContentViewInstance, wrapper);
    EXPECT_EQ(popover->TWDestructiveButton21()->caption(), QStringLiteral("Remove Modification"));
    // Puts the short caption back and shows again, so that the picture below has the usual text.
    popover->deleteButton()->setCaption(QStringLiteral("Remove"));
    popover->showPopover(*h.row, TWPopover::maxYEdge, 0, 0, 0, 0);
    QApplication::processEvents();
    const QImage shot = screenshot(NSPopover::fromHandle(Handle(popover->NSPopoverHandle))->window(), QStringLiteral("confirm-delete-popover"));
    EXPECT_TRUE(hasContent(shot));
    // The native window is taller than the popover by its arrow, and the arrow adds nothing to the
    // width.
    EXPECT_EQ(shot.size(), QSize(300, popover->height() + NSPopover::kArrowSize));
    popover->closePopover();
}

// The red button stands where the Delete button would, as tall as Cancel
// beside it: the rows each button inks down its middle column span the
// same height from the same top.
TEST_F(TWConfirmDeletePopoverTest, TheRedButtonIsAsTallAsCancelBesideIt)
{
    // The red button takes part in the layout only from macOS 11 on, so the system is fixed here.
    system("14.5");
    Host h = host();
    auto popover = make();
    popover->message(QStringLiteral("Delete \"Scheme\"?"));
    popover->explaination(TWConfirmDeletePopover::kCaptionCannotBeUndone());
    popover->deleteButton()->setCaption(QStringLiteral("Delete"));
    popover->showForControl(*h.row, TWPopover::maxYEdge);
    QApplication::processEvents();
    QWidget* shown = NSPopover::fromHandle(Handle(popover->NSPopoverHandle))->window();
    // This format has no alpha of its own, so two pixels compare equal exactly when their colours
    // do.
    const QImage shot = screenshot(shown, QStringLiteral("confirm-delete-buttons")).convertToFormat(QImage::Format_RGB32);
    // Frames are in points and the image is in pixels; at a ratio of 2, column 26 is read at pixel
    // 52.
    const int ratio = int(std::lround(shot.devicePixelRatio()));
    const int buttonsTop = popover->cancelButton()->top();
    // The first and last row, within the buttons' band, where the column
    // differs from the popover's face at the left edge of that row.
    const auto span = [&](int column) {
        int first = -1, last = -1;
        // The band reaches 12 points above the buttons' top and 2 below the popover's height. Both
        // ends are clamped to the image, because reading a pixel outside it is invalid.
        const int from = (buttonsTop - 12) * ratio;
        const int to = std::min(shot.height(), (popover->height() + 2) * ratio);
        for (int y = std::max(0, from); y < to; ++y) {
            // Column 5 lies inside the left margin of 20, where no label or button stands.
            // Comparing within one row keeps a shade that changes from top to bottom from counting
            // as ink.
            if (shot.pixel(column * ratio, y) != shot.pixel(5 * ratio, y)) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return std::pair{first, last};
    };
    // Left of each caption: the bezel's edges, no text.
    const auto cancel = span(popover->cancelButton()->left() + 6);
    const auto red = span(popover->TWDestructiveButton21()->left() + 6);
    // A column without ink gives -1 for both ends and so a height of 0. Two missing buttons would
    // then agree with each other, which is why both are required first.
    ASSERT_GE(cancel.first, 0) << "Cancel is drawn";
    ASSERT_GE(red.first, 0) << "the red button is drawn";
    // More than 12 points must be inked, so a single edge or stray line does not pass for a
    // button.
    EXPECT_GT(cancel.second - cancel.first, 12 * ratio);
    EXPECT_NEAR(red.second - red.first, cancel.second - cancel.first, 2 * ratio)
        << "Cancel spans " << cancel.first << "–" << cancel.second << ", the red button " << red.first << "–" << red.second;
    // Equal heights alone would allow one button to sit lower, so the tops are compared too, again
    // within 2 points.
    EXPECT_NEAR(red.first, cancel.first, 2 * ratio);
    popover->closePopover();
    h.window->Close();
}

} // namespace
