/*
 * Builds the page for iCloud, Game Center and push settings, and ties its controls to the
 * document's entitlements and, for one box, a code signing setting. A table of rows describes the
 * controls; most carry a binding that reads the document on a fill and writes it after a user's
 * change. Two service boxes share one array in the entitlements, so they are filled by a step of
 * their own and written through serviceChanged. The container lists work directly on the
 * entitlements dictionary handed to them at each fill. The table must be built before a document
 * is displayed, which the constructor sees to.
 */
#include "app/pages/capabilities/cGroupAppleOnlineServices.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"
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

namespace {

// Both the fill and serviceChanged go through this key, so the boxes show the same array that they
// edit.
const QString kServicesKey = QStringLiteral("com.apple.developer.icloud-services");
const QString kGameCenterKey = QStringLiteral("com.apple.developer.game-center");
const QString kKeyValueStoreKey = QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier");
const QString kPushKey = QStringLiteral("com.apple.developer.aps-environment");
const QString kContainerEnvironmentKey = QStringLiteral("com.apple.developer.icloud-container-environment");
// The key-value store identifier, its tokens left for the helper.
const QString kKeyValueStoreValue = QStringLiteral("$(certTeamID).$(bundleID)");
// Tag of the extra context menu item. The item is recognised by this tag and not by its title, so
// the title can be reworded freely.
const QString kCopyComputed = QStringLiteral("copyComputed");
// A mask, not a count: a stored 5 (binary 101) has this bit set and leaves the App Store box
// clear, while a stored 1 ticks it.
constexpr quint64 kWebToo = 4;

// U+F8FF: the system font's maker's logo, drawn by the fallback font here.
const QString kLogo = QString(QChar(0xF8FF));

// The two environment values, spelt as the signing expects them.
const QString kDevelopment = QStringLiteral("development");
// The capital P is part of the stored value, unlike the lower-case development. Changing it
// changes what a choice in either popup writes to the entitlements.
const QString kProduction = QStringLiteral("Production");

// May return null, which callers must accept. A template image is drawn by the system from its
// shape alone, so it follows the light or dark appearance.
kx::ns::Object* sectionImage()
{
    // The CoreTypes bundle's resource, as a template; none leaves the well empty.
    kx::ns::Object* image = generalFrames::coreTypesImage(QStringLiteral("SidebariCloud"));
    if (image)
        kx::ns::sendMessage(image, "setTemplate:", {true});
    return image;
}

// An environment popup's rows, Off chosen, and its key and row tags.
void environmentRows(TWPopupMenu& popup, const QString& key)
{
    // The key is captured by value because this runs when the popup opens, long after the
    // reference passed to environmentRows may have gone.
    popup.Open.attach([key](TWPopupMenu& opened) {
        opened.setRowTagAt(3, kx::Variant(kProduction));
        opened.setRowTagAt(2, kx::Variant(kDevelopment));
        opened.tag = kx::Variant(key);
    });
    // Off's empty tag means no entry; the separator carries none.
    popup.AddRow(QStringLiteral("Off"), kx::Variant(QString()));
    // The separator counts as a row: Off is 0, the separator 1, Development 2 and Production 3.
    // The indexes given to setRowTagAt depend on this, so a row added or moved here means changing
    // them in both places.
    popup.AddSeparator();
    popup.AddRow(QStringLiteral("Development"));
    popup.AddRow(QStringLiteral("Production"));
    popup.setSelectedRowIndex(0);
    // The row tags are set again when the popup opens; a popup filled before
    // that (outside a window) has them already.
    popup.setRowTagAt(3, kx::Variant(kProduction));
    popup.setRowTagAt(2, kx::Variant(kDevelopment));
}

// An environment value as the popups show it: a stored text matching a row
// tag but for letter case reads as that tag (a hand-edited "production");
// anything else is handed on as stored, for selectViaTag to report.
Target environment(const QString& key)
{
    // Used by both environment popups. The two lambdas keep their own copy of the key, since the
    // binding calls them at later fills and changes.
    return Target::accessor(
        key,
        [key](kestrixDocument& document) -> kx::Variant {
            // Reading never corrects the document: a stored "PRODUCTION" is shown as "Production",
            // but the entitlement keeps its own spelling until a value is written through the
            // popup.
            const kx::Variant stored = document.entitlements()->value(key);
            if (stored.kind() == kx::Variant::String) {
                for (const QString& tag : {kDevelopment, kProduction}) {
                    if (stored.toString().compare(tag, Qt::CaseInsensitive) == 0)
                        return kx::Variant(tag);
                }
            }
            // Reached for an absent key, for a value that isn't text, and for text matching
            // neither tag, such as "staging".
            return stored;
        },
        [key](kestrixDocument& document, const kx::Variant& value) {
            // Nil removes the key altogether instead of storing an empty text; any other value is
            // stored as its text.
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
    // Reads only and creates nothing, so showing a document without this entry leaves it without
    // one.
    return Foundation::NSArray::fromVariant(document.entitlements()->value(kServicesKey));
}

// True if the array has at least one text element equal to the word, letter case included:
// "cloudkit" does not count as "CloudKit".
bool holdsWord(const Foundation::NSArray& array, const QString& word)
{
    const kx::ns::Array* native = array.nativeArray();
    if (!native)
        return false;
    // The class is tested before the text is compared, so an element of another kind, such as a
    // number, is passed over even if it would convert to the same text. Null elements are passed
    // over too.
    for (const kx::ns::Ref<kx::ns::Object>& element : native->objects()) {
        if (element && element->isKindOfClass(kx::ns::Class::NSString()) &&
            Tarnkit::RadoValue(element.get()).toString() == word)
            return true;
    }
    return false;
}

// A service box carries its word or key as its tag from its Open on. The
// two whose words go into the services array (those with an action of their
// own) have them already, for a page filled outside a window.
kx::ui::table::Row<cGroupAppleOnlineServices>::Handlers serviceTag(const QString& tag,
                                                                   void (cGroupAppleOnlineServices::*action)() = nullptr)
{
    // Tag and action are captured by value, as the returned function runs only when the row's
    // control is made. The page is captured by reference in the click handler and must outlive the
    // box.
    return [tag, action](cGroupAppleOnlineServices& p, kx::ui::Control& c) {
        TWCheckBox& box = kx::ui::table::as<TWCheckBox>(c);
        box.Open.attach([tag](TWCheckBox& opened) { opened.tag = kx::Variant(tag); });
        // Boxes without an action of their own, key-value storage and Game Center, are written by
        // their row's binding instead; connecting them here as well would give them two writers.
        if (action) {
            // The tag is more than a label: the fill step looks for it in the services array and
            // serviceChanged adds or removes it, so it has to be set before either runs.
            box.tag = kx::Variant(tag);
            box.Action.attach([&p, action](kx::ui::Control&) { (p.*action)(); });
        }
    };
}

} // namespace

cGroupAppleOnlineServices::cGroupAppleOnlineServices()
{
    layOut();
}

// Row order matters beyond appearance: it sets the order of fills that have no number of their
// own, and some handlers use controls placed by earlier rows.
void cGroupAppleOnlineServices::layOut()
{
    makeFrame({.title = QStringLiteral("Apple Online Services"), .icon = sectionImage,
               .identifier = QStringLiteral("iCloudShite"), .width = 578, .height = 322});

    using P = cGroupAppleOnlineServices;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const std::function<void(Control&)> autoHidingScrollbars = kx::ui::table::set<NSArrayStringListForAqua>(
        [](NSArrayStringListForAqua& list) { list.setAllowAutoHideScrollbars(true); });
    // Everything fills in row order except the key-value box, the push
    // environment, the container environment and the App Store box: they fill
    // after the services array's boxes, in this order.
    enum Fill : int { RowOrderFill, KeyValueFill, PushFill, ContainerEnvironmentFill, AppStoreOnlyFill };
    // The Fill numbers outrank the position in the table. The key-value row stands before Game
    // Center, yet it fills later because it carries KeyValueFill (1) and Game Center carries no
    // number.
    pageRows::Rows<P> rows = {
        // The header row: the container environment and the App Store box,
        // hidden while collapsed.
        pageRows::popup({.name = "iCloudStatus", .left = 286, .top = 21, .width = 130, .height = 20, .lockLeft = false,
                         .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             // The handler dereferences the page's member, so the control must
                             // already be stored there when it runs. The popup gets its rows
                             // before it joins the header.
                             environmentRows(*p.miCloudStatus, kContainerEnvironmentKey);
                             p.madeFrame()->addHeaderControl(p.miCloudStatus, pageFrame::HeaderLook::Hidden);
                         }},
                        &P::miCloudStatus)
            .bound({.target = environment(kContainerEnvironmentKey), .rule = Rule::rowTags(),
                    .handler = QStringLiteral("iCloudStatus_Change")},
                   ContainerEnvironmentFill),
        // Ticked: App Store only (bit 4 clear).
        pageRows::checkBox({.name = "appStoreOnly", .left = 428, .top = 21, .width = 130, .height = 20, .lockLeft = false,
                            .lockRight = true,
                            .handlers = [](P& p, Control&) {
                                // Ticked until a document is shown, which is the same state a
                                // clear bit gives.
                                p.mappStoreOnly->setValue(true);
                                p.madeFrame()->addHeaderControl(p.mappStoreOnly, pageFrame::HeaderLook::Hidden);
                            }},
                           &P::mappStoreOnly, "\uF8FF App Store Only",
                           "When unselected iCloud is enabled for Website Deployment as well as \uF8FF App Store "
                           "Submission. Although iCloud is suppsoed to be supported for Website Deployment, many a "
                           "developer has failed to make it \"Work\".")
            .bound({.target = Target::of(DocumentSettingsKeys::Codesigning::kICloud),
                    .rule = Rule::bits(kWebToo, true), .handler = QStringLiteral("appStoreOnly_Action")},
                   AppStoreOnlyFill),

        // The container lists, one per tab.
        {.control = {.name = "TabPanel1", .parent = "body", .left = 30, .top = 56, .width = 518, .height = 150,
                     .lockRight = true,
                     .make = make<kx::ui::TabPanel>(),
                     .handlers = [](P& p, Control& c) {
                         p.mTabPanel1 = &as<kx::ui::TabPanel>(c);
                         // The order of these two calls fixes the page numbers: production is 0
                         // and development is 1. The lists' page settings and
                         // groupAddButton_Action both rely on that.
                         p.mTabPanel1->Append(QStringLiteral("Production Containers"));
                         p.mTabPanel1->Append(QStringLiteral("Development Containers"));
                         p.mTabPanel1->setValue(0);
                     }}},
        // A list of container identifiers per tab.
        pageRows::control({.name = "productionContainers", .parent = "TabPanel1", .page = 0, .left = 40, .top = 90,
                           .width = 498, .height = 108, .lockRight = true, .lockBottom = true,
                           .settings = autoHidingScrollbars},
                          &P::mproductionContainers),
        // Both lists placed, each gets its handlers.
        pageRows::control({.name = "DevelopmentContainers", .parent = "TabPanel1", .page = 1, .left = 40, .top = 90,
                           .width = 498, .height = 108, .lockRight = true, .lockBottom = true,
                           .settings = autoHidingScrollbars,
                           .handlers = [](P& p, Control&) {
                               // Both lists are dereferenced here, so this must stay in the row
                               // placed second. The page owns the two handler objects, and each
                               // ties one list to its own entitlement key and entry name.
                               p.m_productionHandlers = std::make_unique<stringListHandlers>(
                                   p, *p.mproductionContainers, QStringLiteral("com.apple.developer.icloud-container-identifiers"),
                                   QStringLiteral("Production Container"));
                               p.m_developmentHandlers = std::make_unique<stringListHandlers>(
                                   p, *p.mDevelopmentContainers,
                                   QStringLiteral("com.apple.developer.icloud-container-development-container-identifiers"),
                                   QStringLiteral("Development Container"));
                               // Only the development list gets the additional menu item; these
                               // two handlers belong together, one adding the item and the other
                               // carrying it out.
                               p.mDevelopmentContainers->customizeContextualMenu.attach(
                                   [&p](TWListboxAquaContentList&, std::shared_ptr<kx::ui::MenuItem>& menu) {
                                       p.DevelopmentContainers_customizeContextualMenu(menu);
                                   });
                               p.mDevelopmentContainers->processSelectedContextualMenuItem.attach(
                                   [&p](TWListboxAquaContentList&, kx::ui::MenuItem*& item) {
                                       return p.DevelopmentContainers_processSelectedContextualMenuItem(item);
                                   });
                           }},
                          &P::mDevelopmentContainers),
        // The fill starts with the lists.
        {.step = [this](kestrixDocument& document) {
            // Repeated at every fill, so that after a change of document the lists edit the
            // entitlements of the one now shown and not those of the one before.
            mproductionContainers->setDictionary(document.entitlements());
            mDevelopmentContainers->setDictionary(document.entitlements());
        }},

        // At the right end of the tab row.
        {.control = {.name = "groupAddButton", .parent = "body", .left = 518, .top = 56, .width = 25, .height = 20,
                     .lockLeft = false, .lockRight = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.mgroupAddButton = &as<kx::ui::PushButton>(c);
                         p.mgroupAddButton->Open.attach([&p](Control&) {
                             accessGroupsPage::showAddImage(*p.mgroupAddButton);
                             // Overrides the top given in the table. It is taken from the tab
                             // panel's position at opening time: a panel at 56 puts the button at
                             // 61.
                             p.mgroupAddButton->setTop(p.mTabPanel1->top() + 5);
                         });
                         p.mgroupAddButton->Action.attach([&p](Control&) { p.groupAddButton_Action(); });
                     }},
         .help = "Add a container ID to the current list"},

        {.control = {.name = "appSandbox", .parent = "body", .left = 30, .top = 214, .width = 518, .height = 98,
                     .lockRight = true,
                     .make = make<TWGroupBox>(),
                     .handlers = [](P& p, Control& c) { p.mappSandbox = &as<TWGroupBox>(c); }},
         .label = "Services"},
        pageRows::checkBox({.name = "iCloudKit", .parent = "appSandbox", .left = 46, .top = 238, .width = 220,
                            .height = 20, .handlers = serviceTag(QStringLiteral("CloudKit"), &P::iCloudKit_Action)},
                           &P::miCloudKit, "Cloud Kit"),
        pageRows::checkBox({.name = "iCloudDocs", .parent = "appSandbox", .left = 296, .top = 238, .width = 220,
                            .height = 20, .handlers = serviceTag(QStringLiteral("CloudDocuments"), &P::iCloudDocs_Action)},
                           &P::miCloudDocs, "Cloud Documents"),
        // The key-value box is ticked whenever the key is there, whatever it
        // holds; a tick stores the token text again.
        pageRows::checkBox({.name = "kvs", .parent = "appSandbox", .left = 46, .top = 262, .width = 220,
                            .height = 20, .handlers = serviceTag(kKeyValueStoreKey)},
                           &P::mkvs, "Key-Value storage")
            .bound({.target = Target::accessor(
                        kKeyValueStoreKey,
                        [](kestrixDocument& document) {
                            // Gives a Boolean for the key's presence, not the stored value, so
                            // that an empty or hand-edited identifier still ticks the box.
                            return kx::Variant(document.entitlements()->hasKey(kKeyValueStoreKey));
                        },
                        [](kestrixDocument& document, const kx::Variant& value) {
                            // Only nil or not nil matters here. The incoming value itself is never
                            // stored; the fixed identifier text takes its place.
                            if (value.isNil())
                                document.entitlements()->remove(kKeyValueStoreKey);
                            else
                                document.entitlements()->value(kKeyValueStoreKey,
                                                               Foundation::NSString(kKeyValueStoreValue).get());
                        }),
                    .rule = Rule::entitlement(), .handler = QStringLiteral("kvs_Action")},
                   KeyValueFill),
    };
    // Game Center fills after the lists and before the services array's boxes.
    rows.push_back(pageRows::checkBox({.name = "gameCenter", .parent = "appSandbox", .left = 296, .top = 262, .width = 220,
                                .height = 20, .handlers = serviceTag(kGameCenterKey)},
                               &P::mgameCenter, "Game Center")
                       .bound({.target = Target::entitlements(kGameCenterKey), .rule = Rule::entitlement(),
                               .handler = QStringLiteral("gameCenter_Action")}));
    // A step instead of two bindings, because both boxes depend on one array, which is fetched
    // once here. With no array, both are cleared, so no tick is left over from an earlier
    // document.
    rows.push_back({.step = [this](kestrixDocument& document) {
        const std::shared_ptr<Foundation::NSArray> services = servicesArray(document);
        miCloudDocs->setValue(services && holdsWord(*services, miCloudDocs->tag.toString()));
        miCloudKit->setValue(services && holdsWord(*services, miCloudKit->tag.toString()));
    }});
    rows.insert(rows.end(), {
        {.control = {.name = "Label1", .parent = "appSandbox", .left = 46, .top = 286, .width = 130, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) { p.mLabel1 = &as<kx::ui::Label>(c); }},
         .label = "\uF8FF Push Notifications"},
        pageRows::popup({.name = "apn", .parent = "appSandbox", .left = 180, .top = 285, .width = 130, .height = 20,
                         .handlers = [](P& p, Control&) {
                             p.mapn->controlSize = 1;
                             environmentRows(*p.mapn, kPushKey);
                         }},
                        &P::mapn)
            .bound({.target = environment(kPushKey), .rule = Rule::rowTags(), .handler = QStringLiteral("apn_Change")},
                   PushFill),
    });
    // Up to here the rows only describe controls. The build makes them and runs their handlers,
    // which is when the page's members are set.
    pageRows::build(*this, "cGroupAppleOnlineServices", rows);
}

