/*
 * Edits the identifier prefix and the list of additional items to sign for a source that is a
 * single executable or library. The prefix is a bound row of the control table, while
 * Event_displayData() fills the title and the list. The list's tag holds the document's own array
 * and each row's tag an entry over one of its dictionaries, so typing, dropping and removing
 * change the stored data in place and then mark the document. A removal runs from
 * relativePathList_confirmDelete() through the popover to relativePathList_cancelRemove(), which
 * takes the entry out of the array. showName() has to place the name and the marker before the
 * prefix field is fitted to them.
 */
#include "app/pages/general/cGroupSingleFileOptions1.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/sharedStrings.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSFOFile.h"
#include "shared/document/kxdSingleFileOptions.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

using pageBinding::Rule;
using pageBinding::Target;

namespace {

const QString& kIncludeWithCodesign = DocumentSettingsKeys::SingleFileOptions::kIncludeWithCodesign.key;
const QString kAddedPath = QStringLiteral("$(bundleName) Libs");

// The ranges are spelled out in ASCII because the Unicode letter tests of QChar would also let
// through letters such as "é", which a bundle identifier cannot hold.
bool isPrefixCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

// Each word's first letter upper case, the rest lower case.
QString titleCase(const QString& text)
{
    // Everything is lowered first, so capitals inside a word are lost: "TEXT file" becomes "Text
    // File". Only white space starts a new word, so "mach-o library" becomes "Mach-o Library".
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            // The first character uses up the word start even when it has no upper case, so
            // "(beta)" keeps its small b.
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

// The width a one-line label needs for its text: the text's advance in the
// label's font and the two points the native label cell leaves on each side.
int naturalWidth(const kx::ui::Label& label)
{
    // A label without a widget is measured in the default font, so the result is then an estimate
    // instead of a crash.
    const QWidget* widget = label.widget();
    const QFontMetrics metrics(widget ? widget->font() : QFont());
    // The measured text is the one the label displays, which may differ from the one it stores. An
    // advance of 60 gives a width of 64.
    return metrics.horizontalAdvance(kx::ui::Label::displayText(label.text())) + 4;
}

// The workspace's icons: a file's own, and a type's.
kx::ns::Object* workspaceIconForFile(const kx::FileItem& file)
{
    return kx::ns::objectFromValue(
        kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {file.nativePath()}));
}

kx::ns::Object* executableTypeIcon()
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFileType:",
                                                       {QStringLiteral("public.unix-executable")}));
}

Target prefixTarget()
{
    return Target::of(DocumentSettingsKeys::SingleFileOptions::kIdentifierPrefix);
}

} // namespace

cGroupSingleFileOptions1::cGroupSingleFileOptions1()
{
    layOut();
}

cGroupSingleFileOptions1::~cGroupSingleFileOptions1()
{
    // The popover's action captures this page. It is cleared before the pointer is dropped, so a
    // popover that something else still holds cannot call into a destroyed page.
    if (mpopover) {
        mpopover->action = nullptr;
        mpopover.reset();
    }
}

