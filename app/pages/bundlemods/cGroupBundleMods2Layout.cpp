// The Bundle Contents page's controls, made in the order that fixes their
// stacking (the two pull-downs last, above the tab panel), its opening and
// closing, the control table and the centring of the four notices. All
// places are in the page's coordinates at its design size of 578 × 516.
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"

#include <cmath>

using pageBinding::Rule;
using pageBinding::Target;
namespace keys = DocumentSettingsKeys;

namespace {

// These three names are what the page listens for between opening and closing. They have to match
// the senders' names letter for letter; a difference raises no error, the message just never
// arrives.
const QString kUpdateList = QStringLiteral("com.tarnwell.kestrix4.bundleAdditions2.UpdateList");
const QString kSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");
const QString kInventoryCompleted = QStringLiteral("com.tarnwell.scriptEditorV4RG2.halvaneLight.completed");

// The notices share this width. Centred over a list 518 wide that starts at 30, a notice begins at
// 30 + (518 - 280) / 2 = 149, the same number the notice of the Translations list carries
// directly.
constexpr int kNoticeWidth = 280;
// The lists fill their tabs' width.
constexpr int kBundleListLeft = 30;
// With the left edge at 30 the lists end at 548. The tab panel runs from 20 to 558, which leaves a
// margin of 10 on both sides.
constexpr int kBundleListWidth = 518;
// A notice over its list on the same tab lies centred across it, a third of
// the free height down; updateLayout centres it again.
constexpr int kNoticeLeft = kBundleListLeft + (kBundleListWidth - kNoticeWidth) / 2;

// Works in whole numbers, with the fraction dropped. A notice 61 high over a list at 58 that is
// 428 high gets 58 + 367 / 3 = 58 + 122 = 180. Event_updateLayout comes to the same 180 for these
// numbers, so the notice does not jump at the first layout.
constexpr int noticeTop(int listTop, int listHeight, int height)
{
    return listTop + (listHeight - height) / 3;
}

// A list of rows filling its tab: rows 44 points high that move into place,
// a border over a clear ground.
void rowList(TWStackView& made)
{
    made.animationShouldUse = true;
    made.setScrollingLineStep(20);
    made.defaultRowHeight = 44;
    made.setDrawsBorder(true);
    made.setTransparent(true);
}

// The system's colour is asked for at each call and not kept, and the notices call this when they
// open, not while the table is being built.
kx::ns::Object* secondaryLabelColor()
{
    return AppKit::NSColor_system("secondaryLabelColor");
}

// The table's own copy of the cast: the one beside the Build Help actions sits in an unnamed
// namespace and cannot be reached from here. Null means no manifest, or one of another kind.
std::shared_ptr<kxdAppleHelpManifest> layoutManifestOf(kestrixDocument& document)
{
    return std::dynamic_pointer_cast<kxdAppleHelpManifest>(document.helpManifest);
}

// A text of the document's manifest as the control table reads and writes
// it: nil without a manifest; a nil write stores the empty text, which the
// manifest's rule turns into a removed key.
Target manifestText(const char* name, QString (kxdAppleHelpManifest::*get)() const,
                    void (kxdAppleHelpManifest::*set)(const QString&))
{
    // Both functions are given the document at each call and look the manifest up anew. Nothing
    // here holds on to a manifest, so one that is loaded or replaced later is found without
    // binding the field again.
    return Target::accessor(
        QString::fromLatin1(name),
        [get](kestrixDocument& document) -> kx::Variant {
            const auto manifest = layoutManifestOf(document);
            return manifest ? kx::Variant((manifest.get()->*get)()) : kx::Variant();
        },
        [set](kestrixDocument& document, const kx::Variant& value) {
            // A write without a manifest is dropped; it does not create one.
            if (const auto manifest = layoutManifestOf(document))
                (manifest.get()->*set)(value.isNil() ? QString() : value.toString());
        });
}

} // namespace

// One image serves all pages. The pointer owns one retain count, so it should be changed through
// setDeleteIcon, which keeps that count balanced.
kx::ns::Object* cGroupBundleMods2::mdeleteIcon = nullptr;
// The two rectangles go with the image: where to read in it and where to draw in the cell. They
// are set together with it when a page opens.
QRectF cGroupBundleMods2::deleteIconSourceRect;
QRectF cGroupBundleMods2::deleteIconDestRect;

// Hands out the pointer without a retain of its own. A caller that wants to keep the image beyond
// the next setDeleteIcon has to retain it.
kx::ns::Object* cGroupBundleMods2::deleteIcon()
{
    return mdeleteIcon;
}

void cGroupBundleMods2::setDeleteIcon(kx::ns::Object* image)
{
    // Retained first, so assigning the image already held keeps it alive.
    if (image)
        image->retain();
    // The old image gives up its count after the new one has gained its own. Null is allowed on
    // either side: passing null just lets the held image go.
    if (mdeleteIcon)
        mdeleteIcon->release();
    mdeleteIcon = image;
}

