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

QVariant objectArgument(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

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

    setFrame(0, 0, 300, 48);

    auto background = std::make_unique<kx::ui::ImageWell>();
    background->setName(QStringLiteral("background"));
    background->setFrame(0, 0, 300, 48);
    background->setLocks(true, true, true, true);
    mbackground = addControl(std::move(background));

    auto name = std::make_unique<kx::ui::Label>();
    name->setName(QStringLiteral("fileNameLabel"));
    name->setFrame(48, 6, 239, 20);
    name->setLocks(true, true, true, false);
    name->setText(QStringLiteral("Untitled"));
    mfileNameLabel = addControl(std::move(name));

    auto date = std::make_unique<kx::ui::Label>();
    date->setName(QStringLiteral("fileModificationDateLabel"));
    date->setFrame(48, 25, 187, 18);
    date->setLocks(true, true, true, false);
    date->setFontName(QStringLiteral("SmallSystem"));
    date->setText(QStringLiteral("July 30th 2021 at 12:41 PM"));
    mfileModificationDateLabel = addControl(std::move(date));

    auto size = std::make_unique<kx::ui::Label>();
    size->setName(QStringLiteral("fileSizeLabel"));
    size->setFrame(225, 25, 63, 18);
    size->setLocks(false, true, true, false);
    size->setFontName(QStringLiteral("SmallSystem"));
    size->setTextAlign(kx::ui::TextAlign::Right);
    size->setText(QStringLiteral("1.2 MB"));
    mfileSizeLabel = addControl(std::move(size));

    auto button = std::make_unique<kx::ui::PushButton>();
    button->setName(QStringLiteral("actionButton"));
    button->setFrame(312, 8, 16, 16);
    button->setLocks(false, true, true, false);
    mactionButton = addControl(std::move(button));

    auto canvas = std::make_unique<kx::ui::Canvas>();
    canvas->setName(QStringLiteral("Canvas1"));
    canvas->setFrame(0, -160, 300, 48);
    canvas->setLocks(true, true, true, true);
    canvas->setTransparent(true);
    canvas->setAcceptFocus(false);
    canvas->setUseFocusRing(true);
    mCanvas1 = addControl(std::move(canvas));

    auto icon = std::make_unique<kx::ui::ImageWell>();
    icon->setName(QStringLiteral("fileIcon"));
    icon->setFrame(8, 8, 32, 32);
    icon->setLocks(true, true, false, true);
    mfileIconWell = addControl(std::move(icon));

    auto preview = std::make_unique<TWQLPreviewController::TWQLPreviewPanelDataSource>();
    preview->setName(QStringLiteral("QLDataObject"));
    mQLDataObject = addControl(std::move(preview));

    mbackground->Open.attach([this](kx::ui::Control&) { background_Open(); });
    mfileIconWell->Open.attach([this](kx::ui::Control&) { fileIcon_Open(); });
    mactionButton->Open.attach([this](kx::ui::Control&) { actionButton_Open(); });
    mactionButton->Action.attach([this](kx::ui::Control&) { actionButton_Action(); });
    mCanvas1->Paint.attach([this](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { Canvas1_Paint(g); });
    mCanvas1->DragEnter.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { return Canvas1_DragEnter(item, action); });
    mCanvas1->DragOver.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) {
        return Canvas1_DragOver(item, action, item.dropLeft(), item.dropTop());
    });
    mCanvas1->DragExit.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { Canvas1_DragExit(item, action); });
    mCanvas1->DropObject.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { Canvas1_DropObject(item, action); });
    // The canvas lies over the whole well: what the pointer does on it is the well's.
    mCanvas1->MouseDown.attach([this](kx::ui::Control&, int x, int y) { return Event_MouseDown(x + mCanvas1->left(), y + mCanvas1->top()); });
    mCanvas1->MouseDrag.attach([this](kx::ui::Control&, int x, int y) { Event_MouseDrag(x + mCanvas1->left(), y + mCanvas1->top()); });
    mCanvas1->ConstructContextualMenu.attach([this](kx::ui::Control&, kx::ui::MenuItem& base, int x, int y) {
        return Event_ConstructContextualMenu(base, x, y);
    });
    mCanvas1->ContextualMenuAction.attach([this](kx::ui::Control&, kx::ui::MenuItem& item) { return Event_ContextualMenuAction(item); });
    mQLDataObject->numberOfItems.attach([this](TWQLPreviewController::TWQLPreviewPanelDataSource&, std::int64_t panel) {
        return QLDataObject_numberOfItems(panel);
    });
    mQLDataObject->itemAtIndex.attach([this](TWQLPreviewController::TWQLPreviewPanelDataSource&, std::int64_t index, std::int64_t panel) {
        return QLDataObject_itemAtIndex(index, panel);
    });
}