void cGroupSingleFileOptions1::layOut()
{
    // The title and icon follow the executable; the rest is the General frame.
    pageFrame::Design design = generalFrames::design(QStringLiteral("cGroupSingleFileOptions1"));
    // The design is a local copy, so the changed title and icon stay with this page. They stand
    // until showTitle() has a document to read.
    design.title = kDefaultTitle();
    design.icon = [] { return executableTypeIcon(); };
    // The frame comes before the rows because handlers in the table register their controls with
    // madeFrame().
    pageFrame& made = makeFrame(design);
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    midentifierGroup = made.body();
    // The identifier rows find their box by this name, so it has to be set before
    // pageRows::build().
    midentifierGroup->setName(QStringLiteral("identifierGroup"));
    // The identifier row only; the libraries box lies below it.
    midentifierGroup->setLocks(true, true, true, false);
    midentifierGroup->setHeight(76);

    using P = cGroupSingleFileOptions1;
    using List = TWListboxAquaContentList;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Controls lie in the page's coordinates, inside their box.
    const pageRows::Rows<P> rows = {
        {.control = {.name = "tLabel", .index = 0, .parent = "identifierGroup", .left = 30, .top = 57, .width = 118, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mtLabel = &as<kx::ui::Label>(c);
                         p.mtLabel->setTextAlign(kx::ui::TextAlign::Right);
                     }},
         .label = "Identifier Prefix"},
        // The name beside the prefix first, so the prefix field fits it.
        {.step = [this](kestrixDocument& document) { showName(document); }},
        // While the page is filled the text change only re-checks the prefix;
        // the section's own hooks mark the document.
        pageRows::field({.name = "bundleIdentifier", .parent = "identifierGroup", .left = 154, .top = 55, .width = 300,
                         .height = 22, .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             p.mbundleIdentifier->tag = QStringLiteral("CFBundleIdentifier");
                             p.mbundleIdentifier->setAllowSpellChecking(false);
                         }},
                        &P::mbundleIdentifier, "i.e. \"com.yoursite\"",
                        "Make sure this field contains a valid macOS bundle identifier prefix.\r\r"
                        "A bundle ID uniquely identifies a single app throughout the system. The bundle ID string must "
                        "contain only alphanumeric characters (A-Z, a-z, and 0-9), hyphens (-), and periods (.). The "
                        "string should be in reverse-DNS format. Bundle IDs are case sensitive.\r\r"
                        "The prefix \"com.tarnwell\" with an application called \"kxhelper\" becomes "
                        "\"com.tarnwell.kxhelper\"")
            .bound({.target = prefixTarget(), .rule = Rule::text(), .handler = QStringLiteral("bundleIdentifier_TextChange"),
                    .shown = [this] { updateRequiredFields(true); }}),
        {.control = {.name = "reqIcon", .index = 0, .parent = "identifierGroup", .left = 466, .top = 56, .width = 20, .height = 20,
                     .lockLeft = false, .lockRight = true,
                     .make = make<requiredIcon>(),
                     .handlers = [](P& p, Control& c) { p.mreqIcon = &as<requiredIcon>(c); }},
         .help = "This field cannot be blank"},
        {.control = {.name = "appName", .parent = "identifierGroup", .left = 498, .top = 57, .width = 40, .height = 20,
                     .lockLeft = false, .lockRight = true,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) { p.mappName = &as<kx::ui::Label>(c); }},
         .label = "Untitled"},
        {.control = {.name = "fieldInfo", .parent = "identifierGroup", .left = 40, .top = 84, .width = 498, .height = 32,
                     .lockRight = true,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mfieldInfo = &as<kx::ui::Label>(c);
                         p.mfieldInfo->setMultiline(true);
                         p.mfieldInfo->setFontName(QStringLiteral("SmallSystem"));
                     }},
         .label = "If the executable or library doesn't contain an identifier, Kestrix will auto generate one using the "
                  "supplied prefix and app name. Full length Identifiers are required for Notarization."},
        {.control = {.name = "PushButton1", .left = 169, .top = 132, .width = 240, .height = 24,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.mPushButton1 = &as<kx::ui::PushButton>(c);
                         p.mPushButton1->Action.attach([&p](Control&) { p.PushButton1_Action(); });
                         // The button has no parent box, so it is registered with the frame, which
                         // would otherwise not know to hide it on collapsing.
                         p.madeFrame()->addHeaderControl(p.mPushButton1, pageFrame::HeaderLook::Hidden);
                     }},
         .label = "Console Application signing help"},
        // Below the frame's body: collapsing hides it with the header controls.
        {.control = {.name = "libraries", .left = 20, .top = 170, .width = 538, .height = 147, .lockRight = true,
                     .make = make<TWGroupBox>(),
                     .handlers = [](P& p, Control& c) {
                         p.mlibraries = &as<TWGroupBox>(c);
                         p.madeFrame()->addHeaderControl(p.mlibraries, pageFrame::HeaderLook::Hidden);
                     }},
         .label = "Additional libraries that need to be code signed and included"},
        {.control = {.name = "relativePathList", .parent = "libraries", .left = 30, .top = 196, .width = 518, .height = 111,
                     .lockRight = true,
                     .make = make<List>(),
                     .handlers = [](P& p, Control& c) {
                         List& list = as<List>(c);
                         p.mrelativePathList = &list;
                         // Column 0 holds the path and takes the free width; column 1 is the 24
                         // point remove cell. The remove column index set below must match this,
                         // since relativePathList_confirmDelete() places its popover by it.
                         list.setColumnCount(2);
                         list.setColumnWidths(QStringLiteral("*, 24"));
                         list.setRowHeight(26);
                         list.setHasHeading(false);
                         // relativePathList_confirmDelete() asks about the first selected row
                         // alone, which relies on there being no more than one.
                         list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
                         list.setHasVerticalScrollbar(true);
                         list.setRemoveColumnIndex(1);
                         list.setIcon(0);
                         list.setCopyDisabled(false);
                         list.Open.attach([&p](Control&) { p.relativePathList_Open(); });
                         // A drag is always accepted; a drop of text adds nothing.
                         list.DragEnter.attach([](Control&, kx::ui::DragItem&, int) { return false; });
                         list.DropObject.attach(
                             [&p](Control&, kx::ui::DragItem& item, int action) { p.relativePathList_DropObject(item, action); });
                         // An object given to the list with addObject() becomes a row in this
                         // handler, both when the page is filled and when an item is added later.
                         list.objectAdd.attach([&p](List&, const kx::Variant& value) { p.relativePathList_objectAdd(value); });
                         // Typing just raises the flag; relativePathList_CellAction() stores the
                         // text and lowers it. A cell that is entered and left without typing
                         // therefore does not mark the document.
                         list.CellTextChange.attach([&p](kx::ui::ListBox&, int, int) { p.cellTextChanged = true; });
                         list.CellAction.attach(
                             [&p](kx::ui::ListBox&, int row, int column) { p.relativePathList_CellAction(row, column); });
                         list.confirmDelete.attach([&p](List&) { p.relativePathList_confirmDelete(); });
                         list.cancelRemove.attach([&p](List&, int row) { return p.relativePathList_cancelRemove(row); });
                         // Nothing is copied or pasted, and the contextual Paste stays disabled.
                         list.editCopy.attach([](List&) {});
                         list.editPaste.attach([](List&) {});
                         list.editPasteAvailable.attach([](List&, kx::ui::Clipboard&, kx::ui::MenuItem&) {});
                     }}},
        {.control = {.name = "addButton", .parent = "libraries", .left = 525, .top = 170, .width = 25, .height = 20,
                     .lockLeft = false, .lockRight = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.maddButton = &as<kx::ui::PushButton>(c);
                         p.maddButton->Open.attach([&p](Control&) { p.addButton_Open(); });
                         p.maddButton->Action.attach([&p](Control&) { p.addButton_Action(); });
                     }},
         .label = "",
         .help = "Add a file or folder to sign with the executable"},
        {.control = {.name = "Label1", .left = 20, .top = 322, .width = 538, .height = 20, .lockRight = true,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mLabel1 = &as<kx::ui::Label>(c);
                         p.mLabel1->setFontName(QStringLiteral("SmallSystem"));
                         p.madeFrame()->addHeaderControl(p.mLabel1, pageFrame::HeaderLook::Hidden);
                     }},
         .label = "\u26A0\uFE0F This version of KX does not support \"Info.plist\" injection, some settings may not be included."},
    };
    pageRows::build(*this, "cGroupSingleFileOptions1", rows);
}

