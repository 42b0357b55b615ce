/*
 * Builds and runs the page for an application's AppleScript permissions: a usage text in the
 * Info.plist, a switch for an entitlement, and a list of applications that may be scripted. The
 * list merges two entitlement forms, a dictionary from identifier to access groups and a plain
 * array whose rows carry oldMark() in column 2. Edits go straight into the entitlements and mark
 * the document dirty. A row's tag keeps the identifier as stored, and edits and removals find
 * their entry by it. Applications chosen or dropped go through addApplication, which picks the
 * form from what the sdef tool prints.
 */
#include "app/pages/capabilities/cGroupAccessAppleScript.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/capabilities/accessGroupsPage.h"
#include "app/pages/rows/stringListHandlers.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/TWSwitch.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/CallLater.h"
#include "platform/core/MessageDialog.h"
#include "platform/core/Pair.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/windows/Window.h"

using pageBinding::Rule;
using pageBinding::Target;

namespace {

constexpr int kAppleScriptDesignWidth = 578;
constexpr int kAppleScriptDesignHeight = 259;
// The scripting-definition tool, named as the system names it.
const QString kSdef = QStringLiteral("/usr/bin/sdef");
// Ends with the opening quote, so the identifier starts right behind the marker.
const QString kMarker = QStringLiteral("access-group identifier=\"");
// The delay before a dropped application is added.
constexpr int kDropDelayMs = 60;

// Turns a stored groups value into the text of column 1, for example "mail.read; mail.send". A
// value that is no array gives an empty cell.
QString joinedGroups(const kx::Variant& groups)
{
    const std::shared_ptr<Foundation::NSArray> array = Foundation::NSArray::fromVariant(groups);
    return array ? sharedStrings::NSArrayToDelimeteredString(array->nativeArray(), QStringLiteral("; ")) : QString();
}

// A new mutable array of the groups a cell's text names.
std::shared_ptr<Foundation::NSMutableArray> groupsFromText(const QString& text)
{
    // The result may be null; the loop condition covers that, so an unreadable text gives an empty
    // array and callers can use the returned pointer without a test. The capacity of 1 is a
    // starting size, not a limit.
    const kx::ns::Ref<kx::ns::Array> parsed = sharedStrings::NSArrayFromDelimeteredString(text);
    const auto array = Foundation::NSMutableArray::createWithCapacity(1);
    for (std::uint64_t index = 0; parsed && index < parsed->count(); ++index)
        array->addObject(parsed->objectAtIndex(index).get());
    return array;
}

// What the log calls a stored value the page cannot use.
QString kindOf(const kx::Variant& value)
{
    // Containers are asked for first because the switch below tells only the simple kinds apart.
    // The answer is used for the log text and decides nothing.
    if (Foundation::NSArray::fromVariant(value))
        return QStringLiteral("an array");
    if (Foundation::NSDictionary::fromVariant(value))
        return QStringLiteral("a dictionary");
    switch (value.kind()) {
    case kx::Variant::String:
        return QStringLiteral("a string");
    case kx::Variant::Boolean:
        return QStringLiteral("a Boolean");
    case kx::Variant::Date:
        return QStringLiteral("a date");
    default:
        return value.isNumeric() ? QStringLiteral("a number") : QStringLiteral("a value of another kind");
    }
}

bool isApplication(const kx::FileItem& item)
{
    const FileTypes1::FileType* apps = FileTypes1::appBundles();
    // Without a registered application type nothing counts as an application, and a null item
    // never does. The type test below goes by conformance, so subtypes of the application type are
    // accepted too.
    if (item.isNull() || !apps)
        return false;
    return Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {apps->UTI});
}

} // namespace

// Reads at most one declaration per line. In <access-group identifier="mail.compose" access="rw"/>
// the marker is found at 1 and is 25 characters long, so start is 26, end is 38 and the 12
// characters between them are the group. Groups keep the order of their first appearance, without
// repeats.
QStringList cGroupAccessAppleScript::accessGroupsOf(const QString& definition)
{
    QStringList groups;
    for (const QString& line : definition.split(QLatin1Char('\n'))) {
        const qsizetype marker = line.indexOf(kMarker);
        if (marker < 0)
            continue;
        const qsizetype start = marker + kMarker.size();
        const qsizetype end = line.indexOf(QLatin1Char('"'), start);
        // No closing quote: the tool always closes its quotes, so the line
        // is not one of its declarations.
        if (end < 0)
            continue;
        const QString group = line.mid(start, end - start);
        if (!groups.contains(group))
            groups << group;
    }
    // The wildcard names no particular group. A definition that declares nothing else gives an
    // empty list, and addApplication then stores the application in the array form.
    groups.removeAll(QStringLiteral("*"));
    return groups;
}