// Brings the shared drawing state back to its start, so the next page to open makes the image
// again instead of returning early.
void cGroupBundleMods2::forgetSharedDrawingForTesting()
{
    setDeleteIcon(nullptr);
    deleteIconSourceRect = {};
    deleteIconDestRect = {};
}

// The controls exist as soon as the page is constructed. Values and notifications come later, with
// the document and the opening of the page.
cGroupBundleMods2::cGroupBundleMods2()
{
    layOut();
}

cGroupBundleMods2::~cGroupBundleMods2() = default;

namespace {

// Both the name of the tab panel's row and the parent named by each control that lies on a tab.
// Sharing one constant keeps the two from drifting apart.
constexpr const char* panel = "thePanel";

// The page fills in another order than its rows are made: the
// Translations tab's two switches of the cleaning section, then the Build
// Help fields, one manifest text each, then the viewer's index switch. A
// stored value of the wrong kind ends the fill at its row.
enum Fill : int {
    // The position in this list is the rank a row passes to bound, so moving a name changes what
    // is already filled when a bad value stops the fill. With the present order, a wrong kind at
    // IconFill leaves the version, the build number and the index switch unfilled, while title,
    // identifier and title page are in place.
    ProtectHelpBooksFill, RemovePartialsFill, TitleFill, IdentifierFill, TitlePageFill, IconFill, VersionFill,
    BuildNumberFill, SearchIndexFill,
};

} // namespace

void cGroupBundleMods2::layOut()
{
    // The panel's 538 by 476 with a margin of 20 on each side gives 578 by 516. The edges that
    // rows lock to are measured from this size, so it is set before the controls are built.
    setFrame(0, 0, 578, 516);
    setTransparent(true);
    setHasBackgroundColor(false);

    using P = cGroupBundleMods2;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The tab panel first, then the tabs' controls; the two pull-downs last.
    pageRows::Rows<P> rows = {
        {.control = {.name = panel, .left = 20, .top = 20, .width = 538, .height = 476, .lockRight = true, .lockBottom = true,
                     .make = make<kx::ui::TabPanel>(),
                     .handlers = [](P& p, Control& c) {
                         p.mthePanel = &as<kx::ui::TabPanel>(c);
                         // The order of the captions fixes the number of each tab. It has to agree
                         // with the constants Icons, Add Files and so on, which the rows name as
                         // their page and thePanel_Change compares with.
                         for (const char* tab : {"Icons", "Add Files", "Modify Files", "Build Help", "Translations"})
                             p.mthePanel->Append(QString::fromLatin1(tab));
                         p.mthePanel->setValue(Icons);
                         // Attached after the first tab was chosen, so that the choice does not
                         // run thePanel_Change. That method works on the two pull-downs, and they
                         // are made last.
                         p.mthePanel->Change.attach([&p](Control&) { p.thePanel_Change(); });
                     }}},

        // ---- Translations: the partial-translations switch ----
        // A change of the partial-translations switch lists or drops the
        // partial rows.
        pageRows::checkBox({.name = "translationsAutoRemovePartials", .parent = panel, .page = Translations, .left = 30,
                            .top = 85, .width = 508, .height = 20},
                           &P::mtranslationsAutoRemovePartials, "Automatically remove partial translations")
            .bound({.target = Target::of(keys::Cleaning::kLanguagePacksRemovePartials), .rule = Rule::allBits(),
                    .handler = QStringLiteral("translationsAutoRemovePartials_Action"),
                    .afterWrite = [this] { updateLanguageList(); }},
                   RemovePartialsFill),
        {.control = {.name = "translationsAutoRemovePartialsInfo", .parent = panel, .page = Translations, .left = 50,
                     .top = 108, .width = 488, .height = 46, .lockRight = true,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         // Rows written out with their own make store the typed pointer
                         // themselves, as here. The rows made by the pageRows helpers name the
                         // member instead and find it set when their handlers run.
                         p.mtranslationsAutoRemovePartialsInfo = &as<kx::ui::Label>(c);
                         p.mtranslationsAutoRemovePartialsInfo->setMultiline(true);
                         p.mtranslationsAutoRemovePartialsInfo->setFontSize(11);
                     }},
         // U+F8FF: the Apple logo of the system font, which our font draws too.
         .label = "Some components include translations, which are not in the main bundle. These confuse the \uF8FF App "
                  "Store into listing languages that are not actually supported. Disabling this option allows manual "
                  "control. To remove a language, select the checkbox next to the language."},
        {.control = {.name = "translationsSelectAllButton", .parent = panel, .page = Translations, .left = 30, .top = 466,
                     .width = 90, .height = 20, .lockTop = false, .lockBottom = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.mtranslationsSelectAllButton = &as<kx::ui::PushButton>(c);
                         // The button keeps its distance from the bottom and not the top, so it
                         // stays below the language list as that list grows with the page.
                         p.mtranslationsSelectAllButton->Action.attach([&p](Control&) { p.translationsSelectAllButton_Action(); });
                     }},
         .label = "Toggle All"},

        // ---- Icons ----
        {.control = {.name = "iconList", .parent = panel, .page = Icons, .left = 30, .top = 58, .width = 518, .height = 428,
                     .lockRight = true, .lockBottom = true,
                     .make = make<TWGridView>(),
                     .handlers = [](P& p, Control& c) {
                         p.miconList = &as<TWGridView>(c);
                         p.miconList->setScrollingLineStep(30);
                         p.miconList->setAutohideScrollbars(true);
                         p.miconList->setTransparent(true);
                         // The handlers hold the page by reference. They are attached to a control
                         // that belongs to the page, so the page has to outlive its controls'
                         // events.
                         p.miconList->Open.attach([&p](Control&) { p.iconList_Open(); });
                         p.miconList->updateLayoutEvent.attach([&p](TWGridView&) { p.iconList_updateLayout(); });
                     }}},

    };
    // The order of the three calls is the order of stacking, and finishingRows must come last
    // because it ends with the pull-downs. Each list is taken by value: an initializer list offers
    // constant elements, and from this copy the rows can be moved.
    for (pageRows::Rows<P> more : {manifestRows(), listRows(), finishingRows()})
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    // The controls come into being here, once the whole table is known. Until then the member
    // pointers have nothing to point at, so code that runs while the rows are put together must
    // not use them.
    pageRows::build(*this, "cGroupBundleMods2", rows);
}

