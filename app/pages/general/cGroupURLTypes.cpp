#include "app/pages/general/cGroupURLTypes.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/SaveChangesPrompt.h"
#include "app/core/services/sharedStrings.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/listbox/ListBoxModel.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"

#include <QPixmap>

namespace {

const QString kURLTypes = QStringLiteral("CFBundleURLTypes");
const QString kName = QStringLiteral("CFBundleURLName");
const QString kRole = QStringLiteral("CFBundleTypeRole");
const QString kSchemes = QStringLiteral("CFBundleURLSchemes");
const QString kPasteLocation = QStringLiteral("cGroupURLTypes.URLList.editPaste");

constexpr int kDescriptionColumn = 0;
constexpr int kRoleColumn = 1;
constexpr int kSchemesColumn = 2;
constexpr int kRemoveColumn = 3;

// A stored value as the list shows it: a string as it is, other leaves in
// their text form, containers as nothing.
QString textOf(const Foundation::NSMutableDictionary& entry, const QString& key)
{
    return entry.value(key).toString();
}

// The schemes joined with "; "; a single text stored in their place shows as it is.
QString schemesOf(const Foundation::NSMutableDictionary& entry)
{
    kx::ns::Object* schemes = entry.objectForKey(kSchemes);
    if (schemes && schemes->isKindOfClass(kx::ns::Class::NSArray()))
        return sharedStrings::NSArrayToDelimeteredString(static_cast<const kx::ns::Array*>(schemes), QStringLiteral("; "));
    return textOf(entry, kSchemes);
}

// The clipboard text begins with the marker line, whatever the letter case.
bool holdsURLTypes(const QString& text)
{
    const QByteArray marker = cGroupURLTypes::clipboardMarker().toUtf8();
    return text.toUtf8().left(marker.size()).compare(marker, Qt::CaseInsensitive) == 0;
}

} // namespace

cGroupURLTypes::cGroupURLTypes()
{
    layOut();
}

cGroupURLTypes::~cGroupURLTypes() = default;

QString cGroupURLTypes::clipboardMarker()
{
    return kSchemes + QLatin1Char('\r');
}

void cGroupURLTypes::layOut()
{
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupURLTypes")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    mgeneral = made.body();
    mgeneral->setName(QStringLiteral("general"));

    using P = cGroupURLTypes;
    using List = TWListboxAquaContentList;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const pageRows::Rows<P> rows = {
        // The list fills the box (page coordinates, inside the box).
        {.control = {.name = "URLList", .parent = "general", .left = 30, .top = 56, .width = 518, .height = 135,
                     .lockRight = true, .lockBottom = true,
                     .make = make<List>(),
                     .handlers = [](P& p, Control& c) {
                         List& list = as<List>(c);
                         p.mURLList = &list;
                         list.setColumnCount(4);
                         list.setColumnWidths(QStringLiteral("*,100,*,24"));
                         list.setHeading(kDescriptionColumn, QStringLiteral("Description"));
                         list.setHeading(kRoleColumn, QStringLiteral("Role"));
                         list.setHeading(kSchemesColumn, QStringLiteral("Type Schemes"));
                         list.setHeading(kRemoveColumn, QStringLiteral(" "));
                         list.setHasHeader(true);
                         list.setRowHeight(26);
                         list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
                         list.setRemoveColumnIndex(kRemoveColumn);
                         list.setCopyDisabled(false);
                         list.setIcon(0);

                         list.Open.attach([&p](Control&) { p.URLList_Open(); });
                         list.CellAction.attach([&p](kx::ui::ListBox&, int row, int column) { p.URLList_CellAction(row, column); });
                         list.CellTextChange.attach(
                             [&p](kx::ui::ListBox&, int row, int column) { p.URLList_CellTextChange(row, column); });
                         list.cellClick.attach(
                             [&p](List&, int row, int column, int x, int y) { return p.URLList_cellClick(row, column, x, y); });
                         list.editPasteAvailable.attach([&p](List&, kx::ui::Clipboard& clipboard, kx::ui::MenuItem& item) {
                             p.URLList_editPasteAvailable(clipboard, item);
                         });
                         list.editCopy.attach([&p](List&) { p.URLList_editCopy(); });
                         list.confirmDelete.attach([&p](List&) { p.URLList_confirmDelete(); });
                         list.editPaste.attach([&p](List&) { p.URLList_editPaste(); });
                         list.cancelRemove.attach([&p](List&, int row) { return p.URLList_cancelRemove(row); });
                         list.objectAdd.attach([&p](List&, const kx::Variant& value) { p.URLList_objectAdd(value); });
                     }}},
        // In the header row, at its right end; it fades while the page is collapsed.
        {.control = {.name = "addButton", .left = 523, .top = 20, .width = 25, .height = 20, .lockLeft = false, .lockRight = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.maddButton = &as<kx::ui::PushButton>(c);
                         p.maddButton->Open.attach([&p](Control&) { p.addButton_Open(); });
                         p.maddButton->Action.attach([&p](Control&) { p.addButton_Action(); });
                         p.madeFrame()->addHeaderControl(p.maddButton, pageFrame::HeaderLook::Faded);
                     }},
         .label = "",
         .help = "Add a URL Scheme to this application"},
    };
    pageRows::build(*this, "cGroupURLTypes", rows);
}