cGroupAccessAppleScript::cGroupAccessAppleScript()
{
    layOut();
}

cGroupAccessAppleScript::~cGroupAccessAppleScript()
{
    // A popover still open answers no page that is gone.
    if (m_popover)
        m_popover->action = nullptr;
}

// This and the next two getters answer null until layOut has made the frame.
kx::ui::Label* cGroupAccessAppleScript::sectionTitle() const
{
    return madeFrame() ? madeFrame()->sectionTitle() : nullptr;
}

iconWell* cGroupAccessAppleScript::sectionIcon() const
{
    return madeFrame() ? madeFrame()->sectionIcon() : nullptr;
}

TWDisclosureTriangle* cGroupAccessAppleScript::DisclosureTriangle1() const
{
    return madeFrame() ? madeFrame()->triangle() : nullptr;
}

// Builds the frame and then the table of controls and fill steps. The order of the table matters:
// the step that empties the list stands first and the one that calls showTargets last, so a new
// display replaces the rows instead of adding to them.
void cGroupAccessAppleScript::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("AppleScript"),
                                 .icon = [] { return AppKit::NSImageForBundleIdentifier(scriptEditorIdentifier()); },
                                 .identifier = QStringLiteral("appleScriptAccess"),
                                 .width = kAppleScriptDesignWidth,
                                 .height = kAppleScriptDesignHeight});
    // Ends well before the switch at the header's right end.
    made.sectionTitle()->setWidth(186);
    mgeneral = made.body();
    // The controls below give "general" as their parent, so this name and theirs must stay the
    // same.
    mgeneral->setName(QStringLiteral("general"));

    using P = cGroupAccessAppleScript;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The required mark follows the usage text and the switch while the page
    // fills, when no write follows their changes.
    const auto recheckWhileFilling = [this] {
        if (updating)
            updateRequiredFields(true);
    };
    // Controls lie in the page's coordinates, inside the box.
    const pageRows::Rows<P> rows = {
        // A fill starts from an empty list.
        {.step = [this](kestrixDocument&) { mappList->DeleteAllRows(); }},
        {.control = {.name = "tLabel", .index = 0, .parent = "general", .left = 52, .top = 61, .width = 90, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) { p.mtLabel = &as<kx::ui::Label>(c); }},
         .label = "Usage string"},
        {.control = {.name = "reqIcon", .index = 0, .parent = "general", .left = 524, .top = 61, .width = 22, .height = 22,
                     .lockLeft = false, .lockRight = true,
                     .make = make<requiredIcon>(),
                     .handlers = [](P& p, Control& c) { p.mreqIcon = &as<requiredIcon>(c); }}},
        // The usage text: a blank text removes the key (also when absent);
        // the mark is re-checked after every change, also while the page fills.
        pageRows::control({.name = "NSAppleEventsUsageDescription", .parent = "general",
                     .left = 154, .top = 61, .width = 358, .height = 22, .lockRight = true,
                     .handlers = [](P& p, Control&) {
                         p.mUsage->setHelpTag(sharedStrings::kPrivacyHelpTag());
                         p.mUsage->setHasBorder(true);
                         p.mUsage->setAllowSpellChecking(false);
                         p.mUsage->setHint(QStringLiteral("Apple Script usage (macOS 10.14+)"));
                         // The field carries its own Info.plist key. The placeholder step and the
                         // required-mark test below both read it from here.
                         p.mUsage->tag = usageKey();
                     }}, &P::mUsage)
         .bound({.target = Target::infoPlist(usageKey()), .rule = Rule::text(pageBinding::Blank::Removes),
                            .handler = QStringLiteral("NSAppleEventsUsageDescription_TextChange"),
                            // While the page fills nothing is written: the
                            // re-check follows the change itself; otherwise the write.
                            .shown = recheckWhileFilling,
                            .afterWrite = [this] { updateRequiredFields(true); }}),
        {.control = {.name = "Label1", .parent = "general", .left = 52, .top = 104, .width = 235, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) { p.mLabel1 = &as<kx::ui::Label>(c); }},
         .label = "Applications that can be scripted"},
        {.control = {.name = "addMenu", .parent = "general", .left = 494, .top = 103, .width = 50, .height = 20,
                     .lockLeft = false, .lockRight = true,
                     .make = make<TWPopupMenu>(),
                     .handlers = [](P& p, Control& c) {
                         p.maddMenu = &as<TWPopupMenu>(c);
                         // Row 0 is the face of the pull-down menu and gets its image in
                         // addMenu_Open. The command is row 1, the index addMenu_Change tests, so
                         // a row inserted before it would break that test.
                         p.maddMenu->AddRow(QString());
                         p.maddMenu->AddRow(QStringLiteral("Select Application..."));
                         p.maddMenu->Open.attach([&p](TWPopupMenu&) { p.addMenu_Open(); });
                         p.maddMenu->Change.attach([&p](kx::ui::Control&) { p.addMenu_Change(); });
                     }}},
        {.control = {.name = "appList", .parent = "general", .left = 52, .top = 127, .width = 494, .height = 112,
                     .lockRight = true, .lockBottom = true,
                     .make = make<TWListboxAquaContentList>(),
                     .handlers = [](P& p, Control& c) { p.appListMade(as<TWListboxAquaContentList>(c)); }}},
        // In the header row, level with the title; it fades with the triangle
        // and stays faded while the page is collapsed, its value kept.
        // On stores YES, off removes the key; the mark follows it, also while
        // the page fills.
        pageRows::control({.name = "TWSwitch1", .left = 520, .top = 20, .width = 38, .height = 25, .lockLeft = false,
                           .lockRight = true,
                           .handlers = [](P& p, Control&) {
                               p.madeFrame()->addHeaderControl(p.mTWSwitch1, pageFrame::HeaderLook::Faded);
                           }},
                          &P::mTWSwitch1)
            .bound({.target = Target::entitlements(automationKey()), .rule = Rule::entitlement(),
                    .handler = QStringLiteral("TWSwitch1_Action"), .shown = recheckWhileFilling,
                    .afterChange = [this] { updateRequiredFields(true); }}),
        {.step = [this](kestrixDocument& document) {
            // The source application's own text as the placeholder.
            if (document.sourceApp) {
                if (const std::shared_ptr<Foundation::NSMutableDictionary> info = document.sourceApp->info()) {
                    const QString own = info->value(mUsage->tag).toString();
                    // A blank text in the source application does not replace the hint already
                    // showing.
                    if (!own.trimmed().isEmpty())
                        mUsage->setHint(own);
                }
            }
            showTargets(document);
        }},
    };
    pageRows::build(*this, "cGroupAccessAppleScript", rows);

    // The mark shows only while the switch is on and the page sits in a document window. It looks
    // at the stored Info.plist value, not at the field, and since a blank text removes the key, an
    // emptied field counts as missing.
    requireMark({.mark = mreqIcon, .field = mUsage, .missing = [this] {
                     if (!mTWSwitch1->value() || !scriptEditor())
                         return false;
                     const std::shared_ptr<kestrixDocument> owner = document();
                     return owner && !owner->hasInfoPlistValue(mUsage->tag);
                 }});
}