// The Build Help tab's manifest fields, their captions and markers (the
// four required fields show their marker and end where it says, also while
// the tab fills), and the Translations tab's help books' switch.
pageRows::Rows<cGroupBundleMods2> cGroupBundleMods2::manifestRows()
{
    using P = cGroupBundleMods2;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Each bound field names its manifest text, the handler its write is known by, and its place
    // in the fill. "shown" refreshes the field's marker, and afterWrite marks manifest and
    // document as changed after a write. The marker numbers are fixed pairs: 0 title, 1
    // identifier, 2 title page, 3 icon; showRequired and the reqIcon rows use the same ones.
    // Version and build number have no marker and so no "shown" step.
    return {
        pageRows::field({.name = "manifestIdentifier", .parent = panel, .page = BuildHelp, .left = 152, .top = 135,
                         .width = 363, .height = 22, .lockRight = true},
                        &P::mmanifestIdentifier, "com.tarnwell.kestrix4.help")
            .bound({.target = manifestText("identifier", &kxdAppleHelpManifest::identifier, &kxdAppleHelpManifest::setIdentifier),
                    .handler = QStringLiteral("manifestIdentifier_TextChange"),
                    .shown = [this] { showRequired(1); }, .afterWrite = [this] { markManifestAsDirty(); }},
                   IdentifierFill),
        pageRows::field({.name = "manifestVersion", .parent = panel, .page = BuildHelp, .left = 152, .top = 160,
                         .width = 279, .height = 22, .lockRight = true},
                        &P::mmanifestVersion, "1.5.6")
            .bound({.target = manifestText("stringVersion", &kxdAppleHelpManifest::stringVersion, &kxdAppleHelpManifest::setStringVersion),
                    .handler = QStringLiteral("manifestVersion_TextChange"),
                    .afterWrite = [this] { markManifestAsDirty(); }},
                   VersionFill),
        pageRows::caption({.name = "tLabel", .index = 1, .parent = panel, .page = BuildHelp, .left = 28, .top = 135,
                           .width = 112, .height = 20},
                          "Identifier", &P::mtLabel, 1),
        pageRows::caption({.name = "tLabel", .index = 2, .parent = panel, .page = BuildHelp, .left = 28, .top = 110,
                           .width = 112, .height = 20},
                          "Title", &P::mtLabel, 2),
        pageRows::caption({.name = "tLabel", .index = 3, .parent = panel, .page = BuildHelp, .left = 88, .top = 161,
                           .width = 50, .height = 20},
                          "Version", &P::mtLabel, 3),
        pageRows::caption({.name = "tLabel", .index = 4, .parent = panel, .page = BuildHelp, .left = 28, .top = 185,
                           .width = 112, .height = 20},
                          "Title Page", &P::mtLabel, 4),
        pageRows::caption({.name = "tLabel", .index = 5, .parent = panel, .page = BuildHelp, .left = 28, .top = 210,
                           .width = 112, .height = 20},
                          "Icon Source", &P::mtLabel, 5),
        pageRows::caption({.name = "tLabel", .index = 7, .parent = panel, .page = BuildHelp, .left = 443, .top = 162,
                           .width = 40, .height = 20, .lockLeft = false, .lockRight = true},
                          "Build", &P::mtLabel, 7),
        pageRows::field({.name = "manifestBuildNumber", .parent = panel, .page = BuildHelp, .left = 496, .top = 160,
                         .width = 50, .height = 22, .lockLeft = false, .lockRight = true},
                        &P::mmanifestBuildNumber, "385")
            .bound({.target = manifestText("version", &kxdAppleHelpManifest::version, &kxdAppleHelpManifest::setVersion),
                    .handler = QStringLiteral("manifestBuildNumber_TextChange"),
                    .afterWrite = [this] { markManifestAsDirty(); }},
                   BuildNumberFill),
        pageRows::path({.name = "manifestIconPath", .parent = panel, .page = BuildHelp, .left = 152, .top = 210,
                        .width = 363, .height = 22, .lockRight = true,
                        .handlers = [](P& p, Control&) {
                            // The field's own choose button just asks for a path. The page answers
                            // with an open panel, and the chosen path comes back through the
                            // field, whose change then runs the binding below.
                            p.mmanifestIconPath->selectPath.attach([&p](pathField&) { p.manifestIconPath_selectPath(); });
                        }},
                       &P::mmanifestIconPath)
            .bound({.target = manifestText("iconPath", &kxdAppleHelpManifest::iconPath, &kxdAppleHelpManifest::setIconPath),
                    .handler = QStringLiteral("manifestIconPath_pathChanged"), .shown = [this] { showRequired(3); },
                    .afterWrite = [this] { markManifestAsDirty(); }},
                   IconFill),
        pageRows::field({.name = "manifestTitle", .parent = panel, .page = BuildHelp, .left = 152, .top = 109,
                         .width = 363, .height = 22, .lockRight = true},
                        &P::mmanifestTitle, "Kestrix Help")
            .bound({.target = manifestText("Title", &kxdAppleHelpManifest::Title, &kxdAppleHelpManifest::setTitle),
                    .handler = QStringLiteral("manifestTitle_TextChange"),
                    .shown = [this] { showRequired(0); }, .afterWrite = [this] { markManifestAsDirty(); }},
                   TitleFill),
        pageRows::mark({.name = "reqIcon", .index = 0, .parent = panel, .page = BuildHelp, .left = 526, .top = 110,
                        .width = 20, .height = 20, .lockLeft = false, .lockRight = true,
                        .handlers = [](P& p, Control&) { p.mreqIcon[0]->visible(true); }},
                       &P::mreqIcon, 0),
        pageRows::mark({.name = "reqIcon", .index = 1, .parent = panel, .page = BuildHelp, .left = 526, .top = 136,
                        .width = 20, .height = 20, .lockLeft = false, .lockRight = true,
                        .handlers = [](P& p, Control&) { p.mreqIcon[1]->visible(true); }},
                       &P::mreqIcon, 1),
        pageRows::mark({.name = "reqIcon", .index = 2, .parent = panel, .page = BuildHelp, .left = 526, .top = 185,
                        .width = 20, .height = 20, .lockLeft = false, .lockRight = true,
                        .handlers = [](P& p, Control&) { p.mreqIcon[2]->visible(true); }},
                       &P::mreqIcon, 2),
        pageRows::mark({.name = "reqIcon", .index = 3, .parent = panel, .page = BuildHelp, .left = 526, .top = 211,
                        .width = 20, .height = 20, .lockLeft = false, .lockRight = true,
                        .handlers = [](P& p, Control&) { p.mreqIcon[3]->visible(true); }},
                       &P::mreqIcon, 3),
        pageRows::field({.name = "manifestTitlePagePath", .parent = panel, .page = BuildHelp, .left = 152, .top = 184,
                         .width = 363, .height = 22, .lockRight = true},
                        &P::mmanifestTitlePagePath, "index.html")
            .bound({.target = manifestText("titlePagePath", &kxdAppleHelpManifest::titlePagePath, &kxdAppleHelpManifest::setTitlePagePath),
                    .handler = QStringLiteral("manifestTitlePagePath_TextChange"),
                    .shown = [this] { showRequired(2); }, .afterWrite = [this] { markManifestAsDirty(); }},
                   TitlePageFill),
        {.control = {.name = "BuildHelpInfo", .parent = panel, .page = BuildHelp, .left = 40, .top = 58, .width = 498,
                     .height = 40,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mBuildHelpInfo = &as<kx::ui::Label>(c);
                         // The sentence is too long for one line of 498 points, so the label has
                         // to wrap within its 40 points of height.
                         p.mBuildHelpInfo->setMultiline(true);
                     }},
         .label = "Takes a series of folders containing HTML, combines them into an Apple Help Book, which is then added "
                  "to the application."},

        // ---- Translations: the help books' switch ----
        pageRows::checkBox({.name = "translationsProtectAppleHelpBooks", .parent = panel, .page = Translations, .left = 30,
                            .top = 58, .width = 508, .height = 20,
                            .handlers = [](P& p, Control&) { p.mtranslationsProtectAppleHelpBooks->setValue(true); }},
                           &P::mtranslationsProtectAppleHelpBooks, "Protect Apple Help Books from translation removal",
                           "When selected, languages will not be stripped from Apple Help Books, even when specified "
                           "below to remove such languages.")
            .bound({.target = Target::of(keys::Cleaning::kLanguagePacksProtectAppleHelpBooks), .rule = Rule::allBits(),
                    .handler = QStringLiteral("translationsProtectAppleHelpBooks_Action")},
                   ProtectHelpBooksFill),

    };
}

