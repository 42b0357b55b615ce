#include "app/pages/capabilities/cGroupAccessHardware.h"

#include "app/pages/base/placedControl.h"
#include "app/pages/capabilities/usageDescriptions.h"

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ImageWell.h"

using pageLayout::placed;
using usageDescriptions::Recheck;
using usageDescriptions::Variant;

namespace {

constexpr int kDesignWidth = 578;
constexpr int kDesignHeight = 266;
// Where a paired field and a box without a field start, and the marks.
constexpr int kBoxLeft = 31;
constexpr int kFieldLeft = 154;
constexpr int kFieldWidth = 392;
constexpr int kMarkLeft = 524;

} // namespace

cGroupAccessHardware::cGroupAccessHardware()
{
    layOut();
    bindControls();
}

void cGroupAccessHardware::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Hardware Access"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameComputer")); },
                                 .identifier = QStringLiteral("hardwareAccessAndUsage"),
                                 .width = kDesignWidth,
                                 .height = kDesignHeight});
    TWGroupBox* group = made.body();
    group->setName(QStringLiteral("groupLocation"));
    kx::ui::Control& box = *group;

    // Page coordinates, inside the box; the focus runs row by row: box,
    // field, mark.
    auto entitlementBox = [&box](const char* name, int top, int width, const char* caption) {
        auto* made = placed<checkBoxWithTag>(box, name, kBoxLeft, top, width, 20);
        made->setCaption(QString::fromUtf8(caption));
        return made;
    };
    auto usageField = [&box](const char* name, int top) {
        auto* made = placed<textFieldWithTag>(box, name, kFieldLeft, top, kFieldWidth, 22);
        made->setLocks(true, true, true, false);
        return made;
    };
    auto mark = [&box](int index, int top) {
        auto* made = placed<requiredIcon>(box, "reqIcon", kMarkLeft, top, 22, 22, index);
        made->setLocks(false, true, true, false);
        // Hidden until a pass shows it, so a new page never shows a mark
        // that then fades out.
        made->setVisible(false);
        return made;
    };
    // Sits in the six blanks that open its box's caption.
    auto captionIcon = [this, &box](int index, int top) {
        auto* made = placed<kx::ui::ImageWell>(box, "tlabelIcon", kBoxLeft + 23, top, 16, 20, index);
        made->Open.attach([this](kx::ui::Control& opened) {
            tlabelIcon_Open(static_cast<kx::ui::ImageWell&>(opened));
        });
        return made;
    };
    // The boxes with a field end before it; the others run to the box's edge.
    const int wide = group->width() - (kBoxLeft - group->left()) - 20;

    mblueToothEntitlement = entitlementBox("blueToothEntitlement", 56, 120, "      Bluetooth");
    mtlabelIcon[0] = captionIcon(0, 56);
    mblueToothUsage = usageField("blueToothUsage", 55);
    mreqIcon[0] = mark(0, 56);

    mcameraEntitlement = entitlementBox("cameraEntitlement", 81, 120, "\xF0\x9F\x93\xB7 Cameras");
    mcameraUsage = usageField("cameraUsage", 80);
    mreqIcon[1] = mark(1, 80);

    maudioEntitlement = entitlementBox("audioEntitlement", 106, wide, "\xE2\x8F\xBA Audio Input");
    maudioEntitlement->setLocks(true, true, true, false);

    mlocationEntitlement = entitlementBox("locationEntitlement", 131, 120, "\xF0\x9F\xA7\xAD Location");
    mlocationUsage = usageField("locationUsage", 130);
    mreqIcon[2] = mark(2, 130);

    mmicrophonesEntitlement = entitlementBox("microphonesEntitlement", 156, 120, "\xF0\x9F\x8E\xA4 Microphone");
    mmicrophoneUsage = usageField("microphoneUsage", 155);
    mreqIcon[3] = mark(3, 155);

    mprintingEntitlement = entitlementBox("printingEntitlement", 181, wide, "\xF0\x9F\x96\xA8 Printing");
    mUSBEntitlement = entitlementBox("USBEntitlement", 206, wide, "      USB Devices");
    mtlabelIcon[1] = captionIcon(1, 206);
    msmartCardReader = entitlementBox("smartCardReader", 232, wide, "      Smart Card Reader");
    mtlabelIcon[2] = captionIcon(2, 232);
}