void cGroupAccessAppleScript::appListMade(TWListboxAquaContentList& list)
{
    // Column 0 is the identifier, 1 the access groups, 2 the mark of the array form and 3 the
    // remove cell. The header, the widths, the remove index and the four texts of each row made in
    // appList_objectAdd all follow this order.
    mappList = &list;
    list.setColumnCount(4);
    list.setInitialValue(QStringLiteral("Identifier\tAccess Groups\tOld\t "));
    list.setHasHeader(true);
    list.setColumnWidths(QStringLiteral("*, *, 30, 24"));
    list.setRemoveColumnIndex(3);
    list.setRowHeight(24);
    list.setSelectionType(kx::ui::ListBox::SelectionType::Multiple);
    list.Open.attach([this](kx::ui::Control&) { appList_Open(); });
    // The list is filled through addObject, and the value given there becomes a row in
    // appList_objectAdd. Filling, dropping and adding an application thus share one place that
    // lays out a row.
    list.objectAdd.attach([this](TWListboxAquaContentList&, const kx::Variant& value) { appList_objectAdd(value); });
    list.CellTextChange.attach([this](kx::ui::ListBox&, int row, int column) { appList_CellTextChange(row, column); });
    list.CellAction.attach([this](kx::ui::ListBox&, int row, int column) { appList_CellAction(row, column); });
    list.confirmDelete.attach([this](TWListboxAquaContentList&) { appList_confirmDelete(); });
    list.cancelRemove.attach([this](TWListboxAquaContentList&, int row) { return appList_cancelRemove(row); });
    list.DragEnter.attach([this](kx::ui::Control&, kx::ui::DragItem& drag, int action) { return appList_DragEnter(drag, action); });
    list.DragExit.attach([this](kx::ui::Control&, kx::ui::DragItem& drag, int action) { appList_DragExit(drag, action); });
    list.DropObject.attach([this](kx::ui::Control&, kx::ui::DragItem& drag, int action) { appList_DropObject(drag, action); });
    list.DragRow.attach([this](kx::ui::ListBox&, kx::ui::DragItem& drag, int row) { return appList_DragRow(drag, row); });
    // Copy and Paste do nothing here; Cut removes without asking.
    list.editCopy.attach([](TWListboxAquaContentList&) {});
    list.editPaste.attach([](TWListboxAquaContentList&) {});
    list.editPasteAvailable.attach([](TWListboxAquaContentList&, kx::ui::Clipboard&, kx::ui::MenuItem&) {});
}

