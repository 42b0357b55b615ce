#include "app/progress/rows/progressMessage.h"

#include "app/progress/rows/labelMeasuring.h"

#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"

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

    mRowIcon = addControl(std::make_unique<iconWell>());
    mRowIcon->setName(QStringLiteral("rowIcon"));
    mRowIcon->setFrame(10, 6, 16, 16);
    mRowIcon->setLocks(true, true, false, false);

    mMessage = addControl(std::make_unique<kx::ui::Label>());
    mMessage->setName(QStringLiteral("message"));
    mMessage->setFrame(32, 4, 532, 20);
    mMessage->setLocks(true, true, true, false);
    mMessage->setFontName(QStringLiteral("System"));
    mMessage->setText(QStringLiteral("Untitled"));
    mMessage->Open.attach([this](kx::ui::Control&) { message_Open(); });

    mExplanation = addControl(std::make_unique<kx::ui::Label>());
    mExplanation->setName(QStringLiteral("explaination"));
    mExplanation->setFrame(32, 24, 532, 0);
    mExplanation->setLocks(true, true, true, false);
    mExplanation->setFontName(QStringLiteral("SmallSystem"));
    mExplanation->setMultiline(true);

    if (!message.isEmpty())
        mMessage->setText(message);
    if (!explanation.isEmpty())
        mExplanation->setText(explanation);
    icon(image);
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
        micon = nullptr;
    }
    TWStackViewItem::Event_Close();
}
