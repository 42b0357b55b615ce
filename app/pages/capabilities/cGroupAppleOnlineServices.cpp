#include "app/pages/capabilities/cGroupAppleOnlineServices.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/placedControl.h"
#include "app/pages/capabilities/accessGroupsPage.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/menus/MenuItem.h"

using pageBinding::Rule;
using pageBinding::Target;
using pageLayout::placed;

namespace {

const QString kServicesKey = QStringLiteral("com.apple.developer.icloud-services");
const QString kGameCenterKey = QStringLiteral("com.apple.developer.game-center");
const QString kKeyValueStoreKey = QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier");
const QString kPushKey = QStringLiteral("com.apple.developer.aps-environment");
const QString kContainerEnvironmentKey = QStringLiteral("com.apple.developer.icloud-container-environment");
// The key-value store identifier, its tokens left for the helper.
const QString kKeyValueStoreValue = QStringLiteral("$(certTeamID).$(bundleID)");
const QString kCopyComputed = QStringLiteral("copyComputed");
constexpr quint64 kWebToo = 4;

// U+F8FF: the system font's maker's logo, drawn by the fallback font here.
const QString kLogo = QString(QChar(0xF8FF));

// The two environment values, spelt as the signing expects them.
const QString kDevelopment = QStringLiteral("development");
const QString kProduction = QStringLiteral("Production");

kx::ns::Object* sectionImage()
{
    // The CoreTypes bundle's resource, as a template; none leaves the well empty.
    kx::ns::Object* image = generalFrames::coreTypesImage(QStringLiteral("SidebariCloud"));
    if (image)
        kx::ns::sendMessage(image, "setTemplate:", {true});
    return image;
}

void environmentRows(TWPopupMenu& popup)
{
    // Off's empty tag means no entry; the separator carries none.
    popup.AddRow(QStringLiteral("Off"), kx::Variant(QString()));
    popup.AddSeparator();
    popup.AddRow(QStringLiteral("Development"));
    popup.AddRow(QStringLiteral("Production"));
}

// An environment value as the popups show it: a stored text matching a row
// tag but for letter case reads as that tag (a hand-edited "production");
// anything else is handed on as stored, for selectViaTag to report.
Target environment(const QString& key)
{
    return Target::accessor(
        key,
        [key](kestrixDocument& document) -> kx::Variant {
            const kx::Variant stored = document.entitlements()->value(key);
            if (stored.kind() == kx::Variant::String) {
                for (const QString& tag : {kDevelopment, kProduction}) {
                    if (stored.toString().compare(tag, Qt::CaseInsensitive) == 0)
                        return kx::Variant(tag);
                }
            }
            return stored;
        },
        [key](kestrixDocument& document, const kx::Variant& value) {
            if (value.isNil())
                document.entitlements()->remove(key);
            else
                document.entitlements()->value(key, Foundation::NSString(value.toString()).get());
        });
}

// The services entry as an array of either kind; null when absent or of
// another kind.
std::shared_ptr<Foundation::NSArray> servicesArray(kestrixDocument& document)
{
    return Foundation::NSArray::fromVariant(document.entitlements()->value(kServicesKey));
}

bool holdsWord(const Foundation::NSArray& array, const QString& word)
{
    const kx::ns::Array* native = array.nativeArray();
    if (!native)
        return false;
    for (const kx::ns::Ref<kx::ns::Object>& element : native->objects()) {
        if (element && element->isKindOfClass(kx::ns::Class::NSString()) &&
            Tarnkit::RadoValue(element.get()).toString() == word)
            return true;
    }
    return false;
}

} // namespace

cGroupAppleOnlineServices::cGroupAppleOnlineServices()
{
    layOut();
    bindControls();
}

