#include "app/pages/general/cGroupSingleFileOptions1.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/placedControl.h"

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

using pageLayout::placed;

namespace {

const QString kIncludeWithCodesign = QStringLiteral("includeWithCodesign");
const QString kAddedPath = QStringLiteral("$(bundleName) Libs");

bool isPrefixCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

// Each word's first letter upper case, the rest lower case.
QString titleCase(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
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
    const QWidget* widget = label.widget();
    const QFontMetrics metrics(widget ? widget->font() : QFont());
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
    return Target::section(DocumentSettingsKeys::kSingleFileOptions, QStringLiteral("identifierPrefix"));
}

} // namespace

cGroupSingleFileOptions1::cGroupSingleFileOptions1()
{
    layOut();
    // The name beside the prefix first, so the prefix field fits it.
    fillStep([this](kestrixDocument& document) { showName(document); });
    // While the page is filled the text change only re-checks the prefix;
    // the section's own hooks mark the document.
    bind(mbundleIdentifier, {.target = prefixTarget(), .rule = Rule::text(),
                             .handler = QStringLiteral("bundleIdentifier_TextChange"),
                             .shown = [this] { updateRequiredFields(true); }});
}

cGroupSingleFileOptions1::~cGroupSingleFileOptions1()
{
    if (mpopover) {
        mpopover->action = nullptr;
        mpopover.reset();
    }
}

void cGroupSingleFileOptions1::layOut()
{
    // The title and icon follow the executable; the rest is the General frame.
    pageFrame::Design design = generalFrames::design(QStringLiteral("cGroupSingleFileOptions1"));
    design.title = kDefaultTitle();
    design.icon = [] { return executableTypeIcon(); };
    pageFrame& made = makeFrame(design);
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    midentifierGroup = made.body();
    midentifierGroup->setName(QStringLiteral("identifierGroup"));
    // The identifier row only; the libraries box lies below it.
    midentifierGroup->setLocks(true, true, true, false);
    midentifierGroup->setHeight(76);
    kx::ui::Control& box = *midentifierGroup;

    // Controls lie in the page's coordinates, inside their box.
    mtLabel = placed<kx::ui::Label>(box, "tLabel", 30, 57, 118, 20, 0);
    mtLabel->setTextAlign(kx::ui::TextAlign::Right);
    mtLabel->setText(QStringLiteral("Identifier Prefix"));

    mbundleIdentifier = placed<textFieldWithTag>(box, "bundleIdentifier", 154, 55, 300, 22);
    mbundleIdentifier->setLocks(true, true, true, false);
    mbundleIdentifier->tag = QStringLiteral("CFBundleIdentifier");
    mbundleIdentifier->setAllowSpellChecking(false);
    mbundleIdentifier->setHint(QStringLiteral("i.e. \"com.yoursite\""));
    mbundleIdentifier->setHelpTag(
        QStringLiteral("Make sure this field contains a valid macOS bundle identifier prefix.\r\r"
                       "A bundle ID uniquely identifies a single app throughout the system. The bundle ID string must "
                       "contain only alphanumeric characters (A-Z, a-z, and 0-9), hyphens (-), and periods (.). The "
                       "string should be in reverse-DNS format. Bundle IDs are case sensitive.\r\r"
                       "The prefix \"com.tarnwell\" with an application called \"kxhelper\" becomes "
                       "\"com.tarnwell.kxhelper\""));

    mreqIcon = placed<requiredIcon>(box, "reqIcon", 466, 56, 20, 20, 0);
    mreqIcon->setLocks(false, true, true, false);
    mreqIcon->setHelpTag(QStringLiteral("This field cannot be blank"));

    mappName = placed<kx::ui::Label>(box, "appName", 498, 57, 40, 20);
    mappName->setLocks(false, true, true, false);
    mappName->setText(QStringLiteral("Untitled"));

    mfieldInfo = placed<kx::ui::Label>(box, "fieldInfo", 40, 84, 498, 32);
    mfieldInfo->setLocks(true, true, true, false);
    mfieldInfo->setMultiline(true);
    mfieldInfo->setFontName(QStringLiteral("SmallSystem"));
    mfieldInfo->setText(QStringLiteral("If the executable or library doesn't contain an identifier, Kestrix will auto "
                                       "generate one using the supplied prefix and app name. Full length Identifiers "
                                       "are required for Notarization."));

    mPushButton1 = placed<kx::ui::PushButton>(*this, "PushButton1", 169, 132, 240, 24);
    mPushButton1->setCaption(QStringLiteral("Console Application signing help"));
    mPushButton1->Action.attach([this](kx::ui::Control&) { PushButton1_Action(); });
    made.addHeaderControl(mPushButton1, pageFrame::HeaderLook::Hidden);

    layOutList();

    mLabel1 = placed<kx::ui::Label>(*this, "Label1", 20, 322, 538, 20);
    mLabel1->setLocks(true, true, true, false);
    mLabel1->setFontName(QStringLiteral("SmallSystem"));
    mLabel1->setText(QStringLiteral(
        "\u26A0\uFE0F This version of KX does not support \"Info.plist\" injection, some settings may not be included."));
    made.addHeaderControl(mLabel1, pageFrame::HeaderLook::Hidden);
}

