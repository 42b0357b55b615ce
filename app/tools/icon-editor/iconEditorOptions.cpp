// The application-icon options under the template list: colours, colour
// mode, gradient angle and clamping, stored in the window's settings object
// that the application template layer shares.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/wrappers/NSColorWell.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ColorConversion.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NativeButton.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/menus/PopupMenu.h"

namespace {

// The well's colour in generic RGB, as the settings keep it.
kx::ns::Ref<CoreGraphics::Color> genericColour(const NSColorWell& well)
{
    // The well hands out a native handle, which has to be resolved to an object before the
    // conversion can take it.
    const kx::ns::Object* colour = kx::ns::NativeHandles::objectOf(kx::ns::Handle(well.NSColorValue()));
    return Tarnkit::CGColorCreateFromNSColor(colour);
}

// A null image becomes an empty QVariant instead of a reference wrapped around nothing.
QVariant imageArgument(kx::ns::Object* image)
{
    return image ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)) : QVariant();
}

} // namespace

void iconEditor::connectAppOptions()
{
    BSAppIconForeColorPicker().colorChangedEvent.attach([this](NSColorWell&) { BSAppIconForeColorPicker_colorChanged(); });
    BSAppIconBackColorPicker().colorChangedEvent.attach([this](NSColorWell&) { BSAppIconBackColorPicker_colorChanged(); });
    BSAppIconColorMode().Change.attach([this](kx::ui::Control&) { BSAppIconColorMode_Change(); });
    BSAppIconAngle().ValueChanged.attach([this](kx::ui::Control&) { BSAppIconAngle_ValueChanged(); });
    BSAppIconClampToShape().Open.attach([this](kx::ui::Control&) { BSAppIconClampToShape_Open(); });
    BSAppIconClampToShape().Action.attach([this](kx::ui::Control&) { BSAppIconClampToShape_Action(); });
}

// Called after a setting has been written. A redraw is enough, with no new layout, because the
// template layer reads the same settings object.
void iconEditor::optionStored()
{
    makePreview().Invalidate(false);
    setContentsChanged(true);
}

void iconEditor::BSAppIconForeColorPicker_colorChanged()
{
    // With no layers on the canvas or no settings object the choice is dropped, and the window is
    // not marked changed.
    if (makePreview().item.empty() || !appTemplateSettings)
        return;
    appTemplateSettings->setForeColor(genericColour(BSAppIconForeColorPicker()));
    optionStored();
}

void iconEditor::BSAppIconBackColorPicker_colorChanged()
{
    if (makePreview().item.empty() || !appTemplateSettings)
        return;
    appTemplateSettings->setBackColor(genericColour(BSAppIconBackColorPicker()));
    optionStored();
}

void iconEditor::BSAppIconColorMode_Change()
{
    const int row = BSAppIconColorMode().selectedRowIndex();
    // Row 0 uses no second colour, so the back colour and the angle are hidden for it. This comes
    // before the return below, so the controls follow the menu even when the mode is already the
    // stored one.
    BSAppIconBackColorPicker().setVisible(row > 0);
    BSAppIconAngle().setVisible(BSAppIconBackColorPicker().visible());
    // Choosing the stored mode again neither redraws nor marks the window changed.
    if (!appTemplateSettings || appTemplateSettings->mode() == row)
        return;
    appTemplateSettings->setMode(row);
    optionStored();
}

void iconEditor::BSAppIconAngle_ValueChanged()
{
    // The slider runs opposite to the stored angle: position 0 stores 359, 90 stores 269 and 359
    // stores 0. Code that sets the slider from the settings needs the same subtraction.
    const double angle = 359 - BSAppIconAngle().value();
    if (!appTemplateSettings || appTemplateSettings->angle == angle)
        return;
    appTemplateSettings->angle = angle;
    optionStored();
}

void iconEditor::BSAppIconClampToShape_Open()
{
    // Pictures in place of the check mark: the plain square while clamping
    // is off (checked), the square over a dashed one while it is on.
    kx::ui::appkit::installButtonMessages();
    // The pictures are given to the native button by message, once, when the control opens.
    const kx::ns::Handle box = BSAppIconClampToShape().handle();
    kx::ns::sendMessage(box, "setAlternateImage:",
                        {imageArgument(AppKit::NSImageWithSymbolNameAndFallBack(
                            QStringLiteral("squareshape"), QStringLiteral("Unclamped"), QStringLiteral("squareshapeTemplate.tiff")))});
    kx::ns::sendMessage(box, "setImage:",
                        {imageArgument(AppKit::NSImageWithSymbolNameAndFallBack(
                            QStringLiteral("squareshape.squareshape.dashed"), QStringLiteral("Clamped to template"),
                            QStringLiteral("squareshape.squareshape.dashedTemplate")))});
    kx::ns::sendMessage(box, "setImageScaling:", {3});
}

void iconEditor::BSAppIconClampToShape_Action()
{
    if (makePreview().item.empty() || !appTemplateSettings)
        return;
    // A checked box means clamping is off, so the value is passed on without being inverted.
    const bool checked = BSAppIconClampToShape().value();
    appTemplateSettings->setClampingDisabled(checked);
    // templateApply sets the blending only when a template is applied, so a later click has to
    // renew it here. The numbers match those used there for the App item: 2 unclamped, 5 clamped.
    if (auto image = std::dynamic_pointer_cast<LRLNSImage>(makePreview().findViaIdentifier(QStringLiteral("mainImage"))))
        image->blending = checked ? 2 : 5;
    optionStored();
}