void cGroupAppleOnlineServices::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Apple Online Services"), .icon = sectionImage,
                                 .identifier = QStringLiteral("iCloudShite"), .width = 578, .height = 322});
    kx::ui::Control& body = *made.body();

    // The header row: the container environment and the App Store box,
    // hidden while collapsed.
    miCloudStatus = placed<TWPopupMenu>(*this, "iCloudStatus", 286, 21, 130, 20);
    miCloudStatus->setLocks(false, true, true, false);
    miCloudStatus->Open.attach([](TWPopupMenu& popup) {
        popup.setRowTagAt(3, kx::Variant(kProduction));
        popup.setRowTagAt(2, kx::Variant(kDevelopment));
        popup.tag = kx::Variant(kContainerEnvironmentKey);
    });
    environmentRows(*miCloudStatus);
    miCloudStatus->setSelectedRowIndex(0);
    made.addHeaderControl(miCloudStatus, pageFrame::HeaderLook::Hidden);

    mappStoreOnly = placed<TWCheckBox>(*this, "appStoreOnly", 428, 21, 130, 20);
    mappStoreOnly->setLocks(false, true, true, false);
    mappStoreOnly->setCaption(kLogo + QStringLiteral(" App Store Only"));
    mappStoreOnly->setValue(true);
    mappStoreOnly->setHelpTag(QStringLiteral("When unselected iCloud is enabled for Website Deployment as well as ") + kLogo +
                              QStringLiteral(" App Store Submission. Although iCloud is suppsoed to be supported for "
                                             "Website Deployment, many a developer has failed to make it \"Work\"."));
    made.addHeaderControl(mappStoreOnly, pageFrame::HeaderLook::Hidden);

    // The container lists, one per tab.
    mTabPanel1 = placed<kx::ui::TabPanel>(body, "TabPanel1", 30, 56, 518, 150);
    mTabPanel1->setLocks(true, true, true, false);
    mTabPanel1->Append(QStringLiteral("Production Containers"));
    mTabPanel1->Append(QStringLiteral("Development Containers"));
    mTabPanel1->setValue(0);
    for (int tab = 0; tab < 2; ++tab) {
        auto list = std::make_unique<NSArrayStringListForAqua>();
        list->setName(QString::fromLatin1(tab == 0 ? "productionContainers" : "DevelopmentContainers"));
        list->setFrame(40, 90, 498, 108);
        list->setLocks(true, true, true, true);
        list->setAllowAutoHideScrollbars(true);
        NSArrayStringListForAqua* onTab = mTabPanel1->addControlToPage(std::move(list), tab);
        (tab == 0 ? mproductionContainers : mDevelopmentContainers) = onTab;
    }
    m_productionHandlers = std::make_unique<stringListHandlers>(
        *this, *mproductionContainers, QStringLiteral("com.apple.developer.icloud-container-identifiers"),
        QStringLiteral("Production Container"));
    m_developmentHandlers = std::make_unique<stringListHandlers>(
        *this, *mDevelopmentContainers,
        QStringLiteral("com.apple.developer.icloud-container-development-container-identifiers"),
        QStringLiteral("Development Container"));
    mDevelopmentContainers->customizeContextualMenu.attach(
        [this](TWListboxAquaContentList&, std::shared_ptr<kx::ui::MenuItem>& menu) {
            DevelopmentContainers_customizeContextualMenu(menu);
        });
    mDevelopmentContainers->processSelectedContextualMenuItem.attach(
        [this](TWListboxAquaContentList&, kx::ui::MenuItem*& item) {
            return DevelopmentContainers_processSelectedContextualMenuItem(item);
        });

    // At the right end of the tab row.
    mgroupAddButton = placed<kx::ui::PushButton>(body, "groupAddButton", 518, 56, 25, 20);
    mgroupAddButton->setLocks(false, true, true, false);
    mgroupAddButton->setHelpTag(QStringLiteral("Add a container ID to the current list"));
    mgroupAddButton->Open.attach([this](kx::ui::Control&) {
        accessGroupsPage::showAddImage(*mgroupAddButton);
        mgroupAddButton->setTop(mTabPanel1->top() + 5);
    });
    mgroupAddButton->Action.attach([this](kx::ui::Control&) { groupAddButton_Action(); });

    mappSandbox = placed<TWGroupBox>(body, "appSandbox", 30, 214, 518, 98);
    mappSandbox->setLocks(true, true, true, false);
    mappSandbox->setCaption(QStringLiteral("Services"));
    kx::ui::Control& services = *mappSandbox;
    miCloudKit = placed<TWCheckBox>(services, "iCloudKit", 46, 238, 220, 20);
    miCloudKit->setCaption(QStringLiteral("Cloud Kit"));
    miCloudDocs = placed<TWCheckBox>(services, "iCloudDocs", 296, 238, 220, 20);
    miCloudDocs->setCaption(QStringLiteral("Cloud Documents"));
    mkvs = placed<TWCheckBox>(services, "kvs", 46, 262, 220, 20);
    mkvs->setCaption(QStringLiteral("Key-Value storage"));
    mgameCenter = placed<TWCheckBox>(services, "gameCenter", 296, 262, 220, 20);
    mgameCenter->setCaption(QStringLiteral("Game Center"));
    mLabel1 = placed<kx::ui::Label>(services, "Label1", 46, 286, 130, 20);
    mLabel1->setText(kLogo + QStringLiteral(" Push Notifications"));
    mapn = placed<TWPopupMenu>(services, "apn", 180, 285, 130, 20);
    mapn->controlSize = 1;
    mapn->Open.attach([](TWPopupMenu& popup) {
        popup.setRowTagAt(3, kx::Variant(kProduction));
        popup.setRowTagAt(2, kx::Variant(kDevelopment));
        popup.tag = kx::Variant(kPushKey);
    });
    environmentRows(*mapn);
    mapn->setSelectedRowIndex(0);

    // The boxes carry their words and keys.
    miCloudDocs->Open.attach([](TWCheckBox& box) { box.tag = kx::Variant(QStringLiteral("CloudDocuments")); });
    miCloudKit->Open.attach([](TWCheckBox& box) { box.tag = kx::Variant(QStringLiteral("CloudKit")); });
    mgameCenter->Open.attach([](TWCheckBox& box) { box.tag = kx::Variant(kGameCenterKey); });
    mkvs->Open.attach([](TWCheckBox& box) { box.tag = kx::Variant(kKeyValueStoreKey); });
    // The words are wanted before the boxes open when a page is filled
    // outside a window.
    miCloudDocs->tag = kx::Variant(QStringLiteral("CloudDocuments"));
    miCloudKit->tag = kx::Variant(QStringLiteral("CloudKit"));
}

