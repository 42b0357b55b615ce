// The well's value, its properties and its layout passes. Events, drawing,
// drags and the action menu are in TWFileWellEvents.cpp.
#include "app/controls/small/TWFileWell.h"

#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/FileFacts.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/FileIcon.h"

#include "platform/core/CallLater.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/appkit/NSImage.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>

#include <algorithm>

namespace {

using kx::ns::Class;

// A null pointer becomes an empty QVariant, the same argument showIcon sends when it wants no
// tint.
QVariant objectArgument(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

// The name is sent to NSColor as a selector, so it must be one of that class's own colour methods,
// such as blackColor.
kx::ns::Object* namedColor(const char* name)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(Class::named(QStringLiteral("NSColor")), name));
}

} // namespace

TWFileWell::TWFileWell()
{
    // The container's own events are the well's; the owner gets the declared ones.
    kx::ui::Control::Open.seal();
    kx::ui::Control::Closing.seal();
    Paint.seal();
    MouseEnter.seal();
    MouseExit.seal();
    kx::ui::Control::MouseDown.seal();
    kx::ui::Control::MouseDrag.seal();
    KeyDown.seal();
    GotFocus.seal();
    LostFocus.seal();
    ConstructContextualMenu.seal();
    ContextualMenuAction.seal();
    DragEnter.seal();
    DragExit.seal();
    DragOver.seal();
    kx::ui::Control::DropObject.seal();
    Resized.seal();
    Resizing.seal();

    // The frames in the table below are written for a well of 300 by 48, so the well gets that
    // size before its children are built and locked to its edges.
    setFrame(0, 0, 300, 48);

    using W = TWFileWell;
    using kx::ui::Control;
    using kx::ui::DragItem;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    using Source = TWQLPreviewController::TWQLPreviewPanelDataSource;
    // The file's name above its date and size, in the system font and the small one.
    const auto text = [](const char* name, int left, int top, int width, int height, bool small, bool right,
                         const char* words, kx::ui::Label* W::*member) {
        return kx::ui::table::Row<W>{.name = name, .left = left, .top = top, .width = width, .height = height,
                                     .lockLeft = !right, .lockRight = true,
                                     .make = make<kx::ui::Label>(),
                                     .settings = set<kx::ui::Label>([small, right, words](kx::ui::Label& label) {
                                         if (small)
                                             label.setFontName(QStringLiteral("SmallSystem"));
                                         if (right)
                                             label.setTextAlign(kx::ui::TextAlign::Right);
                                         // The sample words stand until folderitemValue, hint or a
                                         // layout pass writes the label.
                                         label.setText(QString::fromLatin1(words));
                                     }),
                                     .handlers = [member](W& w, Control& c) { w.*member = &as<kx::ui::Label>(c); }};
    };
    // Each handlers entry first stores the typed pointer in the well and then attaches events, so
    // an event that runs later finds its control through the member. The methods below use the
    // labels without a null check and rely on this table having been built in the constructor.
    const kx::ui::table::Rows<W> rows = {
        {.name = "background", .left = 0, .top = 0, .width = 300, .height = 48, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::ImageWell>(),
         .handlers = [](W& w, Control& c) {
             w.mbackground = &as<kx::ui::ImageWell>(c);
             w.mbackground->Open.attach([&w](Control&) { w.background_Open(); });
         }},
        text("fileNameLabel", 48, 6, 239, 20, false, false, "Untitled", &W::mfileNameLabel),
        text("fileModificationDateLabel", 48, 25, 187, 18, true, false, "July 30th 2021 at 12:41 PM",
             &W::mfileModificationDateLabel),
        text("fileSizeLabel", 225, 25, 63, 18, true, true, "1.2 MB", &W::mfileSizeLabel),
        {.name = "actionButton", .left = 312, .top = 8, .width = 16, .height = 16, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .handlers = [](W& w, Control& c) {
             w.mactionButton = &as<kx::ui::PushButton>(c);
             w.mactionButton->Open.attach([&w](Control&) { w.actionButton_Open(); });
             w.mactionButton->Action.attach([&w](Control&) { w.actionButton_Action(); });
         }},
        // The canvas lies over the whole well: what the pointer does on it is the well's.
        {.name = "Canvas1", .left = 0, .top = -160, .width = 300, .height = 48, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::Canvas>(),
         .settings = set<kx::ui::Canvas>([](kx::ui::Canvas& canvas) {
             canvas.setTransparent(true);
             canvas.setAcceptFocus(false);
             canvas.setUseFocusRing(true);
         }),
         .handlers = [](W& w, Control& c) {
             kx::ui::Canvas* canvas = w.mCanvas1 = &as<kx::ui::Canvas>(c);
             canvas->Paint.attach([&w](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { w.Canvas1_Paint(g); });
             canvas->DragEnter.attach([&w](Control&, DragItem& item, int action) { return w.Canvas1_DragEnter(item, action); });
             // This event brings no position of its own, so the drop point is read from the item.
             canvas->DragOver.attach([&w](Control&, DragItem& item, int action) {
                 return w.Canvas1_DragOver(item, action, item.dropLeft(), item.dropTop());
             });
             canvas->DragExit.attach([&w](Control&, DragItem& item, int action) { w.Canvas1_DragExit(item, action); });
             canvas->DropObject.attach([&w](Control&, DragItem& item, int action) { w.Canvas1_DropObject(item, action); });
             // The canvas reports points relative to itself, while the well's mouse methods take
             // points relative to the well. With the canvas at top 4, a click at y 10 is passed on
             // as 14.
             canvas->MouseDown.attach(
                 [&w, canvas](Control&, int x, int y) { return w.Event_MouseDown(x + canvas->left(), y + canvas->top()); });
             canvas->MouseDrag.attach(
                 [&w, canvas](Control&, int x, int y) { w.Event_MouseDrag(x + canvas->left(), y + canvas->top()); });
             canvas->ConstructContextualMenu.attach(
                 [&w](Control&, kx::ui::MenuItem& base, int x, int y) { return w.Event_ConstructContextualMenu(base, x, y); });
             canvas->ContextualMenuAction.attach(
                 [&w](Control&, kx::ui::MenuItem& item) { return w.Event_ContextualMenuAction(item); });
         }},
        {.name = "fileIcon", .left = 8, .top = 8, .width = 32, .height = 32, .lockBottom = true,
         .make = make<kx::ui::ImageWell>(),
         .handlers = [](W& w, Control& c) {
             w.mfileIconWell = &as<kx::ui::ImageWell>(c);
             w.mfileIconWell->Open.attach([&w](Control&) { w.fileIcon_Open(); });
         }},
        {.name = "QLDataObject", .hasFrame = false,
         .make = make<Source>(),
         .handlers = [](W& w, Control& c) {
             w.mQLDataObject = &as<Source>(c);
             w.mQLDataObject->numberOfItems.attach([&w](Source&, std::int64_t panel) { return w.QLDataObject_numberOfItems(panel); });
             w.mQLDataObject->itemAtIndex.attach(
                 [&w](Source&, std::int64_t index, std::int64_t panel) { return w.QLDataObject_itemAtIndex(index, panel); });
         }},
    };
    kx::ui::table::Builder<W>(*this, "TWFileWell").buildAll(rows);
}

TWFileWell::~TWFileWell()
{
    releaseMonitor();
}

// ---- value ----

void TWFileWell::folderitemValue(const kx::FileItem& value)
{
    // The labels and the icon change at once, the layout follows in a delayed pass, and
    // valueChanged is raised before that pass has run. It is raised for an unchanged value too.
    // With a file, the date text is not written here, because updateModificationDate chooses its
    // wording by the width the pass gives the label.
    mfile = value;
    if (mfile) {
        // The size text has to be set before the pass: the horizontal layout measures it, and the
        // vertical one appends it to the date.
        mfileSizeLabel->setText(mfile.exists() ? Tarnkit::formatBytes(Tarnkit::totalFileSize(mfile, false), QString())
                                               : QStringLiteral("--"));
        mfileNameLabel->setText(mfile.displayName());
    } else {
        mfileNameLabel->setText(mhint);
        mfileModificationDateLabel->setText(QString());
        mfileSizeLabel->setText(QString());
    }
    kx::ns::Ref<kx::ns::Object> image;
    bool isDefault = false;
    if (mfile) {
        // These are twice the largest icon sizes of the two layouts, 64 points vertical and 32
        // horizontal, which leaves enough pixels for a screen with two per point.
        const QImage icon = Tarnkit::IconAsNSImage(mfile, mverticalOrientation ? 128 : 64);
        if (!icon.isNull())
            image = kx::ui::appkit::NSImage::fromQImage(icon);
    }
    // Reached both without a file and with a file whose icon came back null; either way the
    // default picture is shown and tinted as a placeholder.
    if (!image) {
        image = kx::ns::Ref<kx::ns::Object>(defaultIcon());
        isDefault = true;
    }
    showIcon(image.get(), isDefault);
    updateLayout(QStringLiteral("TWFileWell.folderitemValue.Set"));
    valueChanged.raise(*this);
}

void TWFileWell::showIcon(kx::ns::Object* image, bool isDefault)
{
    miconIsDefault = isDefault;
    if (const kx::ns::Handle view = mfileIconWell->handle()) {
        kx::ns::sendMessage(view, "setImage:", {objectArgument(image)});
        // The empty colour for a real icon matters: it clears the tint that an earlier default
        // picture left on the same view.
        if (Tarnkit::operatingSystemisAtLeastMojave)
            kx::ns::sendMessage(view, "setContentTintColor:", {isDefault ? objectArgument(namedColor("placeholderTextColor")) : QVariant()});
        return;
    }
    // Kept until the icon control exists; its open handler takes it.
    mfileIcon = kx::ns::Ref<kx::ns::Object>(image);
}

kx::ns::Object* TWFileWell::defaultIcon()
{
    // System symbols came with Big Sur, so older systems get a picture put together from a classic
    // icon.
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        return kx::ns::objectFromValue(kx::ns::sendMessage(Class::named(QStringLiteral("NSImage")),
                                                           "imageWithSystemSymbolName:accessibilityDescription:",
                                                           {QStringLiteral("square.dashed"), QStringLiteral("unfs")}));
    }
    kx::ns::Object* classic = AppKit::NSImage_withClassicIcon(QStringLiteral("unfs"));
    kx::ns::Object* stamped = AppKit::NSImage_stamp(classic, classic);
    kx::ns::Object* black = AppKit::NSImage_colorize(stamped, namedColor("blackColor"));
    // A template image is drawn from its alpha channel alone, which lets the tint set in showIcon
    // decide the colour. If colouring gave nothing, null is returned, and showIcon then sends an
    // empty image.
    if (black)
        kx::ns::sendMessage(black, "setTemplate:", {true});
    return black;
}