// At least one period is required besides the allowed characters: "com.yoursite" passes, "com"
// fails for want of a period, and "com.my site" fails at the space. The text is tested untrimmed,
// so a blank at either end fails as well.
bool cGroupSingleFileOptions1::isValidPrefix(const QString& prefix)
{
    if (prefix.trimmed().isEmpty() || !prefix.contains(QLatin1Char('.')))
        return false;
    for (const QChar c : prefix) {
        if (!isPrefixCharacter(c))
            return false;
    }
    return true;
}

// ---- display ----

void cGroupSingleFileOptions1::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    // The name and the prefix are filled by the table, before this.
    if (document) {
        // Without a document just the base class's part runs, and the title and rows stay as they
        // were.
        showTitle(*document);
        showList(*document);
    }
    controlsHolder::Event_displayData(document);
}

// Runs as a step of the table's fill, ahead of the prefix row. The name label and the marker come
// later in the table but are already built by then, because the filling follows the building.
void cGroupSingleFileOptions1::showName(kestrixDocument& document)
{
    QString name = QStringLiteral("appName");
    if (document.sourceApp) {
        const kx::FileItem file = document.sourceApp->file();
        if (!file.isNull())
            name = kxdSingleFileOptions::cleanFileName(Tarnkit::nameWithoutExtension(file));
    }
    // The leading period makes prefix and name read as one identifier: "com.tarnwell" followed by
    // ".kxhelper". Without a source file the label shows ".appName".
    mappName->setText(QStringLiteral(".") + name);
    const int width = naturalWidth(*mappName);
    // The order counts, since the name's left edge needs its new width and the marker's needs the
    // name's. With the box ending at 558 and a name 60 wide, the name starts at 558 - 60 - 20 =
    // 478 and a marker 20 wide at 478 - 20 - 12 = 446.
    mappName->setWidth(width);
    mappName->setLeft(int(Tarnkit::right(*midentifierGroup)) - width - 20);
    mreqIcon->setLeft(mappName->left() - mreqIcon->width() - 12);
}