void cGroupAppleOnlineServices::bindControls()
{
    // Row tags are set when the popups open; a popup filled before that
    // (outside a window) has them already.
    for (TWPopupMenu* popup : {miCloudStatus, mapn}) {
        popup->setRowTagAt(3, kx::Variant(kProduction));
        popup->setRowTagAt(2, kx::Variant(kDevelopment));
    }

    // The lists first, then the boxes, the popups and the App Store box.
    fillStep([this](kestrixDocument& document) {
        mproductionContainers->setDictionary(document.entitlements());
        mDevelopmentContainers->setDictionary(document.entitlements());
    });
    bind(mgameCenter, {.target = Target::entitlements(kGameCenterKey), .rule = Rule::entitlement(),
                       .handler = QStringLiteral("gameCenter_Action")});
    fillStep([this](kestrixDocument& document) {
        const std::shared_ptr<Foundation::NSArray> services = servicesArray(document);
        miCloudDocs->setValue(services && holdsWord(*services, miCloudDocs->tag.toString()));
        miCloudKit->setValue(services && holdsWord(*services, miCloudKit->tag.toString()));
    });
    // Ticked whenever the key is there, whatever it holds; a tick stores the
    // token text again.
    bind(mkvs, {.target = Target::accessor(
                    kKeyValueStoreKey,
                    [](kestrixDocument& document) { return kx::Variant(document.entitlements()->hasKey(kKeyValueStoreKey)); },
                    [](kestrixDocument& document, const kx::Variant& value) {
                        if (value.isNil())
                            document.entitlements()->remove(kKeyValueStoreKey);
                        else
                            document.entitlements()->value(kKeyValueStoreKey, Foundation::NSString(kKeyValueStoreValue).get());
                    }),
                .rule = Rule::entitlement(), .handler = QStringLiteral("kvs_Action")});
    bind(mapn, {.target = environment(kPushKey), .rule = Rule::rowTags(), .handler = QStringLiteral("apn_Change")});
    bind(miCloudStatus, {.target = environment(kContainerEnvironmentKey), .rule = Rule::rowTags(),
                         .handler = QStringLiteral("iCloudStatus_Change")});
    // Ticked: App Store only (bit 4 clear).
    bind(mappStoreOnly, {.target = Target::section(DocumentSettingsKeys::kCodesigning, QStringLiteral("iCloud")),
                         .rule = Rule::bits(kWebToo, true), .handler = QStringLiteral("appStoreOnly_Action")});

    miCloudKit->Action.attach([this](kx::ui::Control&) { iCloudKit_Action(); });
    miCloudDocs->Action.attach([this](kx::ui::Control&) { iCloudDocs_Action(); });
}

