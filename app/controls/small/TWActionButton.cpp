/*
 * Opening and picking drive the button. Event_Open applies the style, sets up the pull-down,
 * raises Open and then buildMenu, and puts the image on row 0 last, once rows exist; Event_Change
 * turns the selected row into an action call. The row helpers append through the base class and
 * then work on the last index.
 */
#include "app/controls/small/TWActionButton.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/kit/KitStartup.h"

#include "platform/ui/appkit/NSImage.h"

namespace {

// The image at its point size, drawn at twice the pixels for a Retina screen.
QImage menuImage(kx::ns::Object* image)
{
    auto* picture = dynamic_cast<kx::ui::appkit::NSImage*>(image);
    if (!picture)
        return {};
    QImage rendered = picture->rendered(2.0);
    // Without the ratio a 16-point image, now 32 pixels wide, would count as 32 points in the
    // menu.
    rendered.setDevicePixelRatio(2.0);
    return rendered;
}

} // namespace

TWActionButton::TWActionButton()
{
    kx::ui::Control::Open.seal();
    Change.seal();
}

void TWActionButton::buttonStyle(TWActionButtonStyle style)
{
    mbuttonStyle = style;
    bool bordered = true;
    int bezel = 1;
    switch (style) {
    case TWActionButtonStyle::textured:
        bezel = 11;
        break;
    case TWActionButtonStyle::borderless:
        bordered = false;
        break;
    default:
        break;
    }
    setBordered(bordered);
    setBezelStyle(bezel);
}

void TWActionButton::rebuildMenu()
{
    // Rows already present are not removed here, so a handler that rebuilds the menu has to clear
    // them itself.
    buildMenu.raise(*this);
    makeFirstItem();
}

void TWActionButton::AddRow(const QString& caption, const kx::Variant& tag, kx::ns::Object* image)
{
    kx::ui::PopupMenu::AddRow(caption);
    // With three rows present before the call, the new one has index 3, which is where the tag and
    // the image go.
    const int last = RowCount() - 1;
    if (!tag.isNil())
        setRowTagAt(last, tag);
    if (image) {
        const double size = Tarnkit::menuitemIconSize;
        setRowImage(last, menuImage(AppKit::NSImage_scaleAndPadToSize(image, size, size)));
    }
}

void TWActionButton::addSeperator()
{
    kx::ui::PopupMenu::AddRow(QStringLiteral("-"));
}

void TWActionButton::addHeader(const QString& caption, kx::ns::Object* image)
{
    kx::ui::PopupMenu::AddRow(caption);
    const int last = RowCount() - 1;
    Tarnkit::markAsSectionHeader(*this, last);
    if (image)
        setRowImage(last, menuImage(image));
}

void TWActionButton::makeFirstItem()
{
    if (RowCount() < 1)
        return;
    // The lookup drops "ImageName" whatever its letter case, so this spelling
    // finds the action template.
    kx::ns::Object* gear = AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate"));
    Tarnkit::rowNSImage(*this, 0, kx::ns::handleOf(gear));
}

void TWActionButton::Event_Open()
{
    // Standard is skipped, so a border and bezel set elsewhere stay as they are.
    if (mbuttonStyle != TWActionButtonStyle::standard)
        buttonStyle(mbuttonStyle);
    // Items keep the enabled state they are given, section headers included.
    setAutoenablesItems(false);
    setPullsDown(true);
    Open.raise(*this);
    buildMenu.raise(*this);
    makeFirstItem();
}

void TWActionButton::Event_Change()
{
    const int row = selectedRowIndex();
    // Without a selection the index is negative and nothing is raised.
    if (row < 0)
        return;
    action.raise(*this, RowValueAt(row), RowTagAt(row));
}