// ---- properties ----

void TWFileWell::hint(const QString& text)
{
    // Kept even while a file is shown, since folderitemValue puts it back in the name label when
    // the file is cleared.
    mhint = text;
    if (!mfile)
        mfileNameLabel->setText(text);
}

bool TWFileWell::hasBackground() const
{
    return mbackground->visible();
}

void TWFileWell::hasBackground(bool show)
{
    mbackground->setVisible(show);
}

void TWFileWell::dropRing(bool on)
{
    mdropRing = on;
    // A disabled well's icon stays dimmed when the ring goes off.
    Tarnkit::alphaValueAnimates(*mfileIconWell, on || !enabled() ? 0.5 : 1.0);
    // Unlike the icon, the labels do not look at the enabled state: when the ring goes off in a
    // disabled well, they return to 1.0 while the icon stays at 0.5.
    for (kx::ui::Control* label : {static_cast<kx::ui::Control*>(mfileNameLabel), static_cast<kx::ui::Control*>(mfileModificationDateLabel),
                                   static_cast<kx::ui::Control*>(mfileSizeLabel)})
        Tarnkit::alphaValueAnimates(*label, on ? 0.5 : 1.0);
    mCanvas1->Invalidate(true);
    Invalidate(true);
}

void TWFileWell::enabled(bool on)
{
    setEnabled(on);
    // Changes the one bit and leaves the rest of the status alone. mUpdateLayout derives the
    // button's visibility from the whole number, which is why a pass is requested below.
    mActionButtonStatus = on ? (mActionButtonStatus | kEnabledBit) : (mActionButtonStatus & ~kEnabledBit);
    if (mfileIconWell->handle()) {
        Tarnkit::alphaValue(*mfileIconWell, on ? 1.0 : 0.5);
        updateLayout(QStringLiteral("TWFileWell.enabled.Set"));
    }
    Invalidate(true);
}