// Shows both forms, dictionary entries first. It only reads: neither form is converted or created
// here, so displaying a document does not change it.
void cGroupAccessAppleScript::showTargets(kestrixDocument& document)
{
    const std::shared_ptr<Foundation::NSMutableDictionary> entitlements = document.entitlements();
    const kx::Variant targets = entitlements->value(targetsKey());
    if (!targets.isNil()) {
        const std::shared_ptr<Foundation::NSDictionary> dictionary = Foundation::NSDictionary::fromVariant(targets);
        if (!dictionary) {
            // The list stays usable: the first dictionary-form write replaces it.
            Tarnkit::log(QStringLiteral("cGroupAccessAppleScript.displayData: \"%1\" holds %2, not a dictionary; "
                                        "no scripting targets of that form are shown")
                             .arg(targetsKey(), kindOf(targets)));
        } else if (const std::shared_ptr<Foundation::NSArray> keys = dictionary->allKeys()) {
            for (std::uint64_t index = 0; index < keys->count(); ++index) {
                const QString identifier = keys->stringAtIndex(std::int64_t(index));
                // A Pair makes appList_objectAdd lay out a dictionary row; the bare strings
                // further down become array rows.
                mappList->addObject(kx::Variant::fromObject(
                    std::make_shared<kx::Pair>(kx::Pair{identifier, dictionary->value(identifier)})));
            }
        }
    }

    const kx::Variant exceptions = entitlements->value(exceptionKey());
    if (const std::shared_ptr<Foundation::NSArray> array = Foundation::NSArray::fromVariant(exceptions)) {
        for (std::uint64_t index = 0; index < array->count(); ++index)
            mappList->addObject(kx::Variant(array->stringAtIndex(std::int64_t(index))));
    } else if (exceptions.kind() == kx::Variant::String) {
        // One identifier stored as plain text appears as a single array row. It stays text until a
        // write goes through writableExceptions.
        mappList->addObject(exceptions);
    }
}

void cGroupAccessAppleScript::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    // The fill steps take the document by reference, so a null one is stopped before the base
    // class starts them.
    if (!document)
        throw kx::NilObjectException(QStringLiteral("cGroupAccessAppleScript.displayData: no document"));
    controlsHolder::Event_displayData(document);
}

void cGroupAccessAppleScript::Event_collapsedChanged(bool collapsed)
{
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mgeneral->visible(true);
}

// For the handlers that are about to write: they get a document or an exception, never null, and
// so need no test of their own.
std::shared_ptr<kestrixDocument> cGroupAccessAppleScript::requireDocument() const
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("cGroupAccessAppleScript: no document"));
    return owner;
}

// ---- the switch ----

void cGroupAccessAppleScript::TWSwitch1_Action()
{
    // The name must equal the handler name given to the switch's binding in layOut.
    handler(QStringLiteral("TWSwitch1_Action"))();
}

// ---- the two forms ----

std::shared_ptr<Foundation::NSMutableDictionary> cGroupAccessAppleScript::writableTargets(kestrixDocument& document)
{
    const std::shared_ptr<Foundation::NSMutableDictionary> entitlements = document.entitlements();
    const kx::Variant stored = entitlements->value(targetsKey());
    if (std::shared_ptr<Foundation::NSMutableDictionary> mutableOne = Foundation::NSMutableDictionary::fromVariant(stored))
        return mutableOne;
    std::shared_ptr<Foundation::NSMutableDictionary> made;
    if (const std::shared_ptr<Foundation::NSDictionary> immutable = Foundation::NSDictionary::fromVariant(stored))
        made = immutable->mutableCopy();
    else
        made = Foundation::NSMutableDictionary::createWithCapacity(1);
    // The new object has to be put back under the key; without this the caller would fill a
    // dictionary the document does not hold.
    entitlements->value(targetsKey(), made->Handle());
    return made;
}