// ---- the document's array ----

std::shared_ptr<Foundation::NSMutableArray> cGroupURLTypes::listArray() const
{
    return Foundation::NSMutableArray::fromVariant(mURLList->tag);
}

std::shared_ptr<Foundation::NSMutableArray> cGroupURLTypes::ensureArray()
{
    if (auto held = listArray())
        return held;
    auto made = Foundation::NSMutableArray::createWithCapacity(0);
    document()->infoPlist()->value(kURLTypes, made->Handle());
    mURLList->tag = kx::Variant::fromObject(made);
    return made;
}

void cGroupURLTypes::markChanged()
{
    if (const auto doc = document())
        doc->markAsDirty(0);
}

void cGroupURLTypes::appendRow(const std::shared_ptr<Foundation::NSMutableDictionary>& entry)
{
    mURLList->AddRow(QStringList{textOf(*entry, kName), textOf(*entry, kRole), schemesOf(*entry), QString()});
    mURLList->setRowTag(mURLList->lastAddedRowIndex(), kx::Variant::fromObject(entry));
}

// ---- display ----

void cGroupURLTypes::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    mURLList->DeleteAllRows();
    mURLList->tag = {};
    if (document) {
        // The document's own array; anything else under the key shows an
        // empty list and is replaced at the first add or paste.
        const auto array = Foundation::NSMutableArray::fromVariant(document->infoPlist()->value(kURLTypes));
        if (array) {
            mURLList->tag = kx::Variant::fromObject(array);
            for (std::uint64_t index = 0; index < array->count(); ++index) {
                // Elements that are no dictionaries are not listed and stay in the array.
                if (const auto entry = Foundation::NSMutableDictionary::fromVariant(array->objectAtIndex(std::int64_t(index))))
                    appendRow(entry);
            }
        }
    }
    controlsHolder::Event_displayData(document);
}

// ---- the list's events ----

void cGroupURLTypes::URLList_Open()
{
    mURLList->setColumnTypeAt(kDescriptionColumn, kx::ui::ListBoxCellType::TextField);
    mURLList->setColumnTypeAt(kSchemesColumn, kx::ui::ListBoxCellType::TextField);
}

void cGroupURLTypes::URLList_CellTextChange(int, int)
{
    textChanged = true;
}

void cGroupURLTypes::URLList_CellAction(int row, int column)
{
    if (row < 0 || row >= mURLList->rowCount() || !textChanged)
        return;
    const auto entry = Foundation::NSMutableDictionary::fromVariant(mURLList->rowTag(row));
    if (entry) {
        const QString text = mURLList->cell(row, column);
        if (column == kDescriptionColumn) {
            entry->value(kName, kx::ns::String::make(text).get());
        } else if (column == kSchemesColumn) {
            entry->value(kSchemes, sharedStrings::NSArrayFromDelimeteredString(text).get());
        }
    }
    textChanged = false;
    markChanged();
}