void cGroupSingleFileOptions1::layOutList()
{
    mlibraries = placed<TWGroupBox>(*this, "libraries", 20, 170, 538, 147);
    mlibraries->setLocks(true, true, true, false);
    mlibraries->setCaption(QStringLiteral("Additional libraries that need to be code signed and included"));
    // Below the frame's body: collapsing hides it with the header controls.
    madeFrame()->addHeaderControl(mlibraries, pageFrame::HeaderLook::Hidden);

    mrelativePathList = placed<TWListboxAquaContentList>(*mlibraries, "relativePathList", 30, 196, 518, 111);
    mrelativePathList->setLocks(true, true, true, false);
    mrelativePathList->setColumnCount(2);
    mrelativePathList->setColumnWidths(QStringLiteral("*, 24"));
    mrelativePathList->setRowHeight(26);
    mrelativePathList->setHasHeading(false);
    mrelativePathList->setSelectionType(kx::ui::ListBox::SelectionType::Single);
    mrelativePathList->setHasVerticalScrollbar(true);
    mrelativePathList->setRemoveColumnIndex(1);
    mrelativePathList->setIcon(0);
    mrelativePathList->setCopyDisabled(false);
    mrelativePathList->Open.attach([this](kx::ui::Control&) { relativePathList_Open(); });
    // A drag is always accepted; a drop of text adds nothing.
    mrelativePathList->DragEnter.attach([](kx::ui::Control&, kx::ui::DragItem&, int) { return false; });
    mrelativePathList->DropObject.attach(
        [this](kx::ui::Control&, kx::ui::DragItem& item, int action) { relativePathList_DropObject(item, action); });
    mrelativePathList->objectAdd.attach(
        [this](TWListboxAquaContentList&, const kx::Variant& value) { relativePathList_objectAdd(value); });
    mrelativePathList->CellTextChange.attach([this](kx::ui::ListBox&, int, int) { cellTextChanged = true; });
    mrelativePathList->CellAction.attach(
        [this](kx::ui::ListBox&, int row, int column) { relativePathList_CellAction(row, column); });
    mrelativePathList->confirmDelete.attach([this](TWListboxAquaContentList&) { relativePathList_confirmDelete(); });
    mrelativePathList->cancelRemove.attach(
        [this](TWListboxAquaContentList&, int row) { return relativePathList_cancelRemove(row); });
    // Nothing is copied or pasted, and the contextual Paste stays disabled.
    mrelativePathList->editCopy.attach([](TWListboxAquaContentList&) {});
    mrelativePathList->editPaste.attach([](TWListboxAquaContentList&) {});
    mrelativePathList->editPasteAvailable.attach(
        [](TWListboxAquaContentList&, kx::ui::Clipboard&, kx::ui::MenuItem&) {});

    maddButton = placed<kx::ui::PushButton>(*mlibraries, "addButton", 525, 170, 25, 20);
    maddButton->setLocks(false, true, true, false);
    maddButton->setCaption(QString());
    maddButton->setHelpTag(QStringLiteral("Add a file or folder to sign with the executable"));
    maddButton->Open.attach([this](kx::ui::Control&) { addButton_Open(); });
    maddButton->Action.attach([this](kx::ui::Control&) { addButton_Action(); });
}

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
        showTitle(*document);
        showList(*document);
    }
    controlsHolder::Event_displayData(document);
}