// The array counterpart of writableTargets, with one more case: a lone string is kept as the first
// entry of the new array. A value of another kind is replaced by an empty array.
std::shared_ptr<Foundation::NSMutableArray> cGroupAccessAppleScript::writableExceptions(kestrixDocument& document)
{
    const std::shared_ptr<Foundation::NSMutableDictionary> entitlements = document.entitlements();
    const kx::Variant stored = entitlements->value(exceptionKey());
    if (std::shared_ptr<Foundation::NSMutableArray> mutableOne = Foundation::NSMutableArray::fromVariant(stored))
        return mutableOne;
    std::shared_ptr<Foundation::NSMutableArray> made;
    if (const std::shared_ptr<Foundation::NSArray> immutable = Foundation::NSArray::fromVariant(stored)) {
        made = immutable->mutableCopy();
    } else {
        made = Foundation::NSMutableArray::createWithCapacity(1);
        // A single identifier (shown as one row) becomes the first entry.
        if (stored.kind() == kx::Variant::String)
            made->addObject(Foundation::NSString(stored.toString()).get());
    }
    entitlements->value(exceptionKey(), made->Handle());
    return made;
}

// For removals: null when there is no dictionary to remove from, and then no key is created. An
// immutable dictionary still becomes a mutable one through writableTargets, since the caller is
// going to change it.
std::shared_ptr<Foundation::NSMutableDictionary> cGroupAccessAppleScript::existingTargets(kestrixDocument& document)
{
    const kx::Variant stored = document.entitlements()->value(targetsKey());
    if (!Foundation::NSDictionary::fromVariant(stored))
        return nullptr;
    return writableTargets(document);
}

std::shared_ptr<Foundation::NSMutableArray> cGroupAccessAppleScript::existingExceptions(kestrixDocument& document)
{
    const kx::Variant stored = document.entitlements()->value(exceptionKey());
    // A lone string counts as present because showTargets gives it a row, and that row must be
    // removable too.
    if (!Foundation::NSArray::fromVariant(stored) && stored.kind() != kx::Variant::String)
        return nullptr;
    return writableExceptions(document);
}

bool cGroupAccessAppleScript::isArrayRow(int row) const
{
    // The mark in column 2 is the only record of which form a row came from, so that cell must not
    // be given other text.
    return mappList->cell(row, 2) == oldMark();
}

// Shown when an array row's identifier is no longer found in the stored array, which means that
// list and document disagree.
void cGroupAccessAppleScript::showInternalIssue()
{
    kx::MessageDialog box;
    box.message = internalIssueText();
    kx::ui::Window* window = trueWindow();
    kx::ui::Interaction::current()->showMessageDialog(box, window ? window->widget() : nullptr);
}

// ---- the add menu ----

void cGroupAccessAppleScript::addMenu_Open()
{
    maddMenu->setPullsDown(true);
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"));
    // If the system supplies no image, row 0 simply stays blank.
    if (image) {
        kx::ns::sendMessage(image, "setTemplate:", {true});
        Tarnkit::rowNSImage(*maddMenu, 0, kx::ns::handleOf(image));
    }
}

void cGroupAccessAppleScript::addMenu_Change()
{
    // Only the command in row 1 does something; a change to another row is ignored.
    if (maddMenu->selectedRowIndex() != 1)
        return;
    kx::ui::OpenPanel panel;
    // Without a registered application type the panel gets no filter. addApplication looks at the
    // chosen file in either case.
    if (const FileTypes1::FileType* apps = FileTypes1::appBundles())
        panel.allowedFileTypes = {apps->Name};
    kx::ui::Window* window = trueWindow();
    // A sheet: the page may be gone when the user answers.
    const std::weak_ptr<kx::ui::Control> page = guard();
    kx::ui::Interaction::current()->beginOpenPanel(panel, window ? window->widget() : nullptr,
                                                   [this, page](const kx::ui::PanelResult& chosen) {
                                                       // The page is tested before anything reaches through
                                                       // this. The weak pointer notices that the page is
                                                       // gone without keeping it alive for as long as the
                                                       // sheet is open.
                                                       if (chosen.response != kx::ui::ModalResponse::OK ||
                                                           chosen.paths.isEmpty() || page.expired())
                                                           return;
                                                       addApplication(kx::Variant(kx::FileItem(chosen.paths.first())));
                                                   });
}

