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
constexpr int kNetworkingDesignHeight = 112;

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
    made.body()->setName(QStringLiteral("groupLocation"));

    using P = cGroupAccessNetworking;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Page coordinates, inside the box.
    const auto label = [](int index, int top, const char* text) {
        return pageRows::Row<P>{.control = {.name = "tLabel", .index = index, .parent = "groupLocation",
                                            .left = 40, .top = top, .width = 102, .height = 20,
                                            .make = make<kx::ui::Label>(),
                                            .handlers = [index](P& p, Control& c) {
                                                auto& made = as<kx::ui::Label>(c);
                                                made.setTextAlign(kx::ui::TextAlign::Right);
                                                p.mtLabel[std::size_t(index)] = &made;
                                            }},
                                .label = text};
    };
    // The boxes take their keys as tags when they open.
    const auto entitlementBox = [](const char* name, int left, const char* caption, const QString& key,
                                   TWCheckBox* cGroupAccessNetworking::*member) {
        return pageRows::Row<P>{.control = {.name = name, .parent = "groupLocation",
                                            .left = left, .top = 81, .width = 160, .height = 20,
                                            .make = make<TWCheckBox>(),
                                            .handlers = [key, member](P& p, Control& c) {
                                                p.*member = &as<TWCheckBox>(c);
                                                (p.*member)->Open.attach([key](TWCheckBox& opened) { opened.tag = key; });
                                            }},
                                .label = caption};
    };
    const pageRows::Rows<P> rows = {
        label(0, 56, "UDP Privacy"),
        {.control = {.name = "networkUsage", .parent = "groupLocation", .left = 154, .top = 55, .width = 392, .height = 22,
                     .lockRight = true,
                     .make = make<textFieldWithTag>(),
                     .handlers = [](P& p, Control& c) { p.mnetworkUsage = &as<textFieldWithTag>(c); }}},
        label(1, 81, "App Sandbox"),
        entitlementBox("networkClient", 154, "\u2191 Client (Connect to)", kClientKey, &P::mnetworkClient),
        entitlementBox("networkServer", 326, "\u2193 Server (Listening)", kServerKey, &P::mnetworkServer),
    };
    pageRows::build(*this, "cGroupAccessNetworking", rows);

    // The shared usage helpers bind the three (and give the field its key,
    // hint and privacy advice), in the fill's order: the text, then the boxes.
    usageDescriptions::bindField(*this, mnetworkUsage, QStringLiteral("NSLocalNetworkUsageDescription"),
                                 QStringLiteral("Local Network usage (macOS 11.0+)"), usageDescriptions::Variant::B,
                                 QStringLiteral("networkUsage_TextChange"));
    usageDescriptions::bindEntitlementBox(*this, mnetworkClient, kClientKey, usageDescriptions::Recheck::Never,
                                          QStringLiteral("networkClient_Action"),
                                          pageBinding::Blank::RemovesWhenPresent);
    usageDescriptions::bindEntitlementBox(*this, mnetworkServer, kServerKey, usageDescriptions::Recheck::Never,
                                          QStringLiteral("networkServer_Action"),
                                          pageBinding::Blank::RemovesWhenPresent);
}

kx::ui::Label* cGroupAccessNetworking::tLabel(int index) const
{
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

void cGroupAccessNetworking::Event_pageOpen()
{
    identifier = QStringLiteral("appSandboxNetworkAccessAndUsage");
}

void cGroupAccessNetworking::Event_collapsedChanged(bool collapsed)
{
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    if (madeFrame())
        madeFrame()->body()->visible(true);
}
