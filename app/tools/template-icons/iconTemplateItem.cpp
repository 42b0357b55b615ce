#include "app/tools/template-icons/iconTemplateItem.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"

namespace {


double smallSystemFontSize()
{
    const kx::ns::Class* fonts = AppKit::NSFontClass();
    return fonts ? kx::ns::sendMessage(fonts, "smallSystemFontSize").toDouble() : 11.0;
}

kx::ns::Object* imageForPath(const QString& path)
{
    if (kx::ns::Object* named = AppKit::NSImage_withName(path))
        return named;
    if (path.startsWith(QLatin1Char('.')))
        return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFileType:", {path}));
    if (path.toUtf8().size() == 4)
        return AppKit::NSImage_withClassicIcon(path);
    return nullptr;
}

} // namespace

// ---- the header ----

iconTemplateHeader::iconTemplateHeader()
{
    setFrame(0, 0, 300, 30);
    setTransparent(true);
    setAcceptFocus(false);
    auto label = std::make_unique<kx::ui::Label>();
    label->setName(QStringLiteral("Label1"));
    label->setFrame(0, 10, 300, 20);
    label->setLocks(true, true, true, false);
    label->setMultiline(false);
    label->setSelectable(false);
    label->setTextAlign(kx::ui::TextAlign::Default);
    label->setText(QStringLiteral("Untitled"));
    mLabel1 = addControl(std::move(label));
    mLabel1->Open.attach([this](kx::ui::Control&) { Label1_Open(); });
}

void iconTemplateHeader::Label1_Open()
{
    mLabel1->setFontName(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightSemibold"), 13, false));
    mLabel1->setFontSize(13);
    mLabel1->setFontSize(smallSystemFontSize());
}

void iconTemplateHeader::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    mLabel1->setTextColor(macOSThemeColors::labelSecondaryColor);
    TWGridViewItem::Event_Paint(g, areas);
}

// ---- the item ----

iconTemplateItem::iconTemplateItem()
{
    build();
}

iconTemplateItem::iconTemplateItem(const QString& caption, const QString& path)
{
    build();
    mLabel1->setText(caption);
    setPath(path);
}

void iconTemplateItem::build()
{
    setFrame(0, 0, 66, 70);
    setTransparent(true);
    setAcceptFocus(false);
    auto well = std::make_unique<kx::ui::ImageWell>();
    well->setName(QStringLiteral("icon"));
    well->setFrame(9, 3, 48, 48);
    well->setLocks(true, true, false, false);
    micon = addControl(std::move(well));
    micon->Open.attach([this](kx::ui::Control&) { icon_Open(); });

    auto label = std::make_unique<kx::ui::Label>();
    label->setName(QStringLiteral("Label1"));
    label->setFrame(4, 50, 58, 20);
    label->setLocks(true, true, true, false);
    label->setFontName(QStringLiteral("SmallSystem"));
    label->setTextAlign(kx::ui::TextAlign::Center);
    label->setMultiline(false);
    label->setSelectable(false);
    label->setText(QStringLiteral("Application"));
    mLabel1 = addControl(std::move(label));
}

void iconTemplateItem::setPath(const QString& path)
{
    mpath = path;
    kx::ns::Object* found = imageForPath(path);
    auto* image = kx::ns::objectCast<kx::ui::appkit::NSImage>(found);
    if (!image) {
        micon->setImage(nullptr);
        return;
    }
    const QImage picture = image->bestImage(2.0);
    micon->setImage(picture.isNull() ? nullptr : kx::ui::Picture::fromQImage(picture, 2));
}

void iconTemplateItem::setSelected(bool selected)
{
    mselected1 = selected;
    Invalidate(false);
}

void iconTemplateItem::icon_Open()
{
    const kx::ns::Handle view = micon->handle();
    kx::ns::sendMessage(view, "setImageFrameStyle:", {0});
    kx::ns::sendMessage(view, "setImageScaling:", {3});
    kx::ns::sendMessage(view, "unregisterDraggedTypes");
    if (!mpath.isEmpty())
        setPath(mpath);
}

void iconTemplateItem::Event_Open()
{
    operation = 2;
    TWGridViewItem::Event_Open();
}

void iconTemplateItem::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The base item's own state first; the selection fill lies over it.
    TWGridViewItem::Event_Paint(g, areas);
    if (!mselected1) {
        if (Tarnkit::operatingSystemisAtLeastBigSur)
            mLabel1->setTextColor(std::nullopt);
    } else {
        if (macOSThemeColors::needsUpdating)
            macOSThemeColors::updateColors();
        if (Tarnkit::operatingSystemisAtLeastBigSur) {
            g.setDrawingColor(macOSThemeColors::labelSecondaryColor);
            mLabel1->setTextColor(macOSThemeColors::listSelectedTextColor);
        } else {
            g.setDrawingColor(macOSThemeColors::gridColor);
        }
        g.FillRoundRectangle(0, 0, width(), height(), 16, 16);
    }
}

bool iconTemplateItem::Event_MouseDown(int, int)
{
    if (!mselected1)
        setSelected(true);
    clicked.raise(*this);
    return false;
}