// ---- the list ----

void cGroupAccessAppleScript::appList_Open()
{
    mappList->setColumnTypeAt(0, kx::ui::ListBoxCellType::TextField);
    mappList->setColumnTypeAt(1, kx::ui::ListBoxCellType::TextField);
    // Files can be dropped only when the application type is known; text is accepted regardless.
    if (const FileTypes1::FileType* apps = FileTypes1::appBundles())
        mappList->AcceptFileDrop(apps->Name);
    mappList->AcceptTextDrop();
}

void cGroupAccessAppleScript::appList_objectAdd(const kx::Variant& value)
{
    // The shape of the value selects the form: a Pair of identifier and groups makes a dictionary
    // row with an empty mark, while anything else is taken as a bare identifier and makes an array
    // row. The tag repeats the identifier because the cell's text can be edited before the change
    // is stored.
    if (const std::shared_ptr<kx::Pair> pair = value.toObject<kx::Pair>()) {
        mappList->AddRow(QStringList{pair->left.toString(), joinedGroups(pair->right), QString(), QStringLiteral(" ")});
        mappList->setRowTag(mappList->lastAddedRowIndex(), kx::Variant(pair->left.toString()));
        return;
    }
    mappList->AddRow(QStringList{value.toString(), QString(), oldMark(), QStringLiteral(" ")});
    mappList->setRowTag(mappList->lastAddedRowIndex(), value);
}

void cGroupAccessAppleScript::appList_CellTextChange(int, int)
{
    // Only notes that something was typed; appList_CellAction does the storing.
    textChanged = true;
}

void cGroupAccessAppleScript::appList_CellAction(int row, int column)
{
    // A cell action without typing before it stores nothing and does not mark the document dirty.
    if (row < 0 || row >= mappList->rowCount() || !textChanged)
        return;
    const std::shared_ptr<kestrixDocument> owner = requireDocument();
    const QString rowTag = mappList->rowTag(row).toString();
    const QString edited = mappList->cell(row, column);
    if (isArrayRow(row)) {
        const std::shared_ptr<Foundation::NSMutableArray> array = writableExceptions(*owner);
        if (column == 0) {
            // The position is looked up by identifier because row numbers do not match array
            // positions: the dictionary's rows stand in the same list.
            const std::int64_t index = array->indexOfString(rowTag);
            if (index < 0) {
                showInternalIssue();
            } else {
                array->replaceObjectAtIndex(std::uint64_t(index), Foundation::NSString(edited).get());
                mappList->setRowTag(row, kx::Variant(edited));
            }
        }
    } else {
        const std::shared_ptr<Foundation::NSMutableDictionary> targets = writableTargets(*owner);
        if (column == 0) {
            // The old key goes before the new one is written. When the text was edited back to the
            // same identifier, the opposite order would delete the entry just stored.
            if (!rowTag.isEmpty())
                targets->remove(rowTag);
            // The groups come from the row's other cell, so a renamed identifier keeps them. An
            // empty cell stores an empty array.
            targets->value(edited, groupsFromText(mappList->cell(row, 1))->Handle());
            mappList->setRowTag(row, kx::Variant(edited));
        } else if (column == 1) {
            // Column 1 leaves the identifier alone, so the tag is still the right key.
            targets->value(rowTag, groupsFromText(edited)->Handle());
        }
    }
    textChanged = false;
    owner->markAsDirty(0);
}

void cGroupAccessAppleScript::appList_confirmDelete()
{
    const QList<int> rows = mappList->selectedRowIDs();
    if (rows.isEmpty())
        return;
    // An earlier popover may still be open. Its action is cut off so that only the newest one can
    // answer.
    if (m_popover)
        m_popover->action = nullptr;
    const QString message =
        rows.size() == 1 ? QStringLiteral("Are you sure you wish to remove the Application ID \"") + mappList->cell(rows.first(), 0) +
                               QStringLiteral("\"?")
                         : QStringLiteral("Are you sure you wish to remove all of the selected Application Identifiers?");
    // The callback holds the bare page pointer, which is why the destructor clears it. The list
    // travels along with the popover and is read back in deleteConfirmed.
    m_popover = TWConfirmDeletePopover::asking(
        {message,
         QStringLiteral("The application may not be able to control the target application via "
                        "Apple Script. This operation cannot be undone."),
         sharedStrings::kCaptionRemove(), kx::ui::toVariant(*mappList),
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});

    // Pointing at the remove cell of the first row asked about.
    const QRectF cell = mappList->removeCellRect(rows.first());
    m_popover->showPopover(*mappList, 3, cell.x(), cell.y(), cell.width(), cell.height());
}

