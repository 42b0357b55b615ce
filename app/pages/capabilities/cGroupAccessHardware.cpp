#include "app/pages/capabilities/cGroupAccessHardware.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/capabilities/usageDescriptions.h"

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ImageWell.h"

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

    using P = cGroupAccessHardware;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Page coordinates, inside the box; the focus runs row by row: box,
    // field, mark.
    const auto entitlementBox = [](const char* name, int top, int width, const char* caption,
                                   checkBoxWithTag* P::*member, bool toEdge = false) {
        return pageRows::Row<P>{.control = {.name = name, .parent = "groupLocation", .left = kBoxLeft, .top = top,
                                            .width = width, .height = 20, .lockRight = toEdge,
                                            .make = make<checkBoxWithTag>(),
                                            .handlers = [member](P& p, Control& c) { p.*member = &as<checkBoxWithTag>(c); }},
                                .label = caption};
    };
    const auto usageField = [](const char* name, int top, textFieldWithTag* P::*member) {
        return pageRows::Row<P>{.control = {.name = name, .parent = "groupLocation", .left = kFieldLeft, .top = top,
                                            .width = kFieldWidth, .height = 22, .lockRight = true,
                                            .make = make<textFieldWithTag>(),
                                            .handlers = [member](P& p, Control& c) { p.*member = &as<textFieldWithTag>(c); }}};
    };
    // Hidden until a pass shows it, so a new page never shows a mark that
    // then fades out.
    const auto mark = [](int index, int top) {
        return pageRows::Row<P>{.control = {.name = "reqIcon", .index = index, .parent = "groupLocation", .left = kMarkLeft,
                                            .top = top, .width = 22, .height = 22, .lockLeft = false, .lockRight = true,
                                            .visible = false,
                                            .make = make<requiredIcon>(),
                                            .handlers = [index](P& p, Control& c) {
                                                p.mreqIcon[std::size_t(index)] = &as<requiredIcon>(c);
                                            }}};
    };
    // Sits in the six blanks that open its box's caption.
    const auto captionIcon = [](int index, int top) {
        return pageRows::Row<P>{.control = {.name = "tlabelIcon", .index = index, .parent = "groupLocation",
                                            .left = kBoxLeft + 23, .top = top, .width = 16, .height = 20,
                                            .make = make<kx::ui::ImageWell>(),
                                            .handlers = [index](P& p, Control& c) {
                                                auto& made = as<kx::ui::ImageWell>(c);
                                                made.Open.attach([&p](Control& opened) {
                                                    p.tlabelIcon_Open(as<kx::ui::ImageWell>(opened));
                                                });
                                                p.mtlabelIcon[std::size_t(index)] = &made;
                                            }}};
    };
    // The boxes with a field end before it; the others run to the box's edge.
    const int wide = group->width() - (kBoxLeft - group->left()) - 20;

    const pageRows::Rows<P> rows = {
        entitlementBox("blueToothEntitlement", 56, 120, "      Bluetooth", &P::mblueToothEntitlement),
        captionIcon(0, 56),
        usageField("blueToothUsage", 55, &P::mblueToothUsage),
        mark(0, 56),

        entitlementBox("cameraEntitlement", 81, 120, "\xF0\x9F\x93\xB7 Cameras", &P::mcameraEntitlement),
        usageField("cameraUsage", 80, &P::mcameraUsage),
        mark(1, 80),

        entitlementBox("audioEntitlement", 106, wide, "\xE2\x8F\xBA Audio Input", &P::maudioEntitlement, true),

        entitlementBox("locationEntitlement", 131, 120, "\xF0\x9F\xA7\xAD Location", &P::mlocationEntitlement),
        usageField("locationUsage", 130, &P::mlocationUsage),
        mark(2, 130),

        entitlementBox("microphonesEntitlement", 156, 120, "\xF0\x9F\x8E\xA4 Microphone", &P::mmicrophonesEntitlement),
        usageField("microphoneUsage", 155, &P::mmicrophoneUsage),
        mark(3, 155),

        entitlementBox("printingEntitlement", 181, wide, "\xF0\x9F\x96\xA8 Printing", &P::mprintingEntitlement),
        entitlementBox("USBEntitlement", 206, wide, "      USB Devices", &P::mUSBEntitlement),
        captionIcon(1, 206),
        entitlementBox("smartCardReader", 232, wide, "      Smart Card Reader", &P::msmartCardReader),
        captionIcon(2, 232),
    };
    pageRows::build(*this, "cGroupAccessHardware", rows);
}

void cGroupAccessHardware::bindControls()
{
    using usageDescriptions::bindEntitlementBox;
    // The fill sets the boxes in this order, which is not the order they are
    // made in: they are bound here, after the rows, not in them.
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