void TWFileWell::verticalOrientation(bool vertical)
{
    // Going on with an unchanged value would reset the name label to 36 or 20 and discard the
    // height that a vertical pass had measured.
    if (vertical == mverticalOrientation)
        return;
    mverticalOrientation = vertical;
    const int align = vertical ? 2 : 0;
    mfileNameLabel->setTextAlign(align);
    mfileModificationDateLabel->setTextAlign(align);
    mfileNameLabel->setMultiline(vertical);
    // The 36 is a starting height, replaced by the measured one in updateLayoutVertically. The 20
    // has to be restored here, because updateLayoutHorizontal reads this height but does not set
    // it.
    mfileNameLabel->setHeight(vertical ? 36 : 20);
    if (handle())
        updateLayout(QStringLiteral("TWFileWell.verticalOrientation.Set"));
}

void TWFileWell::hasActionButton(bool has)
{
    // The bit takes effect with the next layout pass; none is requested here.
    mActionButtonStatus = has ? (mActionButtonStatus | kHasButtonBit) : (mActionButtonStatus & ~kHasButtonBit);
}

// ---- layout ----

void TWFileWell::updateLayout(const QString& caller)
{
    if (!handle())
        return;
    // Overwritten even while a pass is waiting, so the animator is given the name of the latest
    // caller, not of the one that scheduled the pass.
    mcallUpdateLayout = caller;
    // A pass already waiting reads the state of its own moment: one is enough.
    if (mlayoutPending)
        return;
    mlayoutPending = true;
    // The closure holds a bare this, so the weak guard is checked before any member is touched;
    // the well may be destroyed within the delay.
    std::weak_ptr<kx::ui::Control> alive = guard();
    kx::callLater(1, [this, alive] {
        if (alive.expired())
            return;
        // Cleared before the pass runs, so a request made during it schedules another pass instead
        // of being taken for one already waiting.
        mlayoutPending = false;
        mUpdateLayout();
    });
}

