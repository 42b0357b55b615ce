/*
 * Builds a note from an icon well and two labels, then sets its height from the explanation. The
 * row owns one reference to its image: icon() takes it, and Event_Close() or the destructor gives
 * it back, whichever comes first. updateHeight() measures through labelMeasuring and asks the list
 * for a new layout, so it also has to run after a later change of the explanation's text.
 */
#include "app/progress/rows/progressMessage.h"

#include "app/progress/rows/labelMeasuring.h"

#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

#include <QWidget>

namespace {

int wholeMessage(double value)
{
    return static_cast<int>(value);
}

} // namespace

progressMessage::progressMessage(const QString& message, const QString& explanation, kx::ns::Object* image)
{
    setFrame(0, 0, 578, 28);
    setLocks(true, true, false, false);

    using M = progressMessage;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const kx::ui::table::Rows<M> rows = {
        {.name = "rowIcon", .left = 10, .top = 6, .width = 16, .height = 16,
         .make = make<iconWell>(),
         .handlers = [](M& m, Control& c) { m.mRowIcon = &as<iconWell>(c); }},
        {.name = "message", .left = 32, .top = 4, .width = 532, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](M& m, Control& c) {
             m.mMessage = &as<kx::ui::Label>(c);
             m.mMessage->setFontName(QStringLiteral("System"));
             m.mMessage->setText(QStringLiteral("Untitled"));
             m.mMessage->Open.attach([&m](Control&) { m.message_Open(); });
         }},
        {.name = "explaination", .left = 32, .top = 24, .width = 532, .height = 0, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](M& m, Control& c) {
             m.mExplanation = &as<kx::ui::Label>(c);
             m.mExplanation->setFontName(QStringLiteral("SmallSystem"));
             m.mExplanation->setMultiline(true);
         }},
    };
    kx::ui::table::Builder<M>(*this, "progressMessage").buildAll(rows);

    // An empty message leaves the "Untitled" that the handler set.
    if (!message.isEmpty())
        mMessage->setText(message);
    if (!explanation.isEmpty())
        mExplanation->setText(explanation);
    icon(image);
    // With both texts empty the 28 points from setFrame stand and nothing is measured.
    if (!message.isEmpty() || !explanation.isEmpty())
        updateHeight();
}

progressMessage::~progressMessage()
{
    if (micon)
        micon->release();
}

void progressMessage::icon(kx::ns::Object* image)
{
    // Retain comes before release: setting the image already held takes its count up and back
    // down, where the other order could free it in between.
    if (image)
        image->retain();
    if (micon)
        micon->release();
    micon = image;
}

void progressMessage::message_Open()
{
    // Only the family changes; the label keeps its own size.
    mMessage->setFontName(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightMedium"), 13, false));
}

void progressMessage::updateHeight()
{
    if (mExplanation->text().isEmpty()) {
        setHeight(28);
    } else {
        // A fraction of a point is dropped: the row stays on whole points.
        const double width = mExplanation->widget() ? mExplanation->widget()->width() : mExplanation->width();
        // 3000 caps the height. An explanation that needs 30.6 points gets 30, so it ends at 24 +
        // 30 = 54 and the row becomes 60 high.
        mExplanation->setHeight(wholeMessage(labelMeasuring::sizeThatFits(*mExplanation, width, 3000).height()));
        setHeight(wholeMessage(Tarnkit::bottom(*mExplanation) + 6));
    }
    if (TWStackView* list = stackView())
        list->updateLayout(QStringLiteral("progressMessage.updateHeight"), false, true);
}

void progressMessage::Event_Open()
{
    mRowIcon->setNSImage(micon);
    TWStackViewItem::Event_Open();
}

void progressMessage::Event_Close()
{
    if (micon) {
        micon->release();
        // Cleared after the release so that the destructor, which tests the same pointer, does not
        // release it again.
        micon = nullptr;
    }
    TWStackViewItem::Event_Close();
}
