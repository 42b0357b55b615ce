/*
 * Paints one icon image in a well and turns keys and menu commands into changes of it. The image,
 * the highlight, the hover flag and the hint are the state that painting reads, and the setter of
 * each requests a repaint. Cut and a confirmed delete both end in setImage with null, so the
 * owner's veto and change notice cover removal too. Edit commands are tied together by item name:
 * the constructor registers handlers under the names that the menu code looks up in the bar. A
 * delete is answered later through a popover that calls back into the well, so that link is cut
 * before the well goes or asks again.
 */
#include "app/tools/icon-views/IconContainer.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/MainMenuBar.h"
#include "app/core/services/sharedStrings.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/AppKit.h"

#include "platform/ui/art/Picture.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QPainter>

#include <algorithm>

namespace {

const CoreGraphics::Image* nativeImage(const IconContainer::ImageRef& image)
{
    return image ? static_cast<const CoreGraphics::Image*>(image->ptrValue()) : nullptr;
}

// The bar whose Edit items the well enables and copies: its window's, else
// the program's one bar.
kx::ui::MenuItem* editBar(const kx::ui::Control& control)
{
    if (kx::ui::Window* host = control.window(); host && host->menuBar())
        return host->menuBar();
    return MainMenuBar::instance().get();
}

// A copy of the bar's item of that name, or nullptr without one.
std::shared_ptr<kx::ui::MenuItem> editItemCopy(const kx::ui::Control& control, const QString& name)
{
    kx::ui::MenuItem* bar = editBar(control);
    kx::ui::MenuItem* item = bar ? bar->findByName(name) : nullptr;
    // The contextual menu takes ownership of what is appended to it, so it gets a clone and the
    // bar keeps its own item.
    return item ? item->clone() : nullptr;
}

constexpr double kRingPen = 2;
constexpr double kPlaceholderPen = 0.5;
constexpr double kCornerArc = 12;
constexpr double kCrossInset = 6;
constexpr double kHintTextSize = 15;

} // namespace

IconContainer::IconContainer()
{
    Paint.seal();
    setAcceptFocus(true);
    setUseFocusRing(true);
    setTransparent(true);
    // These names must match the ones used to enable the bar's items and to copy them into the
    // contextual menu. The handlers capture the well itself.
    menuHandlers().add(QStringLiteral("EditCopy"), [this](kx::ui::MenuItem&) { return _EditCopy_Action(); });
    menuHandlers().add(QStringLiteral("EditPaste"), [this](kx::ui::MenuItem&) { return _EditPaste_Action(); });
    menuHandlers().add(QStringLiteral("EditClear"), [this](kx::ui::MenuItem&) { return _EditClear_Action(); });
    menuHandlers().add(QStringLiteral("EditCut"), [this](kx::ui::MenuItem&) { return _EditCut_Action(); });
}

IconContainer::~IconContainer()
{
    // The popover is shared and may outlive the well, while its action holds a bare pointer to the
    // well. Clearing it prevents a late answer from reaching a destroyed object.
    if (mpopover)
        mpopover->action = nullptr;
}

int IconContainer::pixelSize() const
{
    return int(double(imageSize) * multiplier);
}

void IconContainer::setImage(ImageRef image)
{
    // The veto comes before any state changes, so a refused image leaves the well as it was. Null
    // takes the same path, which lets the owner refuse a removal.
    if (preventChange.raise(*this, image))
        return;
    mimage = std::move(image);
    Invalidate(false);
    // Raised last, so a handler that reads image() already sees the new one. The old and new
    // images are not compared: setting the same image again still raises it.
    changed.raise(*this);
}

void IconContainer::setHighlight(bool on)
{
    mhighlight = on;
    Invalidate(false);
}

void IconContainer::setMouseIn(bool on)
{
    mmouseIn = on;
    Invalidate(false);
}

void IconContainer::setLabel(const QString& text)
{
    mlabel = text;
    Invalidate(false);
}

// ---- painting ----

