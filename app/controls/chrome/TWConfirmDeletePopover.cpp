/*
 * Lays out a delete confirmation inside a popover and hands the user's answer to the stored
 * action. The three button handlers end in answer, which clears action before calling it, while
 * raiseCancelClose reports a cancel for as long as action is still set. Setting either text runs
 * updateLayout, which works from the current frames, so its result builds on the passes before it.
 * The two show methods here lay out first and wrap the content second, because the wrapper is made
 * at the window's size of that moment.
 */
#include "app/controls/chrome/TWConfirmDeletePopover.h"

#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/LocalizedText.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/controls/ControlTable.h"

namespace {

using kx::ns::Handle;

constexpr kx::LocalizedText kCannotBeUndone("TWConfirmDeletePopover.kCaptionCannotBeUndone", "This operation cannot be undone.");

// Cuts the fraction off toward zero, so 20.9 becomes 20; frames stay on whole points.
int whole(double value)
{
    return static_cast<int>(value);
}

} // namespace

TWConfirmDeletePopover::TWConfirmDeletePopover()
{
    kx::ui::Window::Open.seal();
    cancelClose.seal();
    setBounds(left(), top(), 300, 126);

    using P = TWConfirmDeletePopover;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The two centred texts: the question in bold, the explanation small.
    const auto text = [](const char* name, int top, bool bold, const char* text, kx::ui::Label* P::*member) {
        // The member pointer decides which label field a row fills. The handler runs later, inside
        // buildAll, and keeps only the pointer to the text, so the text must live at least that
        // long, as string literals do.
        return kx::ui::table::Row<P>{.name = name, .left = 20, .top = top, .width = 260, .height = 20, .lockRight = true,
                                     .make = make<kx::ui::Label>(),
                                     .handlers = [member, bold, text](P& p, Control& c) {
                                         kx::ui::Label* label = p.*member = &as<kx::ui::Label>(c);
                                         label->setFontName(bold ? QStringLiteral("System") : QStringLiteral("SmallSystem"));
                                         if (bold)
                                             label->setBold(true);
                                         label->setTextAlign(kx::ui::TextAlign::Center);
                                         label->setMultiline(true);
                                         label->setText(QString::fromLatin1(text));
                                     }};
    };
    const kx::ui::table::Rows<P> rows = {
        text("Label1", 20, true,
             "Are you sure you want to delete \"This URL Scheme\", which we cannot undo, even if we want to do so.",
             &P::mLabel1),
        text("Label2", 46, false, "This operation cannot be undone.", &P::mLabel2),
        {.name = "deleteButton", .left = 200, .top = 92, .width = 80, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .handlers = [](P& p, Control& c) {
             p.mDeleteButton = &as<kx::ui::PushButton>(c);
             p.mDeleteButton->setCaption(QStringLiteral("Delete"));
             p.mDeleteButton->setDefault(true);
             p.mDeleteButton->Action.attach([&p](Control&) { p.deleteButton_Action(); });
         }},
        {.name = "cancelButton", .left = 108, .top = 92, .width = 80, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .handlers = [](P& p, Control& c) {
             p.mCancelButton = &as<kx::ui::PushButton>(c);
             p.mCancelButton->setCaption(QStringLiteral("Cancel"));
             p.mCancelButton->setCancel(true);
             p.mCancelButton->Action.attach([&p](Control&) { p.cancelButton_Action(); });
         }},
        // Above the visible content until the layout moves it (macOS 11 and later).
        {.name = "TWDestructiveButton21", .left = 200, .top = -71, .width = 32, .height = 32,
         .make = make<TWDestructiveButton>(),
         .handlers = [](P& p, Control& c) {
             p.mRedButton = &as<TWDestructiveButton>(c);
             p.mRedButton->Action.attach([&p](TWDestructiveButton&) { p.TWDestructiveButton21_Action(); });
         }},
    };
    kx::ui::table::Builder<P>(*this, "TWConfirmDeletePopover").buildAll(rows);

    // Made hidden, the window opens as it is made.
    openHidden();
}