// The lists of Add Files, Modify Files and Build Help, each with its notice,
// and the Translations tab's languages.
pageRows::Rows<cGroupBundleMods2> cGroupBundleMods2::listRows()
{
    using P = cGroupBundleMods2;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using List = TWListboxAquaContentList;
    // A notice's words centred in a bold grey.
    const kx::ui::table::Row<P>::Handlers noticeLook = [](P&, Control& c) {
        // One handler dresses all four notices, so a change here shows on each tab that has one.
        // It works on the control it is given and not on a member, which is what lets the rows
        // share it.
        kx::ui::Label& made = as<kx::ui::Label>(c);
        made.setMultiline(true);
        made.setTextAlign(kx::ui::TextAlign::Center);
        made.setBold(true);
        made.setFontSize(15);
        // The reference to the label is captured by a handler of that same label, so it cannot be
        // called after the label is gone.
        made.Open.attach([&made](Control&) { AppKit::setTextNSColor(made, secondaryLabelColor()); });
    };
    // Each list stands directly before its notice, so the notice is stacked above the list it
    // explains. The lists of Add Files and Modify Files end at 58 + 428 = 486, 10 above the
    // panel's lower edge. The folder list ends at 267 + 179 = 446 and the languages at 166 + 288 =
    // 454, which leaves room for the buttons beneath them.
    return {
        pageRows::control({.name = "bundleAdditions", .parent = panel, .page = AddFiles, .left = kBundleListLeft, .top = 58,
                           .width = kBundleListWidth, .height = 428, .lockRight = true, .lockBottom = true,
                           .handlers = [](P& p, Control&) {
                               TWStackView& made = *p.mbundleAdditions;
                               // The common look is set before the events are attached, so the
                               // page's handlers meet a list that is already set up.
                               rowList(made);
                               made.Open.attach([&p](Control&) { p.bundleAdditions_Open(); });
                               // The page's answer is passed back to the list, which needs it to
                               // take or refuse the drag. The drop below has no answer to give.
                               made.dragEnter.attach([&p](TWStackView&, kx::ui::DragItem& drag, int action) {
                                   return p.bundleAdditions_dragEnter(drag, action);
                               });
                               made.dropObject.attach([&p](TWStackView&, kx::ui::DragItem& drag, int action) {
                                   p.bundleAdditions_dropObject(drag, action);
                               });
                               made.itemCollapsedChanged.attach(
                                   [&p](TWStackView&, TWStackViewItem& row) { p.bundleAdditions_itemCollapsedChanged(row); });
                               // Removing a row from the list reaches the page through this event,
                               // so the data behind the row can be kept in step with what is
                               // shown.
                               made.itemRemoved.attach(
                                   [&p](TWStackView&, TWStackViewItem& row) { p.bundleAdditions_itemRemoved(row); });
                           }},
                          &P::mbundleAdditions),
        pageRows::control({.name = "bundleAdditionsNotice", .parent = panel, .page = AddFiles, .left = kNoticeLeft,
                           .top = noticeTop(58, 428, 61), .width = kNoticeWidth, .height = 61, .handlers = noticeLook},
                          &P::mbundleAdditionsNotice, "Drag files and folders here, to add them to the Application Bundle"),
        pageRows::control({.name = "bundleModificationsList", .parent = panel, .page = ModifyFiles, .left = kBundleListLeft,
                           .top = 58, .width = kBundleListWidth, .height = 428, .lockRight = true, .lockBottom = true,
                           .handlers = [](P& p, Control&) {
                               TWStackView& made = *p.mbundleModificationsList;
                               // This list attaches no drag handlers, unlike the other two row
                               // lists: its entries come by way of the pull-down that its notice
                               // speaks of.
                               rowList(made);
                               made.itemRemoved.attach(
                                   [&p](TWStackView&, TWStackViewItem& row) { p.bundleModificationsList_itemRemoved(row); });
                           }},
                          &P::mbundleModificationsList),
        pageRows::control({.name = "bundleModificationsListNotice", .parent = panel, .page = ModifyFiles,
                           .left = kNoticeLeft, .top = noticeTop(58, 428, 60), .width = kNoticeWidth, .height = 60,
                           .handlers = noticeLook},
                          &P::mbundleModificationsListNotice,
                          "Click the \"+\" icon in the top right to select a file from the app to modify."),
        pageRows::control({.name = "manifestFolders", .parent = panel, .page = BuildHelp, .left = kBundleListLeft, .top = 267,
                           .width = kBundleListWidth, .height = 179, .lockRight = true, .lockBottom = true,
                           .handlers = [](P& p, Control&) {
                               TWStackView& made = *p.mmanifestFolders;
                               rowList(made);
                               // Opening the list is the moment at which it is told to accept
                               // files; the two drag handlers below then decide about each drag.
                               made.Open.attach([&p](Control&) { p.manifestFolders_Open(); });
                               made.dragEnter.attach([&p](TWStackView&, kx::ui::DragItem& drag, int action) {
                                   return p.manifestFolders_dragEnter(drag, action);
                               });
                               made.dropObject.attach([&p](TWStackView&, kx::ui::DragItem& drag, int action) {
                                   p.manifestFolders_dropObject(drag, action);
                               });
                               // Each row that joins is passed on, both from the fill of the tab
                               // and from a drop, so its combo box is brought up to date in one
                               // place.
                               made.itemAdded.attach(
                                   [&p](TWStackView&, TWStackViewItem& row) { p.manifestFolders_itemAdded(row); });
                               // The notice comes back through this event when the last folder
                               // goes. Hiding it is left to the drop and to the fill of the tab.
                               made.itemRemoved.attach(
                                   [&p](TWStackView&, TWStackViewItem& row) { p.manifestFolders_itemRemoved(row); });
                           }},
                          &P::mmanifestFolders),
        pageRows::control({.name = "manifestFoldersNotice", .parent = panel, .page = BuildHelp, .left = kNoticeLeft,
                           .top = noticeTop(267, 179, 60), .width = kNoticeWidth, .height = 60, .handlers = noticeLook},
                          &P::mmanifestFoldersNotice, "Drag folders here to add them to the Help Book"),

        // ---- Translations: the languages ----
        {.control = {.name = "translationsList", .parent = panel, .page = Translations, .left = 30, .top = 166, .width = 518,
                     .height = 288, .lockRight = true, .lockBottom = true,
                     .make = make<List>(),
                     .handlers = [](P& p, Control& c) {
                         List& made = as<List>(c);
                         p.mtranslationsList = &made;
                         // The number of columns is set before widths and headings, which both
                         // refer to the columns. The count, the four widths and the loop over the
                         // headings have to change together.
                         made.setColumnCount(4);
                         // The fixed columns take 60 + 60 + 80 = 200 points. The star gives the
                         // rest to Language, about 318 of the list's 518, and that column takes up
                         // the change when the window is resized.
                         made.setColumnWidths(QStringLiteral("60, 60, *, 80"));
                         // The first heading is a space, because the column of check boxes needs
                         // no word above it.
                         const char* headings[] = {" ", "Code", "Language", "Type"};
                         for (int column = 0; column < 4; ++column)
                             made.setHeading(column, QString::fromLatin1(headings[column]));
                         made.setHasHeader(true);
                         made.setRowHeight(24);
                         // Languages can outnumber the visible rows, but the star column takes the
                         // remaining width, so no scrolling sideways is needed.
                         made.setHasVerticalScrollbar(true);
                         made.setHasHorizontalScrollbar(false);
                         made.setBackgroundStyle(1);
                         made.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
                         made.setSelectionType(kx::ui::ListBox::SelectionType::Single);
                         // The list draws no remove icons of its own: column 0 holds check boxes.
                         made.setRemoveColumnIndex(-1);
                         // Row and column are passed on as they come, so the page has to decide
                         // itself whether the click was in the check box column.
                         made.CellAction.attach(
                             [&p](kx::ui::ListBox&, int row, int column) { p.translationsList_CellAction(row, column); });
                         // The page's result is returned to the list, which learns from it how to
                         // go on with the cell's text.
                         made.celltextPaint.attach([&p](List&, kx::ui::Graphics& g, int row, int column, int x, int y) {
                             return p.translationsList_celltextPaint(g, row, column, x, y);
                         });
                     }}},
        pageRows::control({.name = "translationsListNotice", .parent = panel, .page = Translations, .left = 149, .top = 238,
                           .width = kNoticeWidth, .height = 60, .handlers = noticeLook},
                          &P::mtranslationsListNotice,
                          "Add an application to the left, to see which translations it contains."),

    };
}

