#include "app/pages/capabilities/cGroupAccessNetworking.h"

#include "app/pages/base/placedControl.h"
#include "app/pages/capabilities/usageDescriptions.h"

#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "platform/ui/controls/Label.h"

using pageLayout::placed;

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
    TWGroupBox* group = made.body();
    group->setName(QStringLiteral("groupLocation"));
    kx::ui::Control& box = *group;

    // Page coordinates, inside the box.
    mtLabel[0] = placed<kx::ui::Label>(box, "tLabel", 40, 56, 102, 20, 0);
    mtLabel[0]->setText(QStringLiteral("UDP Privacy"));
    mnetworkUsage = placed<textFieldWithTag>(box, "networkUsage", 154, 55, 392, 22);
    mnetworkUsage->setLocks(true, true, true, false);
    mtLabel[1] = placed<kx::ui::Label>(box, "tLabel", 40, 81, 102, 20, 1);
    mtLabel[1]->setText(QStringLiteral("App Sandbox"));
    for (kx::ui::Label* label : mtLabel)
        label->setTextAlign(kx::ui::TextAlign::Right);

    mnetworkClient = placed<TWCheckBox>(box, "networkClient", 154, 81, 160, 20);
    mnetworkClient->setCaption(QStringLiteral("\u2191 Client (Connect to)"));
    mnetworkClient->Open.attach([](TWCheckBox& opened) { opened.tag = kClientKey; });
    mnetworkServer = placed<TWCheckBox>(box, "networkServer", 326, 81, 160, 20);
    mnetworkServer->setCaption(QStringLiteral("\u2193 Server (Listening)"));
    mnetworkServer->Open.attach([](TWCheckBox& opened) { opened.tag = kServerKey; });

    // The fill's order: the text, then the two boxes.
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