// Refuses a null document before the base class starts filling, so a failed call leaves the
// controls as they were.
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

// Adds the box's word to the services array or removes it, leaving the other words and their order
// alone. Both service boxes come through here, told apart only by their tags.
void cGroupAppleOnlineServices::serviceChanged(TWCheckBox& box)
{
    // Values set by code while the page is updating must not be written back; a tick set from the
    // array would otherwise add a word that is already there.
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("cGroupAppleOnlineServices: no document"));
    const QString word = box.tag.toString();
    const std::shared_ptr<Foundation::NSMutableDictionary> entitlements = owner->entitlements();
    std::shared_ptr<Foundation::NSMutableArray> services =
        Foundation::NSMutableArray::fromVariant(entitlements->value(kServicesKey));
    // The array is created only for a tick. Clearing a box when there is none returns before
    // markAsDirty, so the document isn't marked as changed for nothing.
    if (!services) {
        // No array (or a value of another kind): a clear has nothing to do.
        if (!box.value())
            return;
        services = Foundation::NSMutableArray::createWithCapacity(1);
        // The array goes into the dictionary while still empty, and the word is added afterwards
        // through services. This relies on the dictionary holding that same array and not a copy.
        entitlements->value(kServicesKey, services->Handle());
    }
    if (box.value()) {
        services->addObject(Foundation::NSString(word).get());
    } else if (const kx::ns::Array* native = services->nativeArray()) {
        // Every copy goes; the array stays, also when empty.
        for (std::int64_t index = std::int64_t(native->count()) - 1; index >= 0; --index) {
            // Going backwards keeps the indexes still to be visited valid after a removal. With
            // CloudKit, CloudDocuments, CloudKit and a cleared CloudKit box, index 2 goes, 1
            // stays, 0 goes. The count is made signed before 1 is subtracted, so an empty array
            // starts at -1 and the loop does not run.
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
    // The button serves both lists; the tab in front decides which one receives the entry, with 0
    // meaning production.
    NSArrayStringListForAqua* list = mTabPanel1->value() != 0 ? mDevelopmentContainers : mproductionContainers;
    // The token goes into the list unresolved, so the entry isn't tied to the bundle identifier of
    // the moment.
    list->addnewEntry(QStringLiteral("iCloud.$(bundleID)"), true);
}

// Leaves the menu untouched unless a valid row is highlighted, as the command needs a container to
// work on.
void cGroupAppleOnlineServices::DevelopmentContainers_customizeContextualMenu(std::shared_ptr<kx::ui::MenuItem>& menu)
{
    const int row = mDevelopmentContainers->highlightRowID();
    if (!menu || row < 0 || row >= mDevelopmentContainers->rowCount())
        return;
    menu->append(QStringLiteral("-"));
    menu->append(QStringLiteral("Copy computed container id"), kx::Variant(kCopyComputed));
}

// Returns true only once the text is on the clipboard. Another menu item, or a row that is no
// longer there, gives false and changes nothing.
bool cGroupAppleOnlineServices::DevelopmentContainers_processSelectedContextualMenuItem(kx::ui::MenuItem* item)
{
    if (!item || item->Tag().toString() != kCopyComputed)
        return false;
    // The row is looked up and checked again instead of being remembered from the opening of the
    // menu, because the list or its highlight may have changed since.
    const int row = mDevelopmentContainers->highlightRowID();
    if (row < 0 || row >= mDevelopmentContainers->rowCount())
        return false;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || !owner->textReplacer)
        throw kx::NilObjectException(QStringLiteral("cGroupAppleOnlineServices: no document"));
    // Only the copied text has its tokens replaced; the cell and the entitlements keep an entry
    // such as iCloud.$(bundleID) as it is.
    const QString computed = owner->textReplacer->replace(mDevelopmentContainers->cell(row, 0), QString());
    kx::ui::Clipboard clipboard;
    clipboard.setText(computed);
    clipboard.close();
    return true;
}

void cGroupAppleOnlineServices::Event_collapsedChanged(bool collapsed)
{
    // The base class goes first so that the call below has the last word on the body's visibility.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    if (TWGroupBox* body = madeFrame() ? madeFrame()->body() : nullptr)
        body->visible(true);
}