void cGroupAccessHardware::bindControls()
{
    using usageDescriptions::bindEntitlementBox;
    // The fill sets the boxes in this order.
    bindEntitlementBox(*this, mprintingEntitlement, QStringLiteral("com.apple.security.print"), Recheck::Never,
                       QStringLiteral("printingEntitlement_Action"));
    bindEntitlementBox(*this, mUSBEntitlement, QStringLiteral("com.apple.security.device.usb"), Recheck::Never,
                       QStringLiteral("USBEntitlement_Action"));
    bindEntitlementBox(*this, mmicrophonesEntitlement, QStringLiteral("com.apple.security.device.microphone"),
                       Recheck::First, QStringLiteral("microphonesEntitlement_Action"));
    bindEntitlementBox(*this, maudioEntitlement, QStringLiteral("com.apple.security.device.audio-input"),
                       Recheck::Never, QStringLiteral("audioEntitlement_Action"));
    bindEntitlementBox(*this, mblueToothEntitlement, QStringLiteral("com.apple.security.device.bluetooth"),
                       Recheck::AfterWrite, QStringLiteral("blueToothEntitlement_Action"));
    bindEntitlementBox(*this, mcameraEntitlement, QStringLiteral("com.apple.security.device.camera"), Recheck::First,
                       QStringLiteral("cameraEntitlement_Action"));
    bindEntitlementBox(*this, mlocationEntitlement, QStringLiteral("com.apple.security.personal-information.location"),
                       Recheck::First, QStringLiteral("locationEntitlement_Action"));
    bindEntitlementBox(*this, msmartCardReader, QStringLiteral("com.apple.security.smartcard"), Recheck::Never,
                       QStringLiteral("smartCardReader_Action"));

    using usageDescriptions::bindField;
    bindField(*this, mblueToothUsage, QStringLiteral("NSBluetoothAlwaysUsageDescription"),
              QStringLiteral("Bluetooth usage string (macOS 11.0+)"), Variant::A,
              QStringLiteral("blueToothUsage_TextChange"));
    bindField(*this, mcameraUsage, QStringLiteral("NSCameraUsageDescription"),
              QStringLiteral("Camera usage (macOS 10.14+)"), Variant::A, QStringLiteral("cameraUsage_TextChange"));
    bindField(*this, mlocationUsage, QStringLiteral("NSLocationUsageDescription"),
              QStringLiteral("Location usage (macOS 10.14+)"), Variant::A, QStringLiteral("locationUsage_TextChange"));
    bindField(*this, mmicrophoneUsage, QStringLiteral("NSMicrophoneUsageDescription"),
              QStringLiteral("Microphone usage (macOS 10.14+)"), Variant::A,
              QStringLiteral("microphoneUsage_TextChange"));
    fillStep([this](kestrixDocument& document) {
        usageDescriptions::showApplicationHints(document, {mblueToothUsage, mcameraUsage, mlocationUsage, mmicrophoneUsage});
    });

    using usageDescriptions::requirePair;
    requirePair(*this, mreqIcon[0], mblueToothEntitlement, mblueToothUsage);
    requirePair(*this, mreqIcon[1], mcameraEntitlement, mcameraUsage);
    requirePair(*this, mreqIcon[2], mlocationEntitlement, mlocationUsage);
    requirePair(*this, mreqIcon[3], mmicrophonesEntitlement, mmicrophoneUsage);
}

requiredIcon* cGroupAccessHardware::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

kx::ui::ImageWell* cGroupAccessHardware::tlabelIcon(int index) const
{
    return index >= 0 && index < int(mtlabelIcon.size()) ? mtlabelIcon[std::size_t(index)] : nullptr;
}

void cGroupAccessHardware::Event_pageOpen()
{
    identifier = QStringLiteral("hardwareAccessAndUsage");
}

void cGroupAccessHardware::Event_collapsedChanged(bool collapsed)
{
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    if (madeFrame())
        madeFrame()->body()->visible(true);
}

void cGroupAccessHardware::tlabelIcon_Open(kx::ui::ImageWell& well)
{
    const kx::ns::Handle view = well.handle();
    kx::ns::sendMessage(view, "setImageFrameStyle:", {0});
    kx::ns::sendMessage(view, "setImageScaling:", {3});
    kx::ns::Object* image = nullptr;
    switch (well.index()) {
    case 0:
        image = AppKit::NSImage_withName(QStringLiteral("NSImageNameBluetoothTemplate"));
        break;
    case 1:
        // Our own artwork, drawn in black so the template follows the appearance.
        image = AppKit::NSImage_withName(QStringLiteral("USB"));
        if (image)
            kx::ns::sendMessage(image, "setTemplate:", {true});
        break;
    case 2:
        image = AppKit::NSImage_withName(QStringLiteral("smartCardIcon"));
        break;
    default:
        break;
    }
    if (image)
        kx::ns::sendMessage(view, "setImage:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image))});
}