// Building the help book, and the pull-downs of Add Files and Modify Files.
pageRows::Rows<cGroupBundleMods2> cGroupBundleMods2::finishingRows()
{
    using P = cGroupBundleMods2;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // A pull-down at the page's top right, shown with its tab.
    const auto pullDown = [](TWPopupMenu& made, const char* item) {
        made.controlStyle = 1;
        made.border = Tarnkit::bordered;
        // The empty row comes first and the command second, so the command is not the row at the
        // top. Code that reads the chosen row has to count with that blank one.
        made.AddRow(QString());
        made.AddRow(QString::fromLatin1(item));
    };
    // The controls at the foot of Build Help are locked to the bottom and not the top, so they
    // move down as the folder list above them grows. The list ends at 446 and the build button
    // starts at 454.
    return {
        {.control = {.name = "manifestBuiltBookShowInFinder", .parent = panel, .page = BuildHelp, .left = 40, .top = 458,
                     .width = 16, .height = 16, .lockTop = false, .lockBottom = true, .visible = false,
                     .make = make<TWPushButton>(),
                     .handlers = [](P& p, Control& c) {
                         // The button is made hidden. It appears when the fill of the tab finds a
                         // built book, or right after a successful build.
                         p.mmanifestBuiltBookShowInFinder = &as<TWPushButton>(c);
                         p.mmanifestBuiltBookShowInFinder->Open.attach([&p](Control&) { p.manifestBuiltBookShowInFinder_Open(); });
                         p.mmanifestBuiltBookShowInFinder->Action.attach(
                             [&p](Control&) { p.manifestBuiltBookShowInFinder_Action(); });
                     }},
         .help = "Reveal the built Help Book in the Finder"},
        {.control = {.name = "manifestInformation", .parent = panel, .page = BuildHelp, .left = 73, .top = 456, .width = 363,
                     .height = 20, .lockTop = false, .lockRight = true, .lockBottom = true,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) { p.mmanifestInformation = &as<kx::ui::Label>(c); }}},
        {.control = {.name = "manifestBuildHelpBook", .parent = panel, .page = BuildHelp, .left = 448, .top = 454, .width = 90,
                     .height = 20, .lockLeft = false, .lockTop = false, .lockRight = true, .lockBottom = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         // The failure message and the preview menu take their window from this
                         // button, so the pointer is used beyond its own click.
                         p.mmanifestBuildHelpBook = &as<kx::ui::PushButton>(c);
                         p.mmanifestBuildHelpBook->Action.attach([&p](Control&) { p.manifestBuildHelpBook_Action(); });
                     }},
         .label = "Build Help"},
        pageRows::caption({.name = "tLabel", .index = 8, .parent = panel, .page = BuildHelp, .left = 28, .top = 235,
                           .width = 112, .height = 20},
                          "Search Index", &P::mtLabel, 8),
        // The Apple Help index is always built; the box only says so.
        {.control = {.name = "searchIndex", .index = 0, .parent = panel, .page = BuildHelp, .left = 152, .top = 235,
                     .width = 100, .height = 20, .enabled = false,
                     .make = make<kx::ui::CheckBox>(),
                     .handlers = [](P& p, Control& c) {
                         p.msearchIndex[0] = &as<kx::ui::CheckBox>(c);
                         // The box is disabled and bound to nothing, so this value stays as set
                         // and never reaches the manifest.
                         p.msearchIndex[0]->setValue(true);
                     }},
         .label = "Apple Help"},
        // Box 1 writes the viewer's index switch; box 0 is never enabled.
        pageRows::checkBox({.name = "searchIndex", .index = 1, .parent = panel, .page = BuildHelp, .left = 264, .top = 235,
                            .width = 125, .height = 20},
                           &P::msearchIndex, 1, "TWHelpViewer")
            .bound({.target = Target::accessor(
                        QStringLiteral("indexMakeTWHelpViewer"),
                        [](kestrixDocument& document) -> kx::Variant {
                            // Like manifestText, but for a yes or no value: without a manifest the
                            // reader gives nil, not false, so "no manifest" and "switched off"
                            // stay apart.
                            const auto manifest = layoutManifestOf(document);
                            return manifest ? kx::Variant(manifest->indexMakeTWHelpViewer()) : kx::Variant();
                        },
                        [](kestrixDocument& document, const kx::Variant& value) {
                            // A nil value counts as off. Testing for nil first means toBool is
                            // asked of a real value only.
                            if (const auto manifest = layoutManifestOf(document))
                                manifest->setIndexMakeTWHelpViewer(!value.isNil() && value.toBool());
                        }),
                    .rule = Rule::bits(1), .handler = QStringLiteral("searchIndex_Action(1)"),
                    .afterWrite = [this] { markManifestAsDirty(); }},
                   SearchIndexFill),

        // ---- the pull-downs of Add Files and Modify Files ----
        pageRows::popup({.name = "addToBundle", .left = 503, .top = 28, .width = 45, .height = 20, .lockLeft = false,
                         .lockRight = true, .visible = false,
                         .handlers = [pullDown](P& p, Control&) {
                             // The helper is captured by copy. This function has returned by the
                             // time the table is built and the handler runs, so a reference to the
                             // local would point at nothing.
                             TWPopupMenu& made = *p.maddToBundle;
                             // The rows are added before Change is attached, so filling the menu
                             // cannot be taken for a choice by the user.
                             pullDown(made, "Select files or folders to add...");
                             made.Open.attach([&p](TWPopupMenu&) { p.addToBundle_Open(); });
                             made.Change.attach([&p](Control&) { p.addToBundle_Change(); });
                         }},
                        &P::maddToBundle),
        pageRows::popup({.name = "bundleModificationsAdd", .left = 503, .top = 0, .width = 45, .height = 20,
                         .lockLeft = false, .lockRight = true, .visible = false,
                         .handlers = [pullDown](P& p, Control&) {
                             // Made at top 0 as a starting place: thePanel_Change moves it level
                             // with the other pull-down, to 28 at the design size, when Modify
                             // Files is chosen.
                             TWPopupMenu& made = *p.mbundleModificationsAdd;
                             pullDown(made, "Manually Add...");
                             made.Open.attach([&p](TWPopupMenu&) { p.bundleModificationsAdd_Open(); });
                             // The page's answer to the press is returned to the menu, so it must
                             // not be dropped when this handler is changed.
                             made.MouseDown.attach(
                                 [&p](Control&, int x, int y) { return p.bundleModificationsAdd_MouseDown(x, y); });
                             made.Change.attach([&p](Control&) { p.bundleModificationsAdd_Change(); });
                         }},
                        &P::mbundleModificationsAdd),
    };
}