TWFileWell::~TWFileWell()
{
    releaseMonitor();
}

// ---- value ----

void TWFileWell::folderitemValue(const kx::FileItem& value)
{
    mfile = value;
    if (mfile) {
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
        const QImage icon = Tarnkit::IconAsNSImage(mfile, mverticalOrientation ? 128 : 64);
        if (!icon.isNull())
            image = kx::ui::appkit::NSImage::fromQImage(icon);
    }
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
        if (Tarnkit::operatingSystemisAtLeastMojave)
            kx::ns::sendMessage(view, "setContentTintColor:", {isDefault ? objectArgument(namedColor("placeholderTextColor")) : QVariant()});
        return;
    }
    // Kept until the icon control exists; its open handler takes it.
    mfileIcon = kx::ns::Ref<kx::ns::Object>(image);
}

kx::ns::Object* TWFileWell::defaultIcon()
{
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        return kx::ns::objectFromValue(kx::ns::sendMessage(Class::named(QStringLiteral("NSImage")),
                                                           "imageWithSystemSymbolName:accessibilityDescription:",
                                                           {QStringLiteral("square.dashed"), QStringLiteral("unfs")}));
    }
    kx::ns::Object* classic = AppKit::NSImage_withClassicIcon(QStringLiteral("unfs"));
    kx::ns::Object* stamped = AppKit::NSImage_stamp(classic, classic);
    kx::ns::Object* black = AppKit::NSImage_colorize(stamped, namedColor("blackColor"));
    if (black)
        kx::ns::sendMessage(black, "setTemplate:", {true});
    return black;
}

// ---- properties ----

void TWFileWell::hint(const QString& text)
{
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
    for (kx::ui::Control* label : {static_cast<kx::ui::Control*>(mfileNameLabel), static_cast<kx::ui::Control*>(mfileModificationDateLabel),
                                   static_cast<kx::ui::Control*>(mfileSizeLabel)})
        Tarnkit::alphaValueAnimates(*label, on ? 0.5 : 1.0);
    mCanvas1->Invalidate(true);
    Invalidate(true);
}

void TWFileWell::enabled(bool on)
{
    setEnabled(on);
    mActionButtonStatus = on ? (mActionButtonStatus | kEnabledBit) : (mActionButtonStatus & ~kEnabledBit);
    if (mfileIconWell->handle()) {
        Tarnkit::alphaValue(*mfileIconWell, on ? 1.0 : 0.5);
        updateLayout(QStringLiteral("TWFileWell.enabled.Set"));
    }
    Invalidate(true);
}

void TWFileWell::verticalOrientation(bool vertical)
{
    if (vertical == mverticalOrientation)
        return;
    mverticalOrientation = vertical;
    const int align = vertical ? 2 : 0;
    mfileNameLabel->setTextAlign(align);
    mfileModificationDateLabel->setTextAlign(align);
    mfileNameLabel->setMultiline(vertical);
    mfileNameLabel->setHeight(vertical ? 36 : 20);
    if (handle())
        updateLayout(QStringLiteral("TWFileWell.verticalOrientation.Set"));
}

void TWFileWell::hasActionButton(bool has)
{
    mActionButtonStatus = has ? (mActionButtonStatus | kHasButtonBit) : (mActionButtonStatus & ~kHasButtonBit);
}

// ---- layout ----

void TWFileWell::updateLayout(const QString& caller)
{
    if (!handle())
        return;
    mcallUpdateLayout = caller;
    // A pass already waiting reads the state of its own moment: one is enough.
    if (mlayoutPending)
        return;
    mlayoutPending = true;
    std::weak_ptr<kx::ui::Control> alive = guard();
    kx::callLater(1, [this, alive] {
        if (alive.expired())
            return;
        mlayoutPending = false;
        mUpdateLayout();
    });
}

