/*
 * Keeps, for each stacked sidebar page, an ordered list of entries that can make its settings
 * pages, and hands the list out by reference. An entry pairs a name with a function that creates
 * the page, plus a condition that may be null; building a list therefore creates no page yet.
 * forPage is the only way in, since the list functions sit in the unnamed namespace. Each list is
 * a function-local static, built at its first request and const afterwards, so the reference stays
 * valid for the rest of the run. Conditions receive the host as an argument, which keeps the
 * shared lists free of any one document's state.
 */
#include "app/document/pagebuild/documentStackPages.h"

#include "app/document/pagebuild/documentPageHost.h"

#include "app/pages/appinfo/cGroupApplicationInfo4_5_alt2.h"
#include "app/pages/appinfo/cGroupMacUpdater.h"
#include "app/pages/appinfo/cGroupPublisher.h"
#include "app/pages/capabilities/cGroupAccessAppleScript.h"
#include "app/pages/capabilities/cGroupAccessApplicationGroups.h"
#include "app/pages/capabilities/cGroupAccessFiles.h"
#include "app/pages/capabilities/cGroupAccessHardware.h"
#include "app/pages/capabilities/cGroupAccessKeychainGroups.h"
#include "app/pages/capabilities/cGroupAccessNetworking.h"
#include "app/pages/capabilities/cGroupAccessPersonalData.h"
#include "app/pages/capabilities/cGroupAppSandboxFiles.h"
#include "app/pages/capabilities/cGroupAppleOnlineServices.h"
#include "app/pages/capabilities/cGroupCapabilitiesNotifications.h"
#include "app/pages/capabilities/cGroupHardenedRuntime.h"
#include "app/pages/general/cGroupBundleIdentifier.h"
#include "app/pages/general/cGroupCompatibility.h"
#include "app/pages/general/cGroupDestination.h"
#include "app/pages/general/cGroupSingleFileOptions1.h"
#include "app/pages/general/cGroupURLTypes.h"
#include "app/pages/packing/cGroupPackingAdditionalFiles.h"
#include "app/pages/packing/cGroupPackingAppStoreEncryption.h"
#include "app/pages/packing/cGroupPackingFormats_45.h"
#include "app/pages/packing/cGroupPackingOnCompletion.h"
#include "app/pages/packing/cGroupPackingSubmitToApple.h"
#include "app/pages/provisioning/cGroupProvisioningAppStoreWarning.h"
#include "app/pages/provisioning/cGroupProvisioningEntitlements.h"
#include "app/pages/provisioning/cGroupProvisioningManage.h"
#include "app/pages/provisioning/cGroupProvisioningProfile.h"

#include "shared/document/kestrixDocument.h"