void cGroupSingleFileOptions1::showTitle(kestrixDocument& document)
{
    // The file stays null without a source, for an application bundle, and for a source that has
    // no file; all three get the default title and icon.
    kx::FileItem file;
    if (document.sourceApp && !document.sourceApp->isAppBundle())
        file = document.sourceApp->file();
    if (!file.isNull()) {
        // The type's description is put in title case, so "unix executable" gives "Unix
        // Executable" before the options word.
        msectionTitle->setText(titleCase(Tarnkit::UTIDescription(file)) + QStringLiteral(" ") + kOptions());
        msectionIcon->setNSImage(workspaceIconForFile(file));
    } else {
        // The defaults are set again and not merely left alone, because a refill may follow a
        // source that had its own title and icon.
        msectionTitle->setText(kDefaultTitle());
        msectionIcon->setNSImage(executableTypeIcon());
    }
}

void cGroupSingleFileOptions1::showList(kestrixDocument& document)
{
    // Rows and tag are emptied before anything can return early. An empty tag tells
    // addToCodesigning() that the list has no array to add to yet.
    mrelativePathList->DeleteAllRows();
    mrelativePathList->tag = {};
    kx::ns::Object* stored = document.singleFileOptions()->additionalItemsToCodesign();
    const std::shared_ptr<Foundation::NSMutableArray> array =
        Foundation::NSMutableArray::fromVariant(Foundation::NSMutableDictionary::toRadoValue(stored));
    // A missing value, or one that cannot be taken as a mutable array, leaves the list empty; the
    // stored value is not touched here.
    if (!array || !array->nativeArray())
        return;
    // The list works on the stored array itself, not a copy.
    const QList<kx::ns::Ref<kx::ns::Object>> elements = array->nativeArray()->objects();
    for (const kx::ns::Ref<kx::ns::Object>& element : elements)
        mrelativePathList->addObject(Foundation::NSMutableDictionary::toRadoValue(element.get()));
    // From here on additions and removals go through this tag to the document's array, so the list
    // is never written back as a whole.
    mrelativePathList->tag = kx::Variant::fromObject(array);
}

// ---- the prefix ----

void cGroupSingleFileOptions1::Event_updateRequiredFields(bool animate)
{
    // Continuing the numbers of showName(), with the name at 478 and the marker at 446: a valid
    // prefix lets the field end at 478 - 2 = 476, which from its left edge of 154 is a width of
    // 322. An invalid one ends it at 446 - 12 = 434, a width of 280, to make room for the marker.
    const bool valid = isValidPrefix(mbundleIdentifier->text());
    mreqIcon->visible(!valid);
    // 12 points before the shown marker, else 2 points before the name.
    const int right = valid ? mappName->left() - 2 : mreqIcon->left() - 12;
    setFieldWidth(mbundleIdentifier, right - mbundleIdentifier->left());
    controlsHolder::Event_updateRequiredFields(animate);
}

void cGroupSingleFileOptions1::Event_updateLayout()
{
    // Keeps the button centred when the page is resized. A page 578 wide gives (578 - 240) / 2 =
    // 169, the left edge in the table.
    mPushButton1->setLeft((width() - mPushButton1->width()) / 2);
    controlsHolder::Event_updateLayout();
}

// ---- the list ----

Foundation::NSMutableArray* cGroupSingleFileOptions1::entries() const
{
    return Foundation::NSMutableArray::fromVariant(mrelativePathList->tag).get();
}

std::shared_ptr<kxdSFOFile> cGroupSingleFileOptions1::entryOfRow(int row) const
{
    // A row outside the list gives null, as does a row whose tag holds no entry. The entry is the
    // object made in relativePathList_objectAdd(), so a change to it changes the stored
    // dictionary.
    if (row < 0 || row >= mrelativePathList->rowCount())
        return {};
    return mrelativePathList->rowTag(row).toObject<kxdSFOFile>();
}

void cGroupSingleFileOptions1::markChanged()
{
    // Entries are changed in place, without going through a setter of the section, so the document
    // has to be marked by hand. Without a document there is nothing to mark.
    if (const std::shared_ptr<kestrixDocument> owner = document())
        owner->markAsDirty(0);
}