std::shared_ptr<TWConfirmDeletePopover> TWConfirmDeletePopover::asking(Question question)
{
    auto popover = std::make_shared<TWConfirmDeletePopover>();
    popover->animates(Tarnkit::animationUse());
    popover->autoClose(transient);
    // Each text lays the popover out again, the message first.
    popover->message(question.message);
    popover->explaination(question.explanation);
    popover->tag = std::move(question.tag);
    popover->deleteButton()->setCaption(question.deleteCaption);
    popover->action = std::move(question.action);
    return popover;
}

QString TWConfirmDeletePopover::kCaptionCannotBeUndone(const QString& language)
{
    return kCannotBeUndone.text(language);
}

QString TWConfirmDeletePopover::message() const
{
    return mLabel1->text();
}

void TWConfirmDeletePopover::message(const QString& text)
{
    mLabel1->setText(text);
    // The new text may wrap to a different number of lines, so everything below it has to move.
    updateLayout();
}

QString TWConfirmDeletePopover::explaination() const
{
    return mLabel2->text();
}

void TWConfirmDeletePopover::explaination(const QString& text)
{
    mLabel2->setText(text);
    updateLayout();
}

// Keeps the vertical gaps while both labels take the height of their content. From the frames as
// built, the gaps are 6 (46 - 40), 26 (92 - 66) and 14 (126 - 112). If the message then needs 34
// points and the explanation 14, the explanation moves to 60, the buttons move to 100 and end at
// 120, and the window becomes 134 high, or 139 from macOS 11 on.
void TWConfirmDeletePopover::updateLayout()
{
    // The gaps are measured from the frames as they are now, every pass.
    const int messageGap = whole(mLabel2->top() - Tarnkit::bottom(*mLabel1));
    const int buttonGap = whole(mDeleteButton->top() - Tarnkit::bottom(*mLabel2));
    const int bottomGap = whole(height() - Tarnkit::bottom(*mDeleteButton));

    // Frames change from here on, so the three gaps must have been read already. Each step builds
    // on the bottom edge that the previous one produced and can't be moved ahead of it.
    mLabel1->setHeight(whole(Tarnkit::contentHeight(*mLabel1)));
    mLabel2->setTop(whole(Tarnkit::bottom(*mLabel1) + messageGap));
    mLabel2->setHeight(whole(Tarnkit::contentHeight(*mLabel2)));
    mDeleteButton->setTop(whole(Tarnkit::bottom(*mLabel2) + buttonGap));
    mCancelButton->setTop(mDeleteButton->top());

    // Earlier systems keep the button widths and horizontal places they have, and the red button
    // stays out of sight at top -71.
    if (!Tarnkit::operatingSystemisAtLeastBigSur) {
        setHeight(whole(Tarnkit::bottom(*mDeleteButton) + bottomGap));
        return;
    }
    // Each pass leaves 5 more points below the buttons than it found.
    setHeight(whole(Tarnkit::bottom(*mDeleteButton) + bottomGap + 5));
    // The 52 is a margin of 20 on each side plus the 12 between the buttons. At a width of 300
    // each button gets 124: Cancel runs from 20 to 144 and Delete from 156 to 280.
    const double half = (width() - 52) / 2.0;
    mCancelButton->setLeft(20);
    mCancelButton->setWidth(whole(half));
    mDeleteButton->setLeft(whole(Tarnkit::right(*mCancelButton) + 12));
    mDeleteButton->setWidth(whole(half));
    Tarnkit::controlSize(*mCancelButton, 3);
    // A handle of 0 means there is no native button to message on this pass; the pass run when the
    // popover is shown tries again.
    if (mRedButton->NSButtonHandle())
        kx::ns::sendMessage(Handle(mRedButton->NSButtonHandle()), "setControlSize:", {3});
    // The red button's bezel fills its canvas (see TWDestructiveButton): it
    // takes the Delete button's frame, so it stands as tall as Cancel beside
    // it. A taller canvas, which a fixed-height native bezel would sit inside,
    // draws a button twice Cancel's height here.
    mRedButton->setLeft(mDeleteButton->left());
    mRedButton->setTop(mDeleteButton->top());
    mRedButton->setWidth(mDeleteButton->width());
    mRedButton->setHeight(mDeleteButton->height());
    mRedButton->caption(mDeleteButton->caption());
    // Though hidden, this button stays in use: the next pass measures from its frame, the red
    // button copies its caption, and answer reports it to the action.
    mDeleteButton->setVisible(false);
}