void IconContainer::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    const double w = width();
    const double h = height();
    if (mhighlight) {
        g.setDrawingColor(Tarnkit::radoSystemColor("keyboardFocusIndicatorColor"));
        g.setPenWidth(kRingPen);
        g.setPenHeight(kRingPen);
        g.DrawRoundRectangle(kRingPen / 2, kRingPen / 2, w - kRingPen, h - kRingPen, kCornerArc, kCornerArc);
    }
    // While the pointer is over a filled well the outline and cross are drawn as well. They must
    // come before the image, which is painted over them.
    if (!mimage || mmouseIn)
        paintPlaceholder(g, w, h);
    if (mimage)
        paintImage(g, w, h);
}

void IconContainer::paintPlaceholder(kx::ui::PaintContext& g, double w, double h)
{
    g.setPenSize(kPlaceholderPen);
    g.setDrawingColor(macOSThemeColors::labelSecondaryColor);
    g.DrawRoundRectangle(0, 0, w, h, kCornerArc, kCornerArc);
    const double p = kPlaceholderPen / 2;
    g.DrawLine(kCrossInset - p, kCrossInset - p, w - kCrossInset - p, h - kCrossInset - p);
    g.DrawLine(kCrossInset - p, h - kCrossInset - p, w - kCrossInset - p, kCrossInset - p);
    // The hint is for an empty well; a filled one under the pointer gets just the outline and
    // cross.
    if (mimage || mlabel.isEmpty())
        return;
    g.setTextFont(QString());
    g.setTextSize(kHintTextSize);
    // The extra 20 and 12 are the padding of both sides together, matching the offsets of 10 and 6
    // at which the text is drawn.
    const double boxWidth = g.TextWidth(mlabel) + 20;
    const double boxHeight = g.TextHeight() + 12;
    const double x = (w - boxWidth) / 2;
    const double y = (h - boxHeight) / 2;
    // Clears the part of the cross that would otherwise run through the hint, so it has to follow
    // the lines and precede the text.
    g.ClearRectangle(x, y, boxWidth, boxHeight);
    g.setDrawingColor(macOSThemeColors::labelColor);
    g.DrawText(mlabel, x + 10, y + 6 + g.TextAscent());
}

void IconContainer::paintImage(kx::ui::PaintContext& g, double w, double h)
{
    // The shorter edge sets the square and the rest is split evenly: a well of 128 by 100 draws a
    // side of 100, starting 14 from the left and 0 from the top.
    const double side = std::min(w, h);
    const kx::ns::Handle context = g.Handle();
    // The interpolation setting belongs to the graphics state, so saving and restoring it keeps it
    // from affecting later drawing in this context.
    CoreGraphics::CGContextSaveGState(context);
    // A 1× icon shown on a 2× screen stays crisp: each pixel a solid block.
    if (double(mimage->width()) == w)
        CoreGraphics::CGContextSetInterpolationQuality(context, CoreGraphics::kCGInterpolationNone);
    CoreGraphics::CGContextDrawImage(context, Foundation::NSMakeRect((w - side) / 2, (h - side) / 2, side, side),
                                     nativeImage(mimage));
    CoreGraphics::CGContextRestoreGState(context);
}

// ---- mouse and keys ----

bool IconContainer::Event_MouseDown(int, int)
{
    SetFocus();
    return false;
}

void IconContainer::Event_MouseEnter()
{
    setMouseIn(true);
}

void IconContainer::Event_MouseExit()
{
    setMouseIn(false);
}

bool IconContainer::Event_KeyDown(const QString& key)
{
    // Character 8 is backspace. Without an image the key is reported as unhandled.
    if (key.size() == 1 && key.at(0).unicode() == 8 && mimage) {
        confirmDelete();
        return true;
    }
    return false;
}

void IconContainer::Event_Open()
{
    // Pictures arrive as image data of these kinds.
    for (const char* mime : {"application/x-qt-image", "image/png", "image/tiff", "image/jpeg", "image/bmp", "image/gif"})
        AcceptRawDataDrop(QLatin1String(mime));
    AcceptFileDrop(QStringLiteral("public.image"));
    kx::ui::Canvas::Event_Open();
}

// ---- menus ----