bool cGroupURLTypes::URLList_cellClick(int row, int column, int, int)
{
    if (column != kRoleColumn || row < 0 || row >= mURLList->rowCount())
        return false;
    const QString current = mURLList->cell(row, column);
    auto menu = kx::ui::MenuItem::create();
    for (const QString& role : {QStringLiteral("None"), QStringLiteral("Viewer"), QStringLiteral("Editor"), QStringLiteral("Shell")}) {
        menu->append(role);
        if (role.compare(current, Qt::CaseInsensitive) == 0)
            Tarnkit::lastItem(menu.get())->setChecked(true);
    }
    // At the cell's top-left corner: where the click was, less its offset in the cell.
    const QPoint corner = mURLList->cellRect(row, column).topLeft();
    kx::ui::MenuItem* chosen = kx::ui::ContextualMenu::popUp(*menu, mURLList->widget(), corner);
    if (!chosen)
        return false;
    const QString role = chosen->Text();
    mURLList->setCell(row, column, role);
    if (const auto entry = Foundation::NSMutableDictionary::fromVariant(mURLList->rowTag(row)))
        entry->value(kRole, kx::ns::String::make(role).get());
    markChanged();
    return true;
}

void cGroupURLTypes::URLList_editPasteAvailable(kx::ui::Clipboard& clipboard, kx::ui::MenuItem& pasteItem)
{
    if (!clipboard.textAvailable() || !holdsURLTypes(clipboard.text()))
        return;
    pasteItem.setEnabled(true);
    pasteItem.setText(pasteItem.Text() + QLatin1Char(' ') + kSchemes);
}

void cGroupURLTypes::URLList_editCopy()
{
    const QList<int> rows = mURLList->selectedRowIDs();
    const kx::ns::Ref<kx::ns::Array> copied = kx::ns::Array::makeMutable();
    for (int row : rows) {
        if (const auto entry = Foundation::NSMutableDictionary::fromVariant(mURLList->rowTag(row)))
            copied->addObject(kx::ns::Ref<kx::ns::Object>(entry->Handle()));
    }
    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock plist = Foundation::NSDictionaryToString(copied.get(), Foundation::NSPropertyListXMLFormat_v1_0, error);
    kx::ui::Clipboard clipboard;
    clipboard.setText(clipboardMarker() + QString::fromUtf8(plist.toByteArray()));
    clipboard.close();
}

void cGroupURLTypes::URLList_confirmDelete()
{
    const QList<int> rows = mURLList->selectedRowIDs();
    if (rows.isEmpty())
        return;
    const int row = rows.first();
    // One row is deleted at a time, often one only highlighted by its
    // remove cell: the explanation speaks of that scheme, not a selection.
    // A popover closed by a click elsewhere answers again when its hidden
    // window closes, which may be after this page has gone.
    auto popover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you wish to delete the URL Scheme \"%1\"?").arg(mURLList->cell(row, kDescriptionColumn)),
         QStringLiteral("The application will no longer respond to URLs defined in this URL Scheme. "
                        "This operation cannot be undone."),
         Tarnkit::kCaptionDelete(), kx::Variant::fromGuardedObject(mURLList->guard()),
         [this, alive = guard()](TWConfirmDeletePopover& asking, kx::ui::PushButton& button) {
             if (!alive.expired())
                 deleteConfirmed(asking, button);
         }});
    mconfirmPopover = popover;

    // Pointing at the row's remove cell.
    const QRectF cell = mURLList->removeCellRect(row);
    popover->showPopover(*mURLList, TWPopover::maxYEdge, cell.x(), cell.y(), cell.width(), cell.height());
}