void cGroupAccessAppleScript::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    const std::shared_ptr<kx::ui::Control> list = popover.tag.toObject<kx::ui::Control>();
    auto* target = dynamic_cast<TWListboxAquaContentList*>(list.get());
    // The list came back as a general control; if it is gone or of another type, there is nothing
    // to remove or to unhighlight.
    if (!target)
        return;
    // The rows go while the row the popover named is still highlighted:
    // cleared first, the highlight would hand the removal to whichever rows
    // happen to be selected (a Remove from the context menu of another row).
    if (&button == popover.deleteButton())
        target->removeSelectedRows();
    // Runs for either button, so declining also takes the highlight away.
    target->setHighlightRowID(-1);
}

// Called for a row about to be removed. The hook is used to take the matching entry out of the
// entitlements, not to stop the removal: it answers false on every path.
bool cGroupAccessAppleScript::appList_cancelRemove(int row)
{
    if (row < 0 || row >= mappList->rowCount())
        return false;
    const std::shared_ptr<kestrixDocument> owner = requireDocument();
    const std::shared_ptr<Foundation::NSMutableDictionary> entitlements = owner->entitlements();
    // The tag, not the cell, names the entry, since the cell may hold an edit that has not been
    // stored yet.
    const QString rowTag = mappList->rowTag(row).toString();
    if (isArrayRow(row)) {
        const std::shared_ptr<Foundation::NSMutableArray> array = existingExceptions(*owner);
        // A missing array and an identifier that is not in it both give -1 and end in the same
        // message, with the document left unmarked.
        const std::int64_t index = array ? array->indexOfString(rowTag) : -1;
        if (index < 0) {
            showInternalIssue();
            return false;
        }
        array->removeObjectAtIndex(std::uint64_t(index));
        // Removing the last entry removes the key as well, so no empty array stays behind in the
        // entitlements. The dictionary form below does the same.
        if (array->count() == 0)
            entitlements->remove(exceptionKey());
    } else {
        // A form holding no dictionary has nothing to remove.
        if (const std::shared_ptr<Foundation::NSMutableDictionary> targets = existingTargets(*owner)) {
            targets->remove(rowTag);
            if (targets->count() == 0)
                entitlements->remove(targetsKey());
        }
    }
    owner->markAsDirty(0);
    return false;
}

// ---- drags ----

void cGroupAccessAppleScript::popCursor()
{
    // Only what this list pushed: another component's cursor stays.
    if (!m_cursorPushed)
        return;
    // Clearing the flag makes a second call harmless: of a drag exit and the end of a drop, only
    // the first to arrive restores the cursor.
    m_cursorPushed = false;
    TWDropRing::clearCursor();
}

bool cGroupAccessAppleScript::appList_DragEnter(kx::ui::DragItem& drag, int)
{
    // A cursor left from an earlier enter is taken back first, so at most one is pushed at a time
    // and a single popCursor is enough to undo it.
    popCursor();
    bool refused = false;
    if (isApplication(drag.FolderItem())) {
        // The file is looked at before the text, in the same order as in appList_DropObject.
        TWDropRing::setCursorToDragLink();
    } else if (drag.textAvailable()) {
        TWDropRing::setCursorToDragCopy();
    } else {
        TWDropRing::setCursorToOperationNotAllowed();
        refused = true;
    }
    m_cursorPushed = true;
    return refused;
}

void cGroupAccessAppleScript::appList_DragExit(kx::ui::DragItem&, int)
{
    popCursor();
}