void TWFileWell::mUpdateLayout()
{
    // Counts passes that return at the next check as well.
    ++mlayoutPasses;
    if (!mactionButton || !mactionButton->handle())
        return;
    const bool animate = Tarnkit::animationUse() && mcanAnimate;
    std::unique_ptr<TWControlAnimator> animator;
    if (animate) {
        try {
            // The icon is centred on the drop point and the labels are stacked on it: a drop at
            // 100, 24 with a 32-point icon gives left 84 and top 8. This comes before the controls
            // are registered, so that these frames are where the animation starts.
            if (mdropLocation) {
                // The contents grow out of the drop point.
                mfileIconWell->setLeft(mdropLocation->x() - mfileIconWell->width() / 2.0);
                mfileIconWell->setTop(mdropLocation->y() - mfileIconWell->height() / 2.0);
                for (kx::ui::Label* label : {mfileNameLabel, mfileModificationDateLabel, mfileSizeLabel}) {
                    label->setLeft(mfileIconWell->left());
                    label->setTop(mfileIconWell->top());
                    label->setWidth(mfileIconWell->width());
                }
                // Used up here, so that later passes start from the current frames.
                mdropLocation.reset();
            }
            animator = std::make_unique<TWControlAnimator>(mcallUpdateLayout);
            for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mfileIconWell), static_cast<kx::ui::Control*>(mfileNameLabel),
                                             static_cast<kx::ui::Control*>(mfileModificationDateLabel),
                                             static_cast<kx::ui::Control*>(mfileSizeLabel), static_cast<kx::ui::Control*>(mactionButton)})
                animator->register_(control, 0);
        } catch (const kx::NilObjectException&) {
            // The pass goes on with whatever was prepared.
        }
    }
    const double W = width();
    // The status bits are compared as one number: 13 and above show the button, while 12 and below
    // hide it.
    const bool shown = mActionButtonStatus > 12;
    Tarnkit::alphaValue(*mactionButton, shown ? 1.0 : 0.0);
    // A hidden button is parked beyond the right edge and not just made transparent. With a width
    // of 300, a padding of 8 and a 16-point button, it sits at 276 when shown and at 308 when
    // hidden. updateLayoutHorizontal reads this position to size the name label, so it has to be
    // set first.
    mactionButton->setLeft(shown ? W - (mactionButton->width() + mHorizontalPadding) : W + mHorizontalPadding);
    if (mverticalOrientation)
        updateLayoutVertically();
    else
        updateLayoutHorizontal();
    // Runs after the layout because it fits the text to the date label's new width.
    updateModificationDate();
    // Letting go of the animator starts the transaction's animation.
    animator.reset();
}