void cGroupURLTypes::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    auto* list = dynamic_cast<TWListboxAquaContentList*>(popover.tag.toObject<kx::ui::Control>().get());
    if (!list)
        return;
    // The rows go while the row the popover named is still highlighted:
    // cleared first, the highlight would hand the removal to whichever row
    // happens to be selected (a Delete from the context menu of another
    // row), or to none.
    if (&button == popover.deleteButton())
        list->removeSelectedRows();
    list->setHighlightRowID(-1);
}

bool cGroupURLTypes::URLList_cancelRemove(int row)
{
    const auto entry = Foundation::NSMutableDictionary::fromVariant(mURLList->rowTag(row));
    const auto array = listArray();
    if (entry && array) {
        // The row's own dictionary, not merely one with equal contents.
        if (kx::ns::Array* native = array->nativeArray()) {
            const std::uint64_t index = native->indexOfObjectIdenticalTo(entry->Handle());
            if (index != kx::ns::kNotFound)
                array->removeObjectAtIndex(index);
        }
        if (array->count() == 0) {
            document()->infoPlist()->remove(kURLTypes);
            mURLList->tag = {};
        }
    }
    markChanged();
    return false;
}

void cGroupURLTypes::URLList_editPaste()
{
    kx::ui::Clipboard clipboard;
    const QString text = clipboard.text();
    clipboard.close();
    if (!holdsURLTypes(text))
        return;
    const QByteArray bytes = text.toUtf8().mid(clipboardMarker().toUtf8().size());
    kx::ns::Ref<kx::ns::Error> error;
    const kx::ns::Ref<kx::ns::Object> parsed =
        Foundation::NSDictionaryFromString(bytes, true, Foundation::NSPropertyListXMLFormat_v1_0, error);
    if (!parsed || !parsed->isKindOfClass(kx::ns::Class::NSArray())) {
        Tarnkit::msgBoxError(QStringLiteral("Failed to paste the data"), error ? error->localizedDescription() : QString(),
                             kPasteLocation);
        return;
    }
    const auto* pasted = static_cast<const kx::ns::Array*>(parsed.get());
    for (std::uint64_t index = 0; index < pasted->count(); ++index) {
        const kx::ns::Ref<kx::ns::Object> element = pasted->objectAtIndex(index);
        // Only URL types (dictionaries) are taken.
        if (element && element->isKindOfClass(kx::ns::Class::NSDictionary()))
            mURLList->addObject(Foundation::NSMutableDictionary::toRadoValue(element.get()));
    }
}

void cGroupURLTypes::URLList_objectAdd(const kx::Variant& value)
{
    auto entry = Foundation::NSMutableDictionary::fromVariant(value);
    if (!entry) {
        if (const auto fixed = Foundation::NSDictionary::fromVariant(value))
            entry = fixed->mutableCopy();
    }
    if (!entry)
        return;
    ensureArray()->addObject(entry->Handle());
    appendRow(entry);
    markChanged();
    mURLList->setScrollPosition(mURLList->rowCount() - 1);
}

// ---- adding ----

void cGroupURLTypes::addButton_Open()
{
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"));
    if (!image)
        return;
    kx::ns::sendMessage(image, "setTemplate:", {true});
    const QImage picture = kx::ui::appkit::imageOfValue(kx::ns::handleValue(kx::ns::handleOf(image)));
    if (!picture.isNull())
        maddButton->setImage(QIcon(QPixmap::fromImage(picture)));
}

void cGroupURLTypes::addButton_Action()
{
    addURL();
}

void cGroupURLTypes::addURL()
{
    ensureArray();
    auto entry = Foundation::NSMutableDictionary::createWithCapacity(3);
    entry->value(kName, kx::ns::String::make(QStringLiteral("Untitled")).get());
    entry->value(kRole, kx::ns::String::make(QStringLiteral("Editor")).get());
    entry->value(kSchemes, sharedStrings::NSArrayFromDelimeteredString(QStringLiteral("Untitled; unt")).get());
    mURLList->addObject(kx::Variant::fromObject(entry));
    if (mURLList->rowCount() > 0)
        mURLList->EditCell(mURLList->rowCount() - 1, kDescriptionColumn);
}