void cGroupSingleFileOptions1::relativePathList_Open()
{
    mrelativePathList->AcceptTextDrop();
    mrelativePathList->AcceptFileDrop(QStringLiteral("????"));
    // The cells of column 0 must be text fields for EditCell() to open them and for typing to
    // raise cellTextChanged.
    mrelativePathList->setColumnTypeAt(0, kx::ui::ListBoxCellType::TextField);
}

void cGroupSingleFileOptions1::relativePathList_DropObject(kx::ui::DragItem& item, int)
{
    // Every dragged file or folder by its name alone, whatever its kind or
    // place; items without a file (text) add nothing.
    for (int index = 0; index < item.itemCount(); ++index) {
        // Nothing is opened for editing, since one drag may bring several items. A name already
        // listed is skipped: "libz.dylib" and "LIBZ.dylib" from two folders end as one row.
        const kx::FileItem dropped = kx::ui::DragItem::fileOf(item.itemData(index));
        if (!dropped.isNull())
            addToCodesigning(dropped.name(), false);
    }
}

void cGroupSingleFileOptions1::relativePathList_objectAdd(const kx::Variant& value)
{
    // Only entry dictionaries make rows; anything else stays in the array unlisted.
    const std::shared_ptr<Foundation::NSMutableDictionary> dictionary =
        Foundation::NSMutableDictionary::fromVariant(value);
    if (!dictionary || !dictionary->nativeDictionary())
        return;
    // The entry wraps the stored dictionary instead of copying it. Editing the row depends on
    // that, and so does relativePathList_cancelRemove(), which looks for this very dictionary in
    // the array.
    auto entry = std::make_shared<kxdSFOFile>(dictionary->nativeDictionary());
    mrelativePathList->AddRow({entry->relativePath(), QStringLiteral(" ")});
    // The tag can be set only once the row exists, because lastAddedRowIndex() refers to the row
    // just added.
    mrelativePathList->setRowTag(mrelativePathList->lastAddedRowIndex(), kx::Variant::fromObject(entry));
}

void cGroupSingleFileOptions1::addToCodesigning(const QString& relativePath, bool edit)
{
    // A path that differs from a listed one only in case counts as the same. The existing row is
    // opened when editing was asked for, and the document is not marked, as nothing has changed.
    for (int row = 0; row < mrelativePathList->rowCount(); ++row) {
        if (mrelativePathList->cell(row, 0).compare(relativePath, Qt::CaseInsensitive) == 0) {
            if (edit)
                mrelativePathList->EditCell(row, 0);
            return;
        }
    }

    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        return;
    std::shared_ptr<Foundation::NSMutableArray> array = Foundation::NSMutableArray::fromVariant(mrelativePathList->tag);
    if (!array) {
        // A stored array the list could not take (not mutable) keeps its
        // elements in the new one; anything that is no array is replaced.
        array = Foundation::NSMutableArray::createWithCapacity(1);
        kx::ns::Object* stored = owner->singleFileOptions()->additionalItemsToCodesign();
        if (const auto* old = kx::ns::objectCast<const kx::ns::Array>(stored)) {
            for (const kx::ns::Ref<kx::ns::Object>& element : old->objects())
                array->addObject(element.get());
        }
        // The array is handed over before the new entry goes in, and no second write follows, so
        // the addObject() below has to reach the document through this shared object. The tag then
        // keeps it for the next addition.
        owner->singleFileOptions()->setAdditionalItemsToCodesign(array->nativeArray());
        mrelativePathList->tag = kx::Variant::fromObject(array);
    }

    // This entry is a helper for making the dictionary and ends with the method. The dictionary
    // lives on in the array, and the row gets an entry of its own over it.
    kxdSFOFile entry;
    entry.setRelativePath(relativePath);
    array->addObject(entry.nativeDictionary());
    // The array and the list are given the same dictionary. A copy in either place would leave the
    // row without a match when it is removed.
    mrelativePathList->addObject(Foundation::NSMutableDictionary::toRadoValue(entry.nativeDictionary()));
    if (edit && mrelativePathList->rowCount() > 0)
        mrelativePathList->EditCell(mrelativePathList->lastAddedRowIndex(), 0);
    owner->markAsDirty(0);
}