void cGroupSingleFileOptions1::showName(kestrixDocument& document)
{
    QString name = QStringLiteral("appName");
    if (document.sourceApp) {
        const kx::FileItem file = document.sourceApp->file();
        if (!file.isNull())
            name = kxdSingleFileOptions::cleanFileName(Tarnkit::nameWithoutExtension(file));
    }
    mappName->setText(QStringLiteral(".") + name);
    const int width = naturalWidth(*mappName);
    mappName->setWidth(width);
    mappName->setLeft(int(Tarnkit::right(*midentifierGroup)) - width - 20);
    mreqIcon->setLeft(mappName->left() - mreqIcon->width() - 12);
}

void cGroupSingleFileOptions1::showTitle(kestrixDocument& document)
{
    kx::FileItem file;
    if (document.sourceApp && !document.sourceApp->isAppBundle())
        file = document.sourceApp->file();
    if (!file.isNull()) {
        msectionTitle->setText(titleCase(Tarnkit::UTIDescription(file)) + QStringLiteral(" ") + kOptions());
        msectionIcon->setNSImage(workspaceIconForFile(file));
    } else {
        msectionTitle->setText(kDefaultTitle());
        msectionIcon->setNSImage(executableTypeIcon());
    }
}

void cGroupSingleFileOptions1::showList(kestrixDocument& document)
{
    mrelativePathList->DeleteAllRows();
    mrelativePathList->tag = {};
    kx::ns::Object* stored = document.singleFileOptions()->additionalItemsToCodesign();
    const std::shared_ptr<Foundation::NSMutableArray> array =
        Foundation::NSMutableArray::fromVariant(Foundation::NSMutableDictionary::toRadoValue(stored));
    if (!array || !array->nativeArray())
        return;
    // The list works on the stored array itself, not a copy.
    const QList<kx::ns::Ref<kx::ns::Object>> elements = array->nativeArray()->objects();
    for (const kx::ns::Ref<kx::ns::Object>& element : elements)
        mrelativePathList->addObject(Foundation::NSMutableDictionary::toRadoValue(element.get()));
    mrelativePathList->tag = kx::Variant::fromObject(array);
}

// ---- the prefix ----

void cGroupSingleFileOptions1::Event_updateRequiredFields(bool animate)
{
    const bool valid = isValidPrefix(mbundleIdentifier->text());
    mreqIcon->visible(!valid);
    // 12 points before the shown marker, else 2 points before the name.
    const int right = valid ? mappName->left() - 2 : mreqIcon->left() - 12;
    setFieldWidth(mbundleIdentifier, right - mbundleIdentifier->left());
    controlsHolder::Event_updateRequiredFields(animate);
}

void cGroupSingleFileOptions1::Event_updateLayout()
{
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
    if (row < 0 || row >= mrelativePathList->rowCount())
        return {};
    return mrelativePathList->rowTag(row).toObject<kxdSFOFile>();
}

void cGroupSingleFileOptions1::markChanged()
{
    if (const std::shared_ptr<kestrixDocument> owner = document())
        owner->markAsDirty(0);
}

void cGroupSingleFileOptions1::relativePathList_Open()
{
    mrelativePathList->AcceptTextDrop();
    mrelativePathList->AcceptFileDrop(QStringLiteral("????"));
    mrelativePathList->setColumnTypeAt(0, kx::ui::ListBoxCellType::TextField);
}