void TWConfirmDeletePopover::aboutToShow()
{
    // The caption callers set after the last layout pass is the one shown.
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        mRedButton->caption(mDeleteButton->caption());
}

void TWConfirmDeletePopover::wrapContent()
{
    openHidden();
    if (maWindowContentViewInstance)
        return;
    originalView = std::int64_t(kx::ns::handleFromValue(kx::ns::sendMessage(handle(), "contentView")));
    // A window never shown has not been laid out: the content takes the window's size.
    kx::ns::sendMessage(Handle(originalView), "setFrameSize:", {QSizeF(width(), height())});
    const QRectF frame = kx::ns::sendMessage(Handle(originalView), "frame").toRectF();
    const Handle wrapper = kx::ns::handleFromValue(kx::ns::sendMessage(kx::ui::appkit::NSClassFromString(QStringLiteral("NSView")), "alloc"));
    kx::ns::sendMessage(wrapper, "initWithFrame:", {frame});
    maWindowContentViewInstance = std::int64_t(wrapper);
    // Read before addSubview, which takes the view out of its present superview; afterwards the
    // answer would be the wrapper.
    originalSuper = std::int64_t(kx::ns::handleFromValue(kx::ns::sendMessage(Handle(originalView), "superview")));
    kx::ns::sendMessage(wrapper, "addSubview:", {kx::ns::handleValue(Handle(originalView))});
    // The frame's origin counted from the old superview. Inside the wrapper, which has that same
    // frame, the content has to start at 0,0 to fill it.
    kx::ns::sendMessage(Handle(originalView), "setFrameOrigin:", {QPointF(0, 0)});
    kx::ns::sendMessage(Handle(NSPopoverViewController), "setView:", {kx::ns::handleValue(wrapper)});
}

void TWConfirmDeletePopover::showForControl(kx::ui::Control& control, int side)
{
    updateLayout();
    wrapContent();
    Handle superview = 0;
    // The call also fills in superview, the view whose coordinates the anchor is given in.
    const QRectF anchor = frameInSuperview(control.handle(), superview);
    showRelativeTo(anchor, superview, side, false);
}

void TWConfirmDeletePopover::showWithinControl(kx::ui::Control& control, double x, double y, double width, double height)
{
    updateLayout();
    wrapContent();
    // Turns a y counted from the top into one counted from the bottom: in a control 100 high, y 10
    // with height 20 becomes 70.
    const QRectF inControl(x, control.height() - (y + height), width, height);
    const Handle view = control.handle();
    const Handle superview = kx::ns::handleFromValue(kx::ns::sendMessage(view, "superview"));
    // showRelativeTo gets the superview and not the control, so the rectangle has to be in the
    // superview's coordinates.
    const QRectF anchor = kx::ns::sendMessage(view, "convertRect:toView:", {inControl, kx::ns::handleValue(superview)}).toRectF();
    showRelativeTo(anchor, superview, maxYEdge, false);
}

void TWConfirmDeletePopover::answer(kx::ui::PushButton& button)
{
    if (!action) {
        closePopover();
        return;
    }
    // One answer per press: the later cancelClose finds no action.
    const confirmDeleteDelegate kept = std::move(action);
    // A moved-from std::function may hold anything, so it is emptied explicitly for the test in
    // raiseCancelClose.
    action = nullptr;
    // The callable lives in a local, so the callback may assign a new action without destroying
    // the one that is running.
    kept(*this, button);
    closePopover();
}

void TWConfirmDeletePopover::deleteButton_Action()
{
    answer(*mDeleteButton);
}

void TWConfirmDeletePopover::cancelButton_Action()
{
    answer(*mCancelButton);
}

void TWConfirmDeletePopover::TWDestructiveButton21_Action()
{
    // Reports the Delete button it stands in for, so an action compares against the same button on
    // every system.
    answer(*mDeleteButton);
}

bool TWConfirmDeletePopover::raiseCancelClose(bool appQuitting)
{
    // Quitting gives no answer at all. Otherwise the action hears of a cancel but can't stop the
    // close, as the result is false whatever it does.
    if (!appQuitting && action)
        action(*this, *mCancelButton);
    return false;
}

void TWConfirmDeletePopover::Event_Open()
{
    // A popover made directly, without asking, gets the same fade and closing behaviour here.
    animates(Tarnkit::animationUse());
    autoClose(transient);
}
