/*
 * Builds the heading and template cells of a grid and paints their selected look. Each cell makes
 * its child controls through the control table, whose handlers store the pointers that all later
 * code uses, so building comes before any text or path is set. An item turns its path text into a
 * picture, does so again when the image well opens, and on a mouse press marks itself selected
 * before it raises clicked. Theme colours are fetched while painting, after a refresh if they are
 * out of date.
 */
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
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"

namespace {


double smallSystemFontSize()
{
    // Without a font class to ask, 11 points stands in.
    const kx::ns::Class* fonts = AppKit::NSFontClass();
    return fonts ? kx::ns::sendMessage(fonts, "smallSystemFontSize").toDouble() : 11.0;
}

// Tries the text as an image name first, then as a file type if it starts with a dot, then as a
// classic icon code if it is exactly four UTF-8 bytes long. The order matters: ".app" is also four
// bytes but has to be taken as a file type. Other text gives null.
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
    using H = iconTemplateHeader;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    kx::ui::table::Builder<H>(*this, "iconTemplateHeader")
        .build({.name = "Label1", .left = 0, .top = 10, .width = 300, .height = 20, .lockRight = true,
                .make = make<kx::ui::Label>(),
                .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
                    label.setMultiline(false);
                    label.setSelectable(false);
                    label.setTextAlign(kx::ui::TextAlign::Default);
                    label.setText(QStringLiteral("Untitled"));
                }),
                .handlers = [](H& h, kx::ui::Control& c) {
                    // The pointer is stored before Open is attached, because Label1_Open works
                    // through it.
                    h.mLabel1 = &as<kx::ui::Label>(c);
                    h.mLabel1->Open.attach([&h](kx::ui::Control&) { h.Label1_Open(); });
                }});
}

void iconTemplateHeader::Label1_Open()
{
    // The semibold face is looked up for 13 points, but the last size set wins, so the text ends
    // at the small system size.
    mLabel1->setFontName(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightSemibold"), 13, false));
    mLabel1->setFontSize(13);
    mLabel1->setFontSize(smallSystemFontSize());
}

void iconTemplateHeader::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // Set on every paint, before the base class draws, so that a refreshed theme colour takes
    // effect at the next paint.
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
    // The label and the image well do not exist until build() has run, and the next two calls use
    // them.
    build();
    mLabel1->setText(caption);
    setPath(path);
}

void iconTemplateItem::build()
{
    setFrame(0, 0, 66, 70);
    setTransparent(true);
    setAcceptFocus(false);
    using I = iconTemplateItem;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    const kx::ui::table::Rows<I> rows = {
        {.name = "icon", .left = 9, .top = 3, .width = 48, .height = 48,
         .make = make<kx::ui::ImageWell>(),
         .handlers = [](I& i, Control& c) {
             // Stored first, since icon_Open reaches the well through this pointer.
             i.micon = &as<kx::ui::ImageWell>(c);
             i.micon->Open.attach([&i](Control&) { i.icon_Open(); });
         }},
        {.name = "Label1", .left = 4, .top = 50, .width = 58, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
             label.setFontName(QStringLiteral("SmallSystem"));
             label.setTextAlign(kx::ui::TextAlign::Center);
             label.setMultiline(false);
             label.setSelectable(false);
             label.setText(QStringLiteral("Application"));
         }),
         .handlers = [](I& i, Control& c) { i.mLabel1 = &as<kx::ui::Label>(c); }},
    };
    kx::ui::table::Builder<I>(*this, "iconTemplateItem").buildAll(rows);
}

void iconTemplateItem::setPath(const QString& path)
{
    // Kept even when no image is found, so path() returns what was set and icon_Open can try
    // again.
    mpath = path;
    kx::ns::Object* found = imageForPath(path);
    auto* image = kx::ns::objectCast<kx::ui::appkit::NSImage>(found);
    // A path that leads to no NSImage empties the well, so the picture of an earlier path does not
    // linger.
    if (!image) {
        micon->setImage(nullptr);
        return;
    }
    // The same factor 2 goes into choosing the bitmap and into the Picture made from it; the two
    // belong together.
    const QImage picture = image->bestImage(2.0);
    micon->setImage(picture.isNull() ? nullptr : kx::ui::Picture::fromQImage(picture, 2));
}

// Changes only this cell and raises nothing; other cells keep their state.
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
    // The well no longer accepts drops, so a dragged image cannot replace the template's icon.
    kx::ns::sendMessage(view, "unregisterDraggedTypes");
    // A path given to the constructor was applied before the well opened, so it is applied again
    // here. An item without a path keeps its well as it is.
    if (!mpath.isEmpty())
        setPath(mpath);
}

void iconTemplateItem::Event_Open()
{
    // Opening resets the operation to 2, so a different value has to be assigned after the item
    // has opened.
    operation = 2;
    TWGridViewItem::Event_Open();
}

void iconTemplateItem::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The base item's own state first; the selection fill lies over it.
    TWGridViewItem::Event_Paint(g, areas);
    // Clears the text colour that a selected paint left behind. Earlier systems need no reset,
    // since the branch below sets a label colour only from Big Sur on.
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
            // Before Big Sur only the fill marks the selection and the label keeps its colour.
            g.setDrawingColor(macOSThemeColors::gridColor);
        }
        g.FillRoundRectangle(0, 0, width(), height(), 16, 16);
    }
}

bool iconTemplateItem::Event_MouseDown(int, int)
{
    // Selected before clicked is raised, so a listener already sees the new state. A press on a
    // selected item does not deselect it but still raises clicked.
    if (!mselected1)
        setSelected(true);
    clicked.raise(*this);
    return false;
}
