/*
 * Builds a small page with one usage text and two entitlement boxes, all in the constructor. It
 * makes the frame, names its body and hands a list of rows to pageRows::build, which sets the
 * label, field and box pointers. The rows carry no fill numbers, so moving one changes both its
 * place in the list and when it is filled. The other methods read those pointers or answer page
 * events.
 */
#include "app/pages/capabilities/cGroupAccessNetworking.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/capabilities/usageDescriptions.h"

#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "platform/ui/controls/Label.h"

namespace {

constexpr int kNetworkingDesignWidth = 578;
// The last row, at 81 and 20 high, ends at 101, so 11 remain below it.
constexpr int kNetworkingDesignHeight = 112;

// Outgoing connections have their own key, apart from the listening one below, so either box can
// be ticked alone.
const QString kClientKey = QStringLiteral("com.apple.security.network.client");
const QString kServerKey = QStringLiteral("com.apple.security.network.server");

} // namespace

cGroupAccessNetworking::cGroupAccessNetworking()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Network Access"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameNetwork")); },
                                 .identifier = QStringLiteral("appSandboxNetworkAccessAndUsage"),
                                 .width = kNetworkingDesignWidth,
                                 .height = kNetworkingDesignHeight});
    // The rows name this text as their parent, so the body has it before they are built.
    made.body()->setName(QStringLiteral("groupLocation"));

    using P = cGroupAccessNetworking;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using usageDescriptions::KeyTag;
    using usageDescriptions::Recheck;
    // Page coordinates, inside the box; the fill runs in the rows' order:
    // the text, then the boxes. The boxes take their keys as tags when they
    // open.
    const pageRows::Rows<P> rows = {
        pageRows::caption({.name = "tLabel", .index = 0, .parent = "groupLocation", .left = 40, .top = 56, .width = 102,
                           .height = 20},
                          "UDP Privacy", &P::mtLabel, 0),
        usageDescriptions::usageField(*this,
                                      {.name = "networkUsage", .parent = "groupLocation", .left = 154, .top = 55,
                                       .width = 392, .height = 22, .lockRight = true},
                                      &P::mnetworkUsage, "NSLocalNetworkUsageDescription",
                                      "Local Network usage (macOS 11.0+)", usageDescriptions::Variant::B),
        pageRows::caption({.name = "tLabel", .index = 1, .parent = "groupLocation", .left = 40, .top = 81, .width = 102,
                           .height = 20},
                          "App Sandbox", &P::mtLabel, 1),
        usageDescriptions::entitlementBox(*this,
                                          {.name = "networkClient", .parent = "groupLocation", .left = 154, .top = 81,
                                           .width = 160, .height = 20},
                                          &P::mnetworkClient, "\u2191 Client (Connect to)", kClientKey, Recheck::Never,
                                          KeyTag::OnOpen, pageBinding::Blank::RemovesWhenPresent),
        usageDescriptions::entitlementBox(*this,
                                          {.name = "networkServer", .parent = "groupLocation", .left = 326, .top = 81,
                                           .width = 160, .height = 20},
                                          &P::mnetworkServer, "\u2193 Server (Listening)", kServerKey, Recheck::Never,
                                          KeyTag::OnOpen, pageBinding::Blank::RemovesWhenPresent),
    };
    pageRows::build(*this, "cGroupAccessNetworking", rows);
}

kx::ui::Label* cGroupAccessNetworking::tLabel(int index) const
{
    // Only 0 and 1 exist; any other index, -1 included, gives null.
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

void cGroupAccessNetworking::Event_pageOpen()
{
    // The constructor gives makeFrame the same text; a change here does not reach it.
    identifier = QStringLiteral("appSandboxNetworkAccessAndUsage");
}

void cGroupAccessNetworking::Event_collapsedChanged(bool collapsed)
{
    // The base goes first, so a made body ends up visible whatever the base did to it; without a
    // frame there is nothing more to do.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    if (madeFrame())
        madeFrame()->body()->visible(true);
}