void IconContainer::Event_EnableMenuItems()
{
    kx::ui::MenuItem* bar = editBar(*this);
    // Tolerates a missing bar or item, and only ever switches items on.
    auto enable = [bar](const char* name) {
        if (kx::ui::MenuItem* item = bar ? bar->findByName(QLatin1String(name)) : nullptr)
            item->setEnabled(true);
    };
    if (mimage) {
        enable("EditCopy");
        enable("EditCut");
        enable("EditClear");
    }
    if (kx::ui::Clipboard().pictureAvailable())
        enable("EditPaste");
}

bool IconContainer::Event_ConstructContextualMenu(kx::ui::MenuItem& base, int, int)
{
    auto add = [this, &base](const char* name) {
        if (auto copy = editItemCopy(*this, QLatin1String(name)))
            base.append(std::move(copy));
    };
    if (mimage) {
        add("EditCut");
        add("EditCopy");
    }
    kx::ui::Clipboard clipboard;
    if (clipboard.pictureAvailable()) {
        // A well of 16 points with multiplier 2 has a pixel size of 32, yet a 16 by 16 picture is
        // enough for Paste to be offered here.
        const QImage picture = clipboard.picture();
        // The point size, not the pixel size, as the well has always asked.
        if (picture.width() >= imageSize && picture.height() >= imageSize)
            add("EditPaste");
    }
    if (mimage) {
        // Cut, Copy and Paste may all be absent, for instance when no bar has them; the check
        // avoids a menu that begins with a separator.
        if (base.Count() > 0)
            base.append(QStringLiteral("-"));
        add("EditClear");
        base.append(QStringLiteral("-"));
        // The tag, not the caption, is what the menu action compares, so the caption can change
        // freely.
        base.append(QStringLiteral("Export..."), kx::Variant(QStringLiteral("export")));
    }
    return false;
}

bool IconContainer::Event_ContextualMenuAction(kx::ui::MenuItem& hitItem)
{
    if (hitItem.Tag().toString() == QLatin1String("export"))
        showExportPanel();
    return false;
}

bool IconContainer::_EditCopy_Action()
{
    copyAsPicture();
    return true;
}

bool IconContainer::_EditCut_Action()
{
    // The copy reads the current image, so it must precede the removal. If the owner refuses the
    // removal, the picture has still been put on the clipboard.
    copyAsPicture();
    setImage(nullptr);
    return true;
}

bool IconContainer::_EditPaste_Action()
{
    kx::ui::Clipboard clipboard;
    if (clipboard.pictureAvailable()) {
        const kx::ns::Ref<CoreGraphics::Image> copy = CoreGraphics::copyCGImageInstance(clipboard.picture());
        createFromCGImage(copy.get());
    }
    return true;
}

bool IconContainer::_EditClear_Action()
{
    confirmDelete();
    return true;
}

void IconContainer::copyAsPicture()
{
    if (!mimage)
        return;
    // Sized in points, not pixels: a 16 point well with multiplier 2 copies a 16 by 16 picture,
    // scaled down smoothly from its image.
    QImage picture(imageSize, imageSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show through the transparent parts of the
    // icon.
    picture.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the picture is handed to the clipboard.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, imageSize, imageSize), nativeImage(mimage)->image());
    }
    kx::ui::Clipboard clipboard;
    clipboard.setPicture(picture);
    clipboard.close();
}

// ---- delete ----

void IconContainer::confirmDelete()
{
    // An earlier popover may still be answered; without its action it can no longer remove the
    // image, so just the newest question counts.
    if (mpopover)
        mpopover->action = nullptr;
    auto popover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you wish to remove this icon?"), TWConfirmDeletePopover::kCaptionCannotBeUndone(),
         sharedStrings::kCaptionRemove(), kx::ui::toVariant(*this),
         [this](TWConfirmDeletePopover& shown, kx::ui::PushButton& button) { deleteConfirmed(shown, button); }});
    mpopover = popover;
    popover->showPopover(*this, 3, 0, 0, width(), height());
}

TWConfirmDeletePopover* IconContainer::deletePopover() const
{
    return mpopover.get();
}

void IconContainer::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    // Any other button leaves the image alone. The removal still passes the owner's veto in
    // setImage, so a confirmed delete can be refused.
    if (&button == popover.deleteButton())
        setImage(nullptr);
}