double TWFileWell::labelTextWidth(const kx::ui::Label& label, const QString& text) const
{
    // A label without a widget yet has no font to ask, so one is worked out from its font name and
    // size.
    const QFont font = label.widget() ? label.widget()->font() : kx::ui::controlFont(label.fontName(), label.fontSize());
    return QFontMetricsF(font).horizontalAdvance(kx::ui::Label::displayText(text));
}

void TWFileWell::updateLayoutHorizontal()
{
    const double W = width();
    const double H = height();
    const double right = W - mHorizontalPadding;
    // Leaves 4 points above and below in a low well and stops at 32: a height of 48 gives 32 with
    // top 8, and a height of 30 gives 22 with top 4.
    const double iconSize = std::min(H - 8, 32.0);
    mfileIconWell->setWidth(iconSize);
    mfileIconWell->setHeight(mfileIconWell->width());
    mfileIconWell->setTop((H - mfileIconWell->height()) / 2.0);
    mfileIconWell->setLeft(mHorizontalPadding);
    mfileNameLabel->setLeft(mfileIconWell->left() + mfileIconWell->width() + 8);
    mfileModificationDateLabel->setLeft(mfileNameLabel->left());
    if (!mfile) {
        // The icon and the hint are centred together.
        mfileNameLabel->setTop((H - mfileNameLabel->height()) / 2.0);
        // With a width of 300, a 32-point icon and text 92 wide, textWidth is 100, the group
        // starts at (300 - 132) / 2 = 84 and the label at 124.
        const double textWidth = std::ceil(labelTextWidth(*mfileNameLabel, mfileNameLabel->text())) + 8;
        const double groupLeft = (W - (mfileIconWell->width() + textWidth)) / 2.0;
        mfileIconWell->setLeft(groupLeft);
        mfileNameLabel->setLeft(mfileIconWell->width() + groupLeft + 8);
    } else {
        // Below 48 points there is no room for a second line: the name is centred, at top 5 for a
        // height of 30, and the date and size are hidden.
        mfileNameLabel->setTop(H >= 48 ? 6.0 : (H - mfileNameLabel->height()) / 2.0);
        mfileSizeLabel->setVisible(H >= 48);
        mfileModificationDateLabel->setVisible(mfileSizeLabel->visible());
        mfileModificationDateLabel->setTop(25);
        mfileSizeLabel->setTop(25);
        // The size is placed first, at its measured width against the right padding, and the date
        // gets what is left. With right at 292 and a size 50 wide, the size starts at 242, and a
        // date starting at 48 is 242 - 12 - 48 = 182 wide.
        mfileSizeLabel->setWidth(std::ceil(labelTextWidth(*mfileSizeLabel, mfileSizeLabel->text())));
        mfileSizeLabel->setLeft(right - mfileSizeLabel->width());
        mfileModificationDateLabel->setWidth((mfileSizeLabel->left() - 12) - mfileModificationDateLabel->left());
    }
    // Centred on the name label, so the label's top must be final by now: a 16-point button beside
    // a 20-point name at top 6 lands at 8.
    mactionButton->setTop((mfileNameLabel->height() - mactionButton->height()) / 2.0 + mfileNameLabel->top());
    // The name ends 12 points before a visible button or at the right padding, whichever comes
    // first. With the button at 276 that is 264; with it parked at 308 it is 292.
    mfileNameLabel->setWidth(std::min<double>(mactionButton->left() - 12, right) - mfileNameLabel->left());
}

