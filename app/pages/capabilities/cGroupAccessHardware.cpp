/*
 * Lays out a settings page of eight entitlement boxes, four of them paired with a usage text and a
 * required mark. The constructor runs layOut, which lists the controls as rows in visual and focus
 * order, while numbers on the rows give a separate order for filling them. Once pageRows::build
 * has set the member pointers, requirePair links each mark with its box and field. The code here
 * supplies positions, keys, captions and the pictures of three icons, set when those open; the
 * boxes, fields and hints themselves come from usageDescriptions.
 */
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
// The last row, at 232 and 20 high, ends at 252, which leaves 14 below it; a further row needs a
// greater height.
constexpr int kDesignHeight = 266;
// Where a paired field and a box without a field start, and the marks.
constexpr int kBoxLeft = 31;
constexpr int kFieldLeft = 154;
constexpr int kFieldWidth = 392;
// A mark is 22 wide, so its right edge, 524 + 22 = 546, is also the field's, 154 + 392. In the
// layout the mark lies over the end of the field, and a change to the field's place or width has
// to move the marks too.
constexpr int kMarkLeft = 524;

} // namespace

cGroupAccessHardware::cGroupAccessHardware()
{
    layOut();
}

// The last number of a box or field row is its place in the fill, not on the page: Bluetooth is
// the top row, but its box is 4, after printing 0, USB 1, microphone 2 and audio 3. The fields
// take 8 to 11 and the hints 12, so a new row needs a number that keeps the boxes ahead of the
// fields and the fields ahead of the hints.
void cGroupAccessHardware::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Hardware Access"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameComputer")); },
                                 .identifier = QStringLiteral("hardwareAccessAndUsage"),
                                 .width = kDesignWidth,
                                 .height = kDesignHeight});
    TWGroupBox* group = made.body();
    // This group holds all the rows, not only the location ones; they name it as their parent, so
    // a new name has to be changed in every row.
    group->setName(QStringLiteral("groupLocation"));

    using P = cGroupAccessHardware;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Page coordinates, inside the box; the focus runs row by row: box,
    // field, mark. A caption's icon sits in the six blanks that open its
    // box's caption; a mark is hidden until a pass shows it, so a new page
    // never shows a mark that then fades out.
    const kx::ui::table::Row<P>::Handlers iconOpen = [](P& p, Control& c) {
        // The outer handler captures nothing, so the three icon rows can share it. Open passes a
        // plain Control, hence the second cast; the page is held by reference and must outlive the
        // icons' Open events.
        as<kx::ui::ImageWell>(c).Open.attach([&p](Control& opened) { p.tlabelIcon_Open(as<kx::ui::ImageWell>(opened)); });
    };
    // The boxes with a field end before it; the others run to the box's edge.
    const int wide = group->width() - (kBoxLeft - group->left()) - 20;

    // The fill sets the boxes in another order than they are made in
    // (printing, USB, microphone, audio, Bluetooth, camera, location, smart
    // card), then the fields, then the application's own texts as hints.
    const pageRows::Rows<P> rows = {
        usageDescriptions::entitlementBox(*this,
                                          {.name = "blueToothEntitlement", .parent = "groupLocation", .left = kBoxLeft, .top = 56,
                                           .width = 120, .height = 20},
                                          &P::mblueToothEntitlement, "      Bluetooth", QStringLiteral("com.apple.security.device.bluetooth"), Recheck::AfterWrite,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 4),
        pageRows::icon({.name = "tlabelIcon", .index = 0, .parent = "groupLocation", .left = kBoxLeft + 23, .top = 56,
                        .width = 16, .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 0),
        usageDescriptions::usageField(*this,
                                      {.name = "blueToothUsage", .parent = "groupLocation", .left = kFieldLeft, .top = 55,
                                       .width = kFieldWidth, .height = 22, .lockRight = true},
                                      &P::mblueToothUsage, "NSBluetoothAlwaysUsageDescription", "Bluetooth usage string (macOS 11.0+)", Variant::A, 8),
        pageRows::mark({.name = "reqIcon", .index = 0, .parent = "groupLocation", .left = kMarkLeft, .top = 56,
                        .width = 22, .height = 22, .lockLeft = false, .lockRight = true, .visible = false},
                       &P::mreqIcon, 0),

        usageDescriptions::entitlementBox(*this,
                                          {.name = "cameraEntitlement", .parent = "groupLocation", .left = kBoxLeft, .top = 81,
                                           .width = 120, .height = 20},
                                          &P::mcameraEntitlement, "\xF0\x9F\x93\xB7 Cameras", QStringLiteral("com.apple.security.device.camera"), Recheck::First,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 5),
        usageDescriptions::usageField(*this,
                                      {.name = "cameraUsage", .parent = "groupLocation", .left = kFieldLeft, .top = 80,
                                       .width = kFieldWidth, .height = 22, .lockRight = true},
                                      &P::mcameraUsage, "NSCameraUsageDescription", "Camera usage (macOS 10.14+)", Variant::A, 9),
        pageRows::mark({.name = "reqIcon", .index = 1, .parent = "groupLocation", .left = kMarkLeft, .top = 80,
                        .width = 22, .height = 22, .lockLeft = false, .lockRight = true, .visible = false},
                       &P::mreqIcon, 1),

        usageDescriptions::entitlementBox(*this,
                                          {.name = "audioEntitlement", .parent = "groupLocation", .left = kBoxLeft, .top = 106,
                                           .width = wide, .height = 20, .lockRight = true},
                                          &P::maudioEntitlement, "\xE2\x8F\xBA Audio Input", QStringLiteral("com.apple.security.device.audio-input"), Recheck::Never,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 3),

        usageDescriptions::entitlementBox(*this,
                                          {.name = "locationEntitlement", .parent = "groupLocation", .left = kBoxLeft, .top = 131,
                                           .width = 120, .height = 20},
                                          &P::mlocationEntitlement, "\xF0\x9F\xA7\xAD Location", QStringLiteral("com.apple.security.personal-information.location"), Recheck::First,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 6),
        usageDescriptions::usageField(*this,
                                      {.name = "locationUsage", .parent = "groupLocation", .left = kFieldLeft, .top = 130,
                                       .width = kFieldWidth, .height = 22, .lockRight = true},
                                      &P::mlocationUsage, "NSLocationUsageDescription", "Location usage (macOS 10.14+)", Variant::A, 10),
        pageRows::mark({.name = "reqIcon", .index = 2, .parent = "groupLocation", .left = kMarkLeft, .top = 130,
                        .width = 22, .height = 22, .lockLeft = false, .lockRight = true, .visible = false},
                       &P::mreqIcon, 2),

        usageDescriptions::entitlementBox(*this,
                                          {.name = "microphonesEntitlement", .parent = "groupLocation", .left = kBoxLeft, .top = 156,
                                           .width = 120, .height = 20},
                                          &P::mmicrophonesEntitlement, "\xF0\x9F\x8E\xA4 Microphone", QStringLiteral("com.apple.security.device.microphone"), Recheck::First,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 2),
        usageDescriptions::usageField(*this,
                                      {.name = "microphoneUsage", .parent = "groupLocation", .left = kFieldLeft, .top = 155,
                                       .width = kFieldWidth, .height = 22, .lockRight = true},
                                      &P::mmicrophoneUsage, "NSMicrophoneUsageDescription", "Microphone usage (macOS 10.14+)", Variant::A, 11),
        pageRows::mark({.name = "reqIcon", .index = 3, .parent = "groupLocation", .left = kMarkLeft, .top = 155,
                        .width = 22, .height = 22, .lockLeft = false, .lockRight = true, .visible = false},
                       &P::mreqIcon, 3),

        usageDescriptions::entitlementBox(*this,
                                          {.name = "printingEntitlement", .parent = "groupLocation", .left = kBoxLeft, .top = 181,
                                           .width = wide, .height = 20, .lockRight = true},
                                          &P::mprintingEntitlement, "\xF0\x9F\x96\xA8 Printing", QStringLiteral("com.apple.security.print"), Recheck::Never,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 0),
        usageDescriptions::entitlementBox(*this,
                                          {.name = "USBEntitlement", .parent = "groupLocation", .left = kBoxLeft, .top = 206,
                                           .width = wide, .height = 20, .lockRight = true},
                                          &P::mUSBEntitlement, "      USB Devices", QStringLiteral("com.apple.security.device.usb"), Recheck::Never,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 1),
        pageRows::icon({.name = "tlabelIcon", .index = 1, .parent = "groupLocation", .left = kBoxLeft + 23, .top = 206,
                        .width = 16, .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 1),
        usageDescriptions::entitlementBox(*this,
                                          {.name = "smartCardReader", .parent = "groupLocation", .left = kBoxLeft, .top = 232,
                                           .width = wide, .height = 20, .lockRight = true},
                                          &P::msmartCardReader, "      Smart Card Reader", QStringLiteral("com.apple.security.smartcard"), Recheck::Never,
                                          usageDescriptions::KeyTag::None,
                                          pageBinding::Blank::Removes, 7),
        pageRows::icon({.name = "tlabelIcon", .index = 2, .parent = "groupLocation", .left = kBoxLeft + 23, .top = 232,
                        .width = 16, .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 2),
        pageRows::step<P>(
            [this](kestrixDocument& document) {
                // The four members are still null while the list is being written and are read
                // only when the step runs, which is why the page is captured and not the pointers.
                // Place 12 comes after the last field, 11, so the hints are set once the fields
                // have been filled.
                usageDescriptions::showApplicationHints(document,
                                                        {mblueToothUsage, mcameraUsage, mlocationUsage, mmicrophoneUsage});
            },
            12),
    };
    // Sets the member pointers that the rows name; before this call the getters give null.
    pageRows::build(*this, "cGroupAccessHardware", rows);

    using usageDescriptions::requirePair;
    // These calls need the finished controls, so they cannot move above the build. The mark's
    // index counts paired rows only: audio input lies between cameras and location but has no
    // mark, so location is 2, not 3.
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
    // The sign test comes first because -1 turned into an unsigned index would be huge; with three
    // icons, 3 is the first index above the range and gives null.
    return index >= 0 && index < int(mtlabelIcon.size()) ? mtlabelIcon[std::size_t(index)] : nullptr;
}

void cGroupAccessHardware::Event_pageOpen()
{
    // The same text is given to makeFrame in layOut; a change here does not reach it.
    identifier = QStringLiteral("hardwareAccessAndUsage");
}

void cGroupAccessHardware::Event_collapsedChanged(bool collapsed)
{
    // The base goes first, so the body is visible at the end whatever the base did to it. The
    // value of collapsed is only passed on; with no made frame, only the base's part takes effect.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    if (madeFrame())
        madeFrame()->body()->visible(true);
}

// Picks the picture by the icon's index, which must match the index in its row: 0 for the row at
// top 56, 1 for 206 and 2 for 232.
void cGroupAccessHardware::tlabelIcon_Open(kx::ui::ImageWell& well)
{
    const kx::ns::Handle view = well.handle();
    // Frame style and scaling go to the native view before the picture is looked up, so they are
    // sent even when no picture is found.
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
        // Template is a property of the image and not of the view, so it is set on the picture
        // before the view gets it; the null test leaves out a picture that was not found.
        if (image)
            kx::ns::sendMessage(image, "setTemplate:", {true});
        break;
    case 2:
        image = AppKit::NSImage_withName(QStringLiteral("smartCardIcon"));
        break;
    default:
        break;
    }
    // With no picture, from a failed lookup or an index without a case, setImage: is not sent and
    // the view keeps what it had.
    if (image)
        kx::ns::sendMessage(view, "setImage:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image))});
}