void cGroupAppleOnlineServices::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    if (!document)
        throw kx::NilObjectException(QStringLiteral("cGroupAppleOnlineServices.displayData: no document"));
    controlsHolder::Event_displayData(document);
}

void cGroupAppleOnlineServices::iCloudKit_Action()
{
    serviceChanged(*miCloudKit);
}

void cGroupAppleOnlineServices::iCloudDocs_Action()
{
    serviceChanged(*miCloudDocs);
}

void cGroupAppleOnlineServices::serviceChanged(TWCheckBox& box)
{
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("cGroupAppleOnlineServices: no document"));
    const QString word = box.tag.toString();
    const std::shared_ptr<Foundation::NSMutableDictionary> entitlements = owner->entitlements();
    std::shared_ptr<Foundation::NSMutableArray> services =
        Foundation::NSMutableArray::fromVariant(entitlements->value(kServicesKey));
    if (!services) {
        // No array (or a value of another kind): a clear has nothing to do.
        if (!box.value())
            return;
        services = Foundation::NSMutableArray::createWithCapacity(1);
        entitlements->value(kServicesKey, services->Handle());
    }
    if (box.value()) {
        services->addObject(Foundation::NSString(word).get());
    } else if (const kx::ns::Array* native = services->nativeArray()) {
        // Every copy goes; the array stays, also when empty.
        for (std::int64_t index = std::int64_t(native->count()) - 1; index >= 0; --index) {
            const kx::ns::Ref<kx::ns::Object> element = native->objectAtIndex(std::uint64_t(index));
            if (element && element->isKindOfClass(kx::ns::Class::NSString()) &&
                Tarnkit::RadoValue(element.get()).toString() == word)
                services->removeObjectAtIndex(std::uint64_t(index));
        }
    }
    // A change inside the array passes no hook of the document.
    owner->markAsDirty(0);
}

void cGroupAppleOnlineServices::groupAddButton_Action()
{
    NSArrayStringListForAqua* list = mTabPanel1->value() != 0 ? mDevelopmentContainers : mproductionContainers;
    list->addnewEntry(QStringLiteral("iCloud.$(bundleID)"), true);
}

void cGroupAppleOnlineServices::DevelopmentContainers_customizeContextualMenu(std::shared_ptr<kx::ui::MenuItem>& menu)
{
    const int row = mDevelopmentContainers->highlightRowID();
    if (!menu || row < 0 || row >= mDevelopmentContainers->rowCount())
        return;
    menu->append(QStringLiteral("-"));
    menu->append(QStringLiteral("Copy computed container id"), kx::Variant(kCopyComputed));
}

bool cGroupAppleOnlineServices::DevelopmentContainers_processSelectedContextualMenuItem(kx::ui::MenuItem* item)
{
    if (!item || item->Tag().toString() != kCopyComputed)
        return false;
    const int row = mDevelopmentContainers->highlightRowID();
    if (row < 0 || row >= mDevelopmentContainers->rowCount())
        return false;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || !owner->textReplacer)
        throw kx::NilObjectException(QStringLiteral("cGroupAppleOnlineServices: no document"));
    const QString computed = owner->textReplacer->replace(mDevelopmentContainers->cell(row, 0), QString());
    kx::ui::Clipboard clipboard;
    clipboard.setText(computed);
    clipboard.close();
    return true;
}

void cGroupAppleOnlineServices::Event_collapsedChanged(bool collapsed)
{
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    if (TWGroupBox* body = madeFrame() ? madeFrame()->body() : nullptr)
        body->visible(true);
}