void cGroupSingleFileOptions1::relativePathList_DropObject(kx::ui::DragItem& item, int)
{
    // Every dragged file or folder by its name alone, whatever its kind or
    // place; items without a file (text) add nothing.
    for (int index = 0; index < item.itemCount(); ++index) {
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
    auto entry = std::make_shared<kxdSFOFile>(dictionary->nativeDictionary());
    mrelativePathList->AddRow({entry->relativePath(), QStringLiteral(" ")});
    mrelativePathList->setRowTag(mrelativePathList->lastAddedRowIndex(), kx::Variant::fromObject(entry));
}

void cGroupSingleFileOptions1::addToCodesigning(const QString& relativePath, bool edit)
{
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
        owner->singleFileOptions()->setAdditionalItemsToCodesign(array->nativeArray());
        mrelativePathList->tag = kx::Variant::fromObject(array);
    }

    kxdSFOFile entry;
    entry.setRelativePath(relativePath);
    array->addObject(entry.nativeDictionary());
    mrelativePathList->addObject(Foundation::NSMutableDictionary::toRadoValue(entry.nativeDictionary()));
    if (edit && mrelativePathList->rowCount() > 0)
        mrelativePathList->EditCell(mrelativePathList->lastAddedRowIndex(), 0);
    owner->markAsDirty(0);
}

void cGroupSingleFileOptions1::relativePathList_CellAction(int row, int column)
{
    if (row >= 0 && row < mrelativePathList->rowCount() && cellTextChanged) {
        if (const std::shared_ptr<kxdSFOFile> entry = entryOfRow(row)) {
            if (column == 0)
                entry->setRelativePath(mrelativePathList->cell(row, 0));
            markChanged();
        }
    }
    cellTextChanged = false;
}

void cGroupSingleFileOptions1::relativePathList_confirmDelete()
{
    const QList<int> rows = mrelativePathList->selectedRowIDs();
    if (rows.isEmpty())
        return;
    const int row = rows.first();

    if (mpopover)
        mpopover->action = nullptr;
    // The row's remove cell, in the list's coordinates.
    const int removeColumn = mrelativePathList->removeColumnIndex();
    int left = 0;
    for (int column = 0; column < removeColumn; ++column)
        left += mrelativePathList->columnWidthAt(column);
    const int rowHeight = mrelativePathList->rowHeight();
    int top = (row - mrelativePathList->scrollPosition()) * rowHeight;
    if (mrelativePathList->hasHeading())
        top += mrelativePathList->headerHeight();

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
    mrelativePathList->setHighlightRowID(-1);
}

bool cGroupSingleFileOptions1::relativePathList_cancelRemove(int row)
{
    const std::shared_ptr<kxdSFOFile> entry = entryOfRow(row);
    Foundation::NSMutableArray* array = entries();
    if (entry && array && array->nativeArray()) {
        // The entry's own dictionary, never one that merely looks the same.
        const std::uint64_t index = array->nativeArray()->indexOfObjectIdenticalTo(entry->nativeDictionary());
        if (index != kx::ns::kNotFound)
            array->removeObjectAtIndex(index);
    }
    markChanged();
    return false;
}

// ---- buttons ----

void cGroupSingleFileOptions1::addButton_Open()
{
    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSAddTemplate")));
    if (!image)
        return;
    image->setTemplate(true);
    // Drawn at twice the point size so it stays sharp on a Retina screen.
    QImage rendered = image->rendered(2.0);
    rendered.setDevicePixelRatio(2.0);
    maddButton->setImage(QIcon(QPixmap::fromImage(rendered)));
}

void cGroupSingleFileOptions1::addButton_Action()
{
    addToCodesigning(kAddedPath, true);
}

void cGroupSingleFileOptions1::PushButton1_Action()
{
    Tarnkit::helpShowAnchor(QStringLiteral("wrappingConsoleApps"));
}