kx::ui::Label* cGroupBundleMods2::tLabel(int index) const
{
    // An index outside the array gives null instead of a bad read. The size is cast to int so that
    // -1 is compared as a negative number. Captions are made for 1 to 5, 7 and 8; the tables give
    // none the number 0 or 6.
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

requiredIcon* cGroupBundleMods2::reqIcon(int index) const
{
    // The same bounds rule as for the captions. The valid markers are 0 to 3, and showRequired
    // reads the array directly without this check.
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

kx::ui::CheckBox* cGroupBundleMods2::searchIndex(int index) const
{
    // Box 0 is the fixed Apple Help box and box 1 the viewer's switch; another index outside the
    // array gives null.
    return index >= 0 && index < int(msearchIndex.size()) ? msearchIndex[std::size_t(index)] : nullptr;
}

void cGroupBundleMods2::Event_pageOpen()
{
    identifier = QStringLiteral("bundleContents");
    // Listening starts before the early return below, so a page that finds the shared icon already
    // made still gets its notifications. Event_pageClose is the counterpart.
    twNotificationCenter::listen(this, {kUpdateList, kSourceFileSet, kInventoryCompleted});
    if (deleteIcon())
        return;
    // Made once per run and shared by every page; a missing image leaves it
    // nil, and the next page to open tries again.
    kx::ns::Object* image =
        AppKit::NSImage_scaleAndPadToSize(AppKit::NSImage_withName(QStringLiteral("NSToolbarDelete")), 16, 16);
    // A missing image gives the default size, which Qt defines as -1 by -1. Both rectangles then
    // come out invalid and do not describe an area to draw.
    const QSizeF size = image ? kx::ns::sendMessage(image, "size").toSizeF() : QSizeF();
    deleteIconSourceRect = QRectF(0, 0, size.width(), size.height());
    // The vertical place is carried over, as just the left edge and the size are settled here. An
    // image 16 by 16 gives a source of (0, 0, 16, 16) and a target at 25 with the same size.
    deleteIconDestRect = QRectF(25, deleteIconDestRect.y(), size.width(), size.height());
    // The setter takes its own retain count. With a null image nothing is held, and the test at
    // the top stays open for the next page.
    setDeleteIcon(image);
}

void cGroupBundleMods2::Event_pageClose()
{
    // Ends what Event_pageOpen began. Without it a closed page would go on being called for
    // changes of the list, the source files and the inventory.
    twNotificationCenter::stopListening(this);
}

void cGroupBundleMods2::Event_updateLayout()
{
    // A quarter of the free height above each notice would sit too high;
    // a third, with the fraction of the sum dropped (−20.5 gives −20).
    const std::pair<kx::ui::Label*, kx::ui::Control*> notices[] = {
        {mtranslationsListNotice, mtranslationsList},
        {mbundleModificationsListNotice, mbundleModificationsList},
        {mmanifestFoldersNotice, mmanifestFolders},
        {mbundleAdditionsNotice, mbundleAdditions},
    };
    // The places are worked out from the lists and written to the notices only, so running this
    // again with the same sizes gives the same result and nothing creeps.
    for (const auto& [notice, list] : notices) {
        if (!notice || !list)
            continue;
        // Dividing by 2.0 and 3.0 keeps the fraction until the whole sum is known; it is dropped
        // once, below. For the folder list that is 267 + 119 / 3.0 = 306.67, so 306.
        const double left = list->left() + (list->width() - notice->width()) / 2.0;
        const double top = list->top() + (list->height() - notice->height()) / 3.0;
        notice->setLeft(int(std::trunc(left)));
        // For the languages the sum is 166 + 228 / 3.0 = 242, so that notice moves from its first
        // place at 238 as soon as the page is laid out.
        notice->setTop(int(std::trunc(top)));
    }
    // The base class takes its turn after the notices have their new places.
    controlsHolder::Event_updateLayout();
}

// Shows or hides one required marker and fits the end of its field to it. The field's text is read
// from the control and not the manifest, so the marker follows what the user sees, also while the
// tab is being filled.
void cGroupBundleMods2::showRequired(int marker)
{
    // The index is used unchecked, so the caller must pass 0 to 3. The rows and fillHelpBookTab
    // keep to that.
    requiredIcon* icon = mreqIcon[std::size_t(marker)];
    kx::ui::Control* field = nullptr;
    QString text;
    switch (marker) {
    case 0:
        field = mmanifestTitle;
        text = mmanifestTitle->text();
        break;
    case 1:
        field = mmanifestIdentifier;
        text = mmanifestIdentifier->text();
        break;
    case 2:
        field = mmanifestTitlePagePath;
        text = mmanifestTitlePagePath->text();
        break;
    // Stands for marker 3, the icon source. It is a path field, so its content is read as a path
    // and not as a text.
    default:
        field = mmanifestIconPath;
        text = mmanifestIconPath->nativePath();
        break;
    }
    // Blanks alone count as empty: a title of three spaces still shows the marker. The marker is
    // switched before its position is read below, so that the field ends where the marker's
    // present state puts it.
    icon->visible(text.trimmed().isEmpty());
    // The position is the x at which the field has to end. The path field takes that edge as it
    // is, while a text field needs a width: a position of 515 for a field starting at 152 gives
    // 363, the width the table starts with.
    if (marker == 3)
        setRight(field, icon->position());
    else
        setFieldWidth(field, icon->position() - field->left());
}