namespace documentStackPages {

namespace {

using stackPage = documentPageBuilder::stackPage;

// The factory captures the channel by value because it can run after this call has returned. It
// calls customize before giving the page away, so the receiver gets a page that already knows its
// channel. Entries made here share one name whatever the channel, so the name alone does not tell
// them apart.
stackPage profileFor(std::int64_t channel)
{
    return {QStringLiteral("cGroupProvisioningProfile"), nullptr, [channel] {
                auto* page = new cGroupProvisioningProfile();
                page->customize(channel);
                return page;
            }};
}

bool singleFileSource(const documentPageHost& host)
{
    // The local shared_ptr keeps the document alive through the tests. Their order matters: a null
    // document, or one without single-file options, ends the chain before anything is dereferenced
    // and leaves the page out.
    const std::shared_ptr<kestrixDocument> document = host.document();
    return document && document->singleFileOptions() && document->singleFileOptions()->shouldShow();
}

const std::vector<stackPage>& general()
{
    // The language runs this initialisation once, even when several threads ask first. The lambdas
    // capture nothing, so the conditions judge the host they are given at each call.
    static const std::vector<stackPage> pages{
        {QStringLiteral("cGroupSingleFileOptions1"), singleFileSource, [] { return new cGroupSingleFileOptions1(); }},
        {QStringLiteral("cGroupBundleIdentifier"), [](const documentPageHost& host) { return host.showCoreOptions(); },
         [] { return new cGroupBundleIdentifier(); }},
        stackPage::of<cGroupCompatibility>("cGroupCompatibility"),
        stackPage::of<cGroupApplicationInfo4_5_alt2>("cGroupApplicationInfo4_5_alt2"),
        stackPage::of<cGroupMacUpdater>("cGroupMacUpdater"),
        stackPage::of<cGroupPublisher>("cGroupPublisher"),
        stackPage::of<cGroupURLTypes>("cGroupURLTypes"),
        stackPage::of<cGroupDestination>("cGroupDestination"),
    };
    return pages;
}

const std::vector<stackPage>& provisionProfiles()
{
    // The channel pages are told apart by number only: 1 and 2 come first, then the App Store
    // warning, then 8. Position in the list is position on screen, so moving an entry moves its
    // page.
    static const std::vector<stackPage> pages{
        profileFor(1),
        profileFor(2),
        stackPage::of<cGroupProvisioningAppStoreWarning>("cGroupProvisioningAppStoreWarning"),
        profileFor(8),
        stackPage::of<cGroupProvisioningEntitlements>("cGroupProvisioningEntitlements"),
        stackPage::of<cGroupProvisioningManage>("cGroupProvisioningManage"),
    };
    return pages;
}

const std::vector<stackPage>& capabilities()
{
    // Each class appears twice, as the template argument and as text. The compiler does not
    // compare the two, so a renaming has to touch both to keep them equal.
    static const std::vector<stackPage> pages{
        stackPage::of<cGroupAccessFiles>("cGroupAccessFiles"),
        stackPage::of<cGroupAppSandboxFiles>("cGroupAppSandboxFiles"),
        stackPage::of<cGroupAccessPersonalData>("cGroupAccessPersonalData"),
        stackPage::of<cGroupAccessNetworking>("cGroupAccessNetworking"),
        stackPage::of<cGroupAccessHardware>("cGroupAccessHardware"),
        stackPage::of<cGroupHardenedRuntime>("cGroupHardenedRuntime"),
        stackPage::of<cGroupCapabilitiesNotifications>("cGroupCapabilitiesNotifications"),
        stackPage::of<cGroupAccessAppleScript>("cGroupAccessAppleScript"),
        stackPage::of<cGroupAppleOnlineServices>("cGroupAppleOnlineServices"),
        stackPage::of<cGroupAccessApplicationGroups>("cGroupAccessApplicationGroups"),
        stackPage::of<cGroupAccessKeychainGroups>("cGroupAccessKeychainGroups"),
    };
    return pages;
}

const std::vector<stackPage>& packing()
{
    static const std::vector<stackPage> pages{
        stackPage::of<cGroupPackingFormats_45>("cGroupPackingFormats_45"),
        stackPage::of<cGroupPackingAdditionalFiles>("cGroupPackingAdditionalFiles"),
        stackPage::of<cGroupPackingAppStoreEncryption>("cGroupPackingAppStoreEncryption"),
        stackPage::of<cGroupPackingSubmitToApple>("cGroupPackingSubmitToApple"),
        stackPage::of<cGroupPackingOnCompletion>("cGroupPackingOnCompletion"),
    };
    return pages;
}

} // namespace

const std::vector<stackPage>& forPage(std::int64_t page)
{
    // The function returns a reference, so a page without a list needs an object that outlives the
    // call; returning a temporary would leave the caller with a dangling reference. A new stacked
    // page needs its own case below, or it ends up here with no entries.
    static const std::vector<stackPage> none;
    switch (page) {
    case documentPageBuilder::General:
        return general();
    case documentPageBuilder::ProvisionProfiles:
        return provisionProfiles();
    case documentPageBuilder::Capabilities:
        return capabilities();
    case documentPageBuilder::Packing:
        return packing();
    default:
        return none;
    }
}

} // namespace documentStackPages