void TWFileWell::mUpdateLayout()
{
    ++mlayoutPasses;
    if (!mactionButton || !mactionButton->handle())
        return;
    const bool animate = Tarnkit::animationUse() && mcanAnimate;
    std::unique_ptr<TWControlAnimator> animator;
    if (animate) {
        try {
            if (mdropLocation) {
                // The contents grow out of the drop point.
                mfileIconWell->setLeft(mdropLocation->x() - mfileIconWell->width() / 2.0);
                mfileIconWell->setTop(mdropLocation->y() - mfileIconWell->height() / 2.0);
                for (kx::ui::Label* label : {mfileNameLabel, mfileModificationDateLabel, mfileSizeLabel}) {
                    label->setLeft(mfileIconWell->left());
                    label->setTop(mfileIconWell->top());
                    label->setWidth(mfileIconWell->width());
                }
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
    const bool shown = mActionButtonStatus > 12;
    Tarnkit::alphaValue(*mactionButton, shown ? 1.0 : 0.0);
    mactionButton->setLeft(shown ? W - (mactionButton->width() + mHorizontalPadding) : W + mHorizontalPadding);
    if (mverticalOrientation)
        updateLayoutVertically();
    else
        updateLayoutHorizontal();
    updateModificationDate();
    // Letting go of the animator starts the transaction's animation.
    animator.reset();
}

double TWFileWell::labelTextWidth(const kx::ui::Label& label, const QString& text) const
{
    const QFont font = label.widget() ? label.widget()->font() : kx::ui::controlFont(label.fontName(), label.fontSize());
    return QFontMetricsF(font).horizontalAdvance(kx::ui::Label::displayText(text));
}

void TWFileWell::updateLayoutHorizontal()
{
    const double W = width();
    const double H = height();
    const double right = W - mHorizontalPadding;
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
        const double textWidth = std::ceil(labelTextWidth(*mfileNameLabel, mfileNameLabel->text())) + 8;
        const double groupLeft = (W - (mfileIconWell->width() + textWidth)) / 2.0;
        mfileIconWell->setLeft(groupLeft);
        mfileNameLabel->setLeft(mfileIconWell->width() + groupLeft + 8);
    } else {
        mfileNameLabel->setTop(H >= 48 ? 6.0 : (H - mfileNameLabel->height()) / 2.0);
        mfileSizeLabel->setVisible(H >= 48);
        mfileModificationDateLabel->setVisible(mfileSizeLabel->visible());
        mfileModificationDateLabel->setTop(25);
        mfileSizeLabel->setTop(25);
        mfileSizeLabel->setWidth(std::ceil(labelTextWidth(*mfileSizeLabel, mfileSizeLabel->text())));
        mfileSizeLabel->setLeft(right - mfileSizeLabel->width());
        mfileModificationDateLabel->setWidth((mfileSizeLabel->left() - 12) - mfileModificationDateLabel->left());
    }
    mactionButton->setTop((mfileNameLabel->height() - mactionButton->height()) / 2.0 + mfileNameLabel->top());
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
    mfileNameLabel->setHeight(std::max(20.0, Tarnkit::contentHeight(*mfileNameLabel)));
    for (kx::ui::Label* label : {mfileModificationDateLabel, mfileSizeLabel}) {
        label->setLeft(mfileNameLabel->left());
        label->setWidth(mfileNameLabel->width());
    }
    mfileModificationDateLabel->setVisible(bool(mfile));
    mfileSizeLabel->setVisible(false);
    double total = mfileIconWell->height() + mfileNameLabel->height();
    if (mfile)
        total += mfileModificationDateLabel->height();
    mfileIconWell->setTop((H - total) / 2.0);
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
    if (!mfile.exists()) {
        mfileModificationDateLabel->setText(QStringLiteral("Item not found on disk"));
        return;
    }
    const QString suffix = mverticalOrientation ? QStringLiteral(", ") + mfileSizeLabel->text() : QString();
    const std::optional<kx::DateTime> modified = mfile.modificationDate();
    const kx::DateTime date = modified ? *modified : kx::DateTime::now();
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(date.msecsSinceEpoch());
    const QLocale locale;
    const QString at = Tarnkit::kDateCaptionAt();
    const QString candidates[] = {
        locale.toString(moment.date(), QLocale::LongFormat) + at + locale.toString(moment.time(), QLocale::LongFormat) + suffix,
        Tarnkit::abbreviatedDateAndTime(date) + suffix,
        locale.toString(moment.date(), QLocale::ShortFormat) + at + locale.toString(moment.time(), QLocale::ShortFormat) + suffix,
    };
    const double room = mfileModificationDateLabel->width() - 6;
    QString text = candidates[2];
    for (int i = 0; i < 2; ++i) {
        if (labelTextWidth(*mfileModificationDateLabel, candidates[i]) <= room) {
            text = candidates[i];
            break;
        }
    }
    mfileModificationDateLabel->setText(text);
}