void TWFileWell::updateLayoutVertically()
{
    const double W = width();
    const double H = height();
    const double iconSize = std::min(H - 8, 64.0);
    mfileIconWell->setWidth(iconSize);
    mfileIconWell->setHeight(mfileIconWell->width());
    mfileIconWell->setLeft((W - mfileIconWell->width()) / 2.0);
    mfileNameLabel->setLeft(mHorizontalPadding);
    mfileNameLabel->setWidth(W - 2.0 * mHorizontalPadding);
    // The height follows the width set just above, since the wrapping of the name depends on it;
    // an empty or short name still gets 20.
    mfileNameLabel->setHeight(std::max(20.0, Tarnkit::contentHeight(*mfileNameLabel)));
    for (kx::ui::Label* label : {mfileModificationDateLabel, mfileSizeLabel}) {
        label->setLeft(mfileNameLabel->left());
        label->setWidth(mfileNameLabel->width());
    }
    mfileModificationDateLabel->setVisible(bool(mfile));
    // Hidden as a label, but its text is still used: updateModificationDate appends it to the date
    // in this orientation.
    mfileSizeLabel->setVisible(false);
    // Only what is visible counts towards the centred block. For a height of 160, an icon of 64, a
    // name of 36 and a date of 18 add up to 118, so the icon starts at 21, the name at 85 and the
    // date at 121.
    double total = mfileIconWell->height() + mfileNameLabel->height();
    if (mfile)
        total += mfileModificationDateLabel->height();
    mfileIconWell->setTop((H - total) / 2.0);
    // Each top is taken from the control above it, so these lines must keep their order.
    mfileNameLabel->setTop(mfileIconWell->top() + mfileIconWell->height());
    mfileModificationDateLabel->setTop(mfileNameLabel->top() + mfileNameLabel->height());
    mfileSizeLabel->setTop(mfileModificationDateLabel->top() + mfileModificationDateLabel->height());
}

void TWFileWell::updateModificationDate()
{
    if (!mfile) {
        mfileModificationDateLabel->setText(QString());
        return;
    }
    // A file can be set and yet be gone from disk; it keeps its name in the well and this text
    // takes the place of the date.
    if (!mfile.exists()) {
        mfileModificationDateLabel->setText(QStringLiteral("Item not found on disk"));
        return;
    }
    const QString suffix = mverticalOrientation ? QStringLiteral(", ") + mfileSizeLabel->text() : QString();
    const std::optional<kx::DateTime> modified = mfile.modificationDate();
    // A file that gives no modification date is shown with the current time.
    const kx::DateTime date = modified ? *modified : kx::DateTime::now();
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(date.msecsSinceEpoch());
    const QLocale locale;
    const QString at = Tarnkit::kDateCaptionAt();
    // Ordered by preference, from the long wording to the short one. The suffix is part of each
    // candidate, so the size counts when the widths are compared.
    const QString candidates[] = {
        locale.toString(moment.date(), QLocale::LongFormat) + at + locale.toString(moment.time(), QLocale::LongFormat) + suffix,
        Tarnkit::abbreviatedDateAndTime(date) + suffix,
        locale.toString(moment.date(), QLocale::ShortFormat) + at + locale.toString(moment.time(), QLocale::ShortFormat) + suffix,
    };
    const double room = mfileModificationDateLabel->width() - 6;
    // The short form is the fallback and is not measured, so it is used even where it does not
    // fit. The loop tests the other two in order and stops at the first that fits: a label 182
    // wide has room for 176.
    QString text = candidates[2];
    for (int i = 0; i < 2; ++i) {
        if (labelTextWidth(*mfileModificationDateLabel, candidates[i]) <= room) {
            text = candidates[i];
            break;
        }
    }
    mfileModificationDateLabel->setText(text);
}