void cGroupAccessAppleScript::appList_DropObject(kx::ui::DragItem& drag, int)
{
    // A destructor restores the cursor on each way out of the method: the early returns, the
    // normal end and an exception from requireDocument.
    struct Pop {
        cGroupAccessAppleScript& page;
        ~Pop() { page.popCursor(); }
    } pop{*this};

    const kx::FileItem file = drag.FolderItem();
    if (!file.isNull()) {
        // Only the first file counts; text the drag carries too is not read.
        if (isApplication(file)) {
            const std::weak_ptr<kx::ui::Control> page = guard();
            // The page can disappear during the delay, so the callback checks the weak pointer
            // before it uses this.
            kx::callLater(kDropDelayMs, [this, page, file] {
                if (!page.expired())
                    addApplication(kx::Variant(file));
            });
        }
        return;
    }
    if (!drag.textAvailable())
        return;
    const std::shared_ptr<kestrixDocument> owner = requireDocument();
    const std::shared_ptr<Foundation::NSMutableDictionary> targets = writableTargets(*owner);
    for (const QString& line : stringListHandlers::dropPieces(drag.text())) {
        // The line format is the one appList_DragRow writes. "com.example.app", a tab and "one;
        // two" give that identifier with the second field as its groups; without a tab the groups
        // are empty. split returns at least one piece, so first() has something to return. Dropped
        // text takes the dictionary form either way.
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QString identifier = fields.first();
        const std::shared_ptr<Foundation::NSMutableArray> groups = groupsFromText(fields.size() > 1 ? fields[1] : QString());
        targets->value(identifier, groups->Handle());
        // The value is read back from the dictionary, so the row shows what was stored.
        mappList->addObject(kx::Variant::fromObject(std::make_shared<kx::Pair>(
            kx::Pair{identifier, targets->value(identifier)})));
    }
    owner->markAsDirty(0);
}

// The whole selection is dragged, not just the row the drag began on. Each selected row becomes
// one line of identifier, tab and groups; the mark of the array form is not carried along.
bool cGroupAccessAppleScript::appList_DragRow(kx::ui::DragItem& drag, int)
{
    QStringList lines;
    for (int row = 0; row < mappList->rowCount(); ++row) {
        if (mappList->selected(row))
            lines << mappList->cell(row, 0) + QLatin1Char('\t') + mappList->cell(row, 1);
    }
    drag.setText(lines.join(QLatin1Char('\n')));
    Tarnkit::dragHelper = kx::ui::toVariant(*mappList);
    // Cleared when the drag has ended, as the other lists do.
    struct Clear {
        ~Clear() { Tarnkit::dragHelper = kx::Variant(); }
    } clear;
    drag.Drag();
    return false;
}

// ---- adding an application ----

void cGroupAccessAppleScript::addApplication(const kx::Variant& item)
{
    // Both callers pass a file item, so anything else is a programming error and throws instead of
    // showing a message.
    if (!item.isFileItem() || item.toFileItem().isNull())
        throw kx::TypeMismatchException(QStringLiteral("cGroupAccessAppleScript.addApplication: not a file item"));
    const kx::FileItem file = item.toFileItem();

    QString reason;
    const std::shared_ptr<TWSourceApplication> application = TWSourceApplication::createWithFile(file, reason);
    if (!application)
        return;
    const QString identifier = application->identifier();
    // An identifier of blanks alone is refused like an empty one, because it will serve as the
    // stored key or array entry. The message quotes it as it was found.
    if (identifier.trimmed().isEmpty()) {
        Tarnkit::msgBoxError(QStringLiteral("Cannot add ") + Tarnkit::UTIDescription(file) + QStringLiteral(" \"") +
                                 file.displayName() + QStringLiteral("\"."),
                             QStringLiteral("As it does not appear to be a valid macOS application, bundle identifier = \"") +
                                 identifier + QStringLiteral("\"."),
                             QStringLiteral("cGroupAccessAppleScript.addApplication"));
        return;
    }

    // The path is the tool's one argument; no shell reads it.
    kx::Shell shell;
    // The streams are kept apart because only the tool's output is searched for access groups; its
    // messages must not get mixed in.
    shell.setOutput(kx::Shell::Output::Separate);
    const kx::ShellResult definition = shell.run(kSdef, {file.nativePath()});
    const QStringList groups = accessGroupsOf(definition.output);

    const std::shared_ptr<kestrixDocument> owner = requireDocument();
    // Without named groups there is nothing to put beside the identifier, so it goes into the
    // plain array. With groups it becomes a dictionary entry: two groups found for com.example.app
    // are stored as one key with an array of two strings.
    if (groups.isEmpty()) {
        writableExceptions(*owner)->addObject(Foundation::NSString(identifier).get());
        mappList->addObject(kx::Variant(identifier));
    } else {
        const auto array = Foundation::NSMutableArray::createWithCapacity(1);
        for (const QString& group : groups)
            array->addObject(Foundation::NSString(group).get());
        const std::shared_ptr<Foundation::NSMutableDictionary> targets = writableTargets(*owner);
        // Stored before the row is added, so that the row can be made from the value the
        // dictionary now holds. Groups stored earlier under the same identifier are replaced.
        targets->value(identifier, array->Handle());
        mappList->addObject(kx::Variant::fromObject(
            std::make_shared<kx::Pair>(kx::Pair{identifier, targets->value(identifier)})));
    }
    owner->markAsDirty(0);
}