void cGroupSingleFileOptions1::relativePathList_CellAction(int row, int column)
{
    // Acts only on an existing row whose text was really typed in. The path is written back for
    // column 0 alone.
    if (row >= 0 && row < mrelativePathList->rowCount() && cellTextChanged) {
        if (const std::shared_ptr<kxdSFOFile> entry = entryOfRow(row)) {
            if (column == 0)
                entry->setRelativePath(mrelativePathList->cell(row, 0));
            markChanged();
        }
    }
    // Lowered on every path, also when no row matched, so that an old change is not credited to
    // the next cell.
    cellTextChanged = false;
}

void cGroupSingleFileOptions1::relativePathList_confirmDelete()
{
    const QList<int> rows = mrelativePathList->selectedRowIDs();
    if (rows.isEmpty())
        return;
    const int row = rows.first();

    // An earlier popover is cut off before it is replaced; its late answer would otherwise act on
    // the row now selected.
    if (mpopover)
        mpopover->action = nullptr;
    // The row's remove cell, in the list's coordinates.
    const int removeColumn = mrelativePathList->removeColumnIndex();
    // The remove cell starts where the columns before it end: with column 0 at 480 wide, left is
    // 480.
    int left = 0;
    for (int column = 0; column < removeColumn; ++column)
        left += mrelativePathList->columnWidthAt(column);
    const int rowHeight = mrelativePathList->rowHeight();
    // Counted from the first visible row: row 5 with the list scrolled to row 2 lies at (5 - 2) *
    // 26 = 78. A heading would push it down by its height; this list has none.
    int top = (row - mrelativePathList->scrollPosition()) * rowHeight;
    if (mrelativePathList->hasHeading())
        top += mrelativePathList->headerHeight();

    // The action captures this page, which is why the destructor and the next call of this method
    // clear it.
    mpopover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you wish to remove \"") + mrelativePathList->cell(row, 0) + QStringLiteral("\"?"),
         QStringLiteral("The files and folders at these paths will no longer be code signed or "
                        "automatically included in archives. This operation cannot be undone."),
         sharedStrings::kCaptionRemove(), {},
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});
    mpopover->showPopover(*mrelativePathList, TWPopover::maxYEdge, left, top,
                          mrelativePathList->columnWidthAt(removeColumn), rowHeight);
}

void cGroupSingleFileOptions1::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    // The rows go while the row the popover named is still highlighted:
    // cleared first, the highlight would hand the removal to whichever row
    // happens to be selected (or to none). The red button answers as the
    // Delete button does.
    if (&button == popover.deleteButton())
        mrelativePathList->removeSelectedRows();
    // Done for whichever button was pressed, so that declining also ends the highlight; -1 stands
    // for no row.
    mrelativePathList->setHighlightRowID(-1);
}

bool cGroupSingleFileOptions1::relativePathList_cancelRemove(int row)
{
    // The entry is read while the row still exists, as its tag goes with it.
    const std::shared_ptr<kxdSFOFile> entry = entryOfRow(row);
    Foundation::NSMutableArray* array = entries();
    if (entry && array && array->nativeArray()) {
        // The entry's own dictionary, never one that merely looks the same.
        const std::uint64_t index = array->nativeArray()->indexOfObjectIdenticalTo(entry->nativeDictionary());
        // Two entries with the same path are separate dictionaries, so removing the second row
        // takes out the second one, where a search by equality would find the first. If the
        // dictionary is not in the array, the array is left alone.
        if (index != kx::ns::kNotFound)
            array->removeObjectAtIndex(index);
    }
    markChanged();
    // False means the removal is not cancelled, so the list goes on to drop the row whose entry
    // has just left the array.
    return false;
}

// ---- buttons ----

void cGroupSingleFileOptions1::addButton_Open()
{
    // Without an image of this name and type the button keeps its plain look.
    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSAddTemplate")));
    if (!image)
        return;
    image->setTemplate(true);
    // Drawn at twice the point size so it stays sharp on a Retina screen.
    QImage rendered = image->rendered(2.0);
    // The ratio must match the scale of the drawing: an image of 11 points is drawn as 22 pixels,
    // and without the ratio it would show at 22 points.
    rendered.setDevicePixelRatio(2.0);
    maddButton->setImage(QIcon(QPixmap::fromImage(rendered)));
}

void cGroupSingleFileOptions1::addButton_Action()
{
    // The added path is a starting text to type over, so its cell is opened at once. While a row
    // still has this text, another click reopens that row instead of adding a second one.
    addToCodesigning(kAddedPath, true);
}

void cGroupSingleFileOptions1::PushButton1_Action()
{
    Tarnkit::helpShowAnchor(QStringLiteral("wrappingConsoleApps"));
}
