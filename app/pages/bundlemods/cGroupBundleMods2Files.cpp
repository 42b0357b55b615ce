// The Add Files and Modify Files tabs: files dropped on or chosen for the
// added-files list become kxdBundleItem elements of the document's bundle
// contents (a help book goes to addHelpBookToBundle); items chosen or typed
// for the modification list become entries of bundleModifications. Every add
// is written into the document at once and marks it; the rows only show.
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "app/pages/items/bundleAdditionsRow3.h"
#include "app/pages/items/bundleModificationRow.h"

#include "app/controls/chrome/TWAskDialog.h"
#include "app/controls/small/NSOpenPanel.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/progress/jobs/kxdProgressItem.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/windows/Window.h"

#include <QDir>

namespace {

const QString kSymbolWindowMissing =
    QStringLiteral("cGroupBundleMods2.addToBundle_Change: no symbol image window to add an SF Symbol as image");

// The registry's help book type has a name and an extension but no
// identifier of its own; the system's type of its extension stands in.
QString helpBookIdentifier()
{
    const FileTypes1::FileType* type = FileTypes1::helpBook();
    if (type && !type->UTI.isEmpty())
        return type->UTI;
    return Tarnkit::UTIForExtension(QStringLiteral("help"));
}

// Brings both sides of a comparison to one spelling: "/Work/Demo/" and "/Work//Demo" both become
// "/Work/Demo". It works on the text alone, so symbolic links are not resolved.
QString cleanPath(const QString& path)
{
    return QDir::cleanPath(path);
}

} // namespace

bool cGroupBundleMods2::isDirectlyInside(const kx::FileItem& item, const kx::FileItem& package)
{
    if (item.isNull() || package.isNull())
        return false;
    // Only the immediate parent counts: with the package /Work/Demo, /Work/Demo/logo.png is
    // directly inside, /Work/Demo/art/logo.png is not.
    const kx::FileItem parent = item.parent();
    return !parent.isNull() && Tarnkit::sameText(cleanPath(parent.nativePath()), cleanPath(package.nativePath()));
}

bool cGroupBundleMods2::isHelpBook(const kx::FileItem& item)
{
    return !item.isNull() && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {helpBookIdentifier()});
}

// ---- Add Files ----

void cGroupBundleMods2::bundleAdditions_Open()
{
    mbundleAdditions->acceptFileDrop(QStringLiteral("????"));
}

// Looks at neither the drag nor the action; what the dragged items are is sorted out on the drop,
// item by item.
bool cGroupBundleMods2::bundleAdditions_dragEnter(kx::ui::DragItem& drag, int action)
{
    Q_UNUSED(drag)
    Q_UNUSED(action)
    TWDropRing::setCursorToDragLink();
    return false;
}

void cGroupBundleMods2::bundleAdditions_dropObject(kx::ui::DragItem& drag, int action)
{
    Q_UNUSED(action)
    const BatchScope batch(*this);
    for (int index = 0; index < drag.itemCount(); ++index) {
        // A dragged item that stands for no file is passed over, and the rest of the drop goes on.
        const kx::FileItem file = kx::ui::DragItem::fileOf(drag.itemData(index));
        if (file.isNull())
            continue;
        if (isHelpBook(file)) {
            // The book may take a row out: the rows are read anew after it.
            endBatch();
            addHelpBookToBundle(file);
            // Opens a new batch from the rows as the book left them, so the files after it are
            // checked against the current list. BatchScope ends whichever batch is open last;
            // ending one twice does no harm, since resetting an empty pointer does nothing.
            beginBatch();
        } else {
            addFileIntoBundle(file);
        }
    }
}

// Takes a snapshot of the listed paths, so that adding many files costs one walk over the rows and
// then one lookup per file: 100 files dropped on 200 rows need 200 reads and 100 lookups instead
// of 20,000 or more comparisons. The snapshot does not follow the rows by itself: code that adds a
// row during a batch must insert its path, and code that may remove one must end the batch and
// begin another.
void cGroupBundleMods2::beginBatch()
{
    mlistedPaths = std::make_unique<QSet<QString>>();
    for (std::int64_t index = 0; index < mbundleAdditions->count; ++index) {
        // A row of another class, or one that has no item yet, lists no path and is left out.
        auto* row = dynamic_cast<bundleAdditionsRow3*>(mbundleAdditions->item(index));
        if (row && row->item())
            mlistedPaths->insert(Tarnkit::foldCase(row->item()->path()));
    }
}

void cGroupBundleMods2::bundleAdditions_itemCollapsedChanged(TWStackViewItem& row)
{
    // The collapsed state of a row counts as a change to the document, so folding one marks it
    // too.
    Q_UNUSED(row)
    document()->markAsDirty(0);
}

void cGroupBundleMods2::bundleAdditions_itemRemoved(TWStackViewItem& row)
{
    // The test is against 1, not 0: it relies on the stack view still counting the row that is
    // going. appendAdditionRow hides the notice again.
    Q_UNUSED(row)
    if (mbundleAdditions->count == 1)
        mbundleAdditionsNotice->setVisible(true);
}

void cGroupBundleMods2::addToBundle_Open()
{
    maddToBundle->setPullsDown(true);
    if (kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"))) {
        kx::ns::sendMessage(image, "setTemplate:", {true});
        // Row 0 is the face of a pull-down menu and not a choice, so the icon goes there and the
        // choices start at row 1.
        Tarnkit::rowNSImage(*maddToBundle, 0, kx::ns::handleOf(image));
    }
    // addToBundle_Change knows its choices by position and expects this row at index 2; a row put
    // in before it would shift the numbers there.
    maddToBundle->AddRow(QStringLiteral("Add SF Symbol as image..."));
}

void cGroupBundleMods2::addToBundle_Change()
{
    const int chosen = maddToBundle->selectedRowIndex();
    kx::ui::Window* window = trueWindow();
    if (chosen == 1) {
        auto panel = std::make_shared<NSOpenPanel>();
        panel->setCanChooseFiles(true);
        panel->setCanChooseDirectories(true);
        panel->setAllowsMultipleSelection(true);
        panel->setPromptText(QStringLiteral("Select files or folders to import into this application"));
        if (!window)
            return;
        // The panel answers later, when the page may be gone. The callback therefore holds only a
        // weak guard and tests it before it touches the page through this.
        const std::weak_ptr<kx::ui::Control> page = guard();
        panel->showWithin(*window, [this, page](const QList<kx::FileItem>& files, const std::shared_ptr<NSOpenPanel>& from) {
            if (!page.expired())
                selectedFilesToImport(files, from);
        });
    } else if (chosen == 2) {
        const auto& sheet = WindowRegistry::instance().symbolImage.sheetFor;
        if (!sheet || !window) {
            Tarnkit::log(kSymbolWindowMissing);
            return;
        }
        const std::weak_ptr<kx::ui::Control> page = guard();
        // The sheet gets two callbacks: one that looks up the document when asked, and gives null
        // once the page is gone, and one that takes the saved image through the same path as a
        // dropped file.
        sheet(*window, [this, page]() { return page.expired() ? nullptr : document(); }, [this, page](const kx::FileItem& saved) {
            if (!page.expired())
                addFileIntoBundle(saved);
        });
    }
}

// Adds one file to the document's bundle contents and shows it as a row. Nothing happens for a
// null file, without a document or its contents, or when a row already shows the same path, so
// adding a file twice leaves one item.
void cGroupBundleMods2::addFileIntoBundle(const kx::FileItem& file)
{
    const std::shared_ptr<kestrixDocument> document = this->document();
    const std::shared_ptr<kxdBundleContents> contents = document ? document->bundleContents() : nullptr;
    if (file.isNull() || !contents)
        return;
    // A file lying directly in the document's package is stored by name alone: for the package
    // /Work/Demo, /Work/Demo/logo.png becomes "logo.png" with kInsidePackage set. A file
    // elsewhere, even deeper in the package, keeps its full path.
    const bool inside = isDirectlyInside(file, document->file());
    // The path the new item would store: a row showing it already lists the file.
    const QString stored = inside ? file.name() : file.nativePath();
    // Inside a batch the snapshot answers; its paths are folded, so the new one must be folded the
    // same way to be found. Outside a batch the rows themselves are walked.
    if (mlistedPaths) {
        if (mlistedPaths->contains(Tarnkit::foldCase(stored)))
            return;
    } else {
        for (std::int64_t index = 0; index < mbundleAdditions->count; ++index) {
            auto* row = dynamic_cast<bundleAdditionsRow3*>(mbundleAdditions->item(index));
            if (row && row->item() && Tarnkit::sameText(row->item()->path(), stored))
                return;
        }
    }
    auto item = std::make_shared<kxdBundleItem>(nullptr, contents);
    item->setDestination(kxdBundleItem::Resources);
    item->setPath(stored);
    if (inside)
        item->setOptions(kxdBundleItem::kInsidePackage);
    // The item has its destination, path and option before it joins the contents, and the row
    // comes last, made from an item the document already holds.
    contents->append(item);
    document->markAsDirty(0);
    appendAdditionRow(item);
    // Keeps the snapshot in step with the list, so the same file met again later in this batch is
    // recognised.
    if (mlistedPaths)
        mlistedPaths->insert(Tarnkit::foldCase(stored));
    mbundleAdditions->updateLayout(QStringLiteral("cGroupBundleMods2.addFileIntoBundle"), false, true);
}

void cGroupBundleMods2::appendAdditionRow(const std::shared_ptr<kxdBundleItem>& item)
{
    // The new row is handed to the stack view and no pointer to it is kept here.
    auto* row = new bundleAdditionsRow3();
    row->identifier = item->path();
    mbundleAdditions->append(row, false);
    row->item(item);
    mbundleAdditionsNotice->setVisible(false);
}

void cGroupBundleMods2::selectedFilesToImport(const QList<kx::FileItem>& files, const std::shared_ptr<NSOpenPanel>& panel)
{
    Q_UNUSED(panel)
    {
        // The inner braces end the batch before the document is marked and the list laid out.
        const BatchScope batch(*this);
        for (const kx::FileItem& file : files) {
            if (isHelpBook(file)) {
                endBatch();
                addHelpBookToBundle(file);
                beginBatch();
            } else {
                addFileIntoBundle(file);
            }
        }
    }
    document()->markAsDirty(0);
    mbundleAdditions->updateLayout(QStringLiteral("cGroupBundleMods2.selectedFilesToImport"), false, true);
}

// ---- Modify Files ----

void cGroupBundleMods2::bundleModificationsList_itemRemoved(TWStackViewItem& row)
{
    Q_UNUSED(row)
    if (mbundleModificationsList->count == 1)
        mbundleModificationsListNotice->setVisible(true);
}

void cGroupBundleMods2::bundleModificationsAdd_Open()
{
    mbundleModificationsAdd->setPullsDown(true);
    if (kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"))) {
        kx::ns::sendMessage(image, "setTemplate:", {true});
        Tarnkit::rowNSImage(*mbundleModificationsAdd, 0, kx::ns::handleOf(image));
    }
    // This menu's choices are told apart by tag, not by position, because
    // bundleModificationsAdd_MouseDown takes out and rebuilds the rows from 2 on. Row 1 stays, so
    // it is tagged just once, here.
    mbundleModificationsAdd->setRowTagAt(1, kx::Variant(QStringLiteral("man")));
}

bool cGroupBundleMods2::bundleModificationsAdd_MouseDown(int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    TWPopupMenu& menu = *mbundleModificationsAdd;
    // Rows 0 and 1, the face and the manual entry, stay. Going from the end keeps the indexes
    // still to visit valid: with six rows, 5, 4, 3 and 2 are removed in turn.
    for (int row = menu.RowCount() - 1; row >= 2; --row)
        menu.RemoveRowAt(row);
    const std::shared_ptr<kestrixDocument> document = this->document();
    if (document && document->sourceApp) {
        const kx::FileItem file = document->sourceApp->file();
        // Tested at each press, since the application may have been chosen, moved or deleted after
        // the menu was last shown.
        if (!file.isNull() && file.exists()) {
            menu.AddSeparator();
            menu.AddRow(QStringLiteral("Select from Source Application..."), kx::Variant(QStringLiteral("sfsa")));
        }
    }
    if (const std::shared_ptr<kxdProgressItem> wrapped = wrappedApplication()) {
        if (!wrapped->file.isNull() && wrapped->file.exists()) {
            menu.AddSeparator();
            menu.AddRow(QStringLiteral("Select from Wrapped Application..."), kx::Variant(QStringLiteral("sfWa")));
        }
    }
    return false;
}

void cGroupBundleMods2::bundleModificationsAdd_Change()
{
    const int chosen = mbundleModificationsAdd->selectedRowIndex();
    // With nothing selected the index is negative and the tag stays empty, which matches neither
    // branch.
    const QString tag = chosen >= 0 ? mbundleModificationsAdd->RowTagAt(chosen).toString() : QString();
    if (tag == QLatin1String("man"))
        manualModification();
    else if (tag == QLatin1String("sfsa") || tag == QLatin1String("sfWa"))
        openModifyPanel(tag);
}

void cGroupBundleMods2::manualModification()
{
    kx::ui::Window* window = mbundleModificationsAdd->trueWindow();
    if (!window)
        return;
    auto dialog = std::make_shared<TWAskDialog>();
    dialog->actionButton()->setCaption(QStringLiteral("Add"));
    dialog->cancelButton()->setVisible(true);
    dialog->placeholder(QStringLiteral("Path inside of the bundle i.e. /Contents/Info.plist"));
    dialog->prompt()->setText(QStringLiteral("Manually enter the path to the item within the bundle for modification"));
    kx::ui::PushButton* pressed = dialog->ShowModalWithin(*window);
    // Closing the dialog in some other way than with Add leaves the document as it was.
    if (pressed != dialog->actionButton())
        return;
    const QString typed = dialog->value;
    // Trimming serves this test alone: a text of nothing but spaces is refused.
    if (typed.trimmed().isEmpty())
        return;
    const std::shared_ptr<kestrixDocument> document = this->document();
    if (!document || !document->bundleModifications)
        return;
    auto* row = new bundleModificationRow();
    row->UI = this;
    std::shared_ptr<Foundation::NSMutableDictionary> entry = Foundation::NSMutableDictionary::createWithCapacity(2);
    // Stored exactly as typed, leading spaces and all.
    entry->value(DocumentSettingsKeys::BundleModifications::kPath.key, kx::ns::String::make(typed).get());
    // The row is given the very dictionary whose handle goes into the document's list on the next
    // line, not a second one with the same path.
    row->dataDictionary(entry);
    document->bundleModifications->addObject(entry->Handle());
    document->markAsDirty(0);
    mbundleModificationsList->append(row, false);
    mbundleModificationsListNotice->setVisible(false);
}

// Finds the application the tag names, the wrapped one for "sfWa" and otherwise the document's
// source application, and opens a file panel on it. Without such an application, or without a
// window to attach to, no panel appears.
void cGroupBundleMods2::openModifyPanel(const QString& tag)
{
    kx::FileItem root;
    if (tag == QLatin1String("sfWa")) {
        if (const std::shared_ptr<kxdProgressItem> wrapped = wrappedApplication())
            root = wrapped->file;
    } else if (const std::shared_ptr<kestrixDocument> document = this->document(); document && document->sourceApp) {
        root = document->sourceApp->file();
    }
    kx::ui::Window* window = trueWindow();
    if (root.isNull() || !window)
        return;
    auto panel = std::make_shared<NSOpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(true);
    panel->setPromptText((tag == QLatin1String("sfWa") ? QStringLiteral("Select a file or folder from the wrapped app ")
                                                      : QStringLiteral("Select a file or folder from the source application ")) +
                         QLatin1Char('"') + root.name() + QStringLiteral("\" to modify"));
    // The panel carries its application along, because selectedFilesToModify must cut the chosen
    // paths against the one the panel was opened for, even if the document's source application
    // changes in the meantime.
    panel->tag = kx::Variant(root);
    panel->setInitialDirectory(root);
    const std::weak_ptr<kx::ui::Control> page = guard();
    panel->showWithin(*window, [this, page](const QList<kx::FileItem>& files, const std::shared_ptr<NSOpenPanel>& from) {
        if (!page.expired())
            selectedFilesToModify(files, from);
    });
}

void cGroupBundleMods2::selectedFilesToModify(const QList<kx::FileItem>& files, const std::shared_ptr<NSOpenPanel>& panel)
{
    const kx::FileItem root = panel ? panel->tag.toFileItem() : kx::FileItem();
    // Without the application there is nothing to make the paths relative to, so this stops before
    // an entry is written.
    if (root.isNull())
        throw kx::NilObjectException(QStringLiteral("cGroupBundleMods2.selectedFilesToModify: the panel names no application"));
    // Root and chosen paths are cleaned alike, so the root's length marks where the inner path
    // starts. For the root /Apps/Foo.app, 13 characters long, /Apps/Foo.app/Contents/Info.plist is
    // stored as "/Contents/Info.plist", the form the manual dialog asks for. The slash added in
    // the prefix test keeps out a neighbour such as /Apps/Foo.app2/readme.
    const QString rootPath = cleanPath(root.nativePath());
    const qsizetype length = rootPath.size();
    const std::shared_ptr<kestrixDocument> document = this->document();
    QStringList outside;
    for (const kx::FileItem& file : files) {
        const QString path = cleanPath(file.nativePath());
        // Cut by length only for what lies in the application: its own folder
        // gives the empty path; anything elsewhere is refused below.
        const bool inApplication = Tarnkit::sameText(path, rootPath) ||
                                   Tarnkit::startsWithText(path, rootPath + QLatin1Char('/'));
        if (!inApplication) {
            // A path from elsewhere is set aside and the loop goes on, so one stray choice does
            // not hold up the others.
            outside << path;
            continue;
        }
        auto* row = new bundleModificationRow();
        row->UI = this;
        std::shared_ptr<Foundation::NSMutableDictionary> entry = Foundation::NSMutableDictionary::createWithCapacity(2);
        entry->value(DocumentSettingsKeys::BundleModifications::kPath.key, kx::ns::String::make(path.mid(length)).get());
        row->dataDictionary(entry);
        document->bundleModifications->addObject(entry->Handle());
        mbundleModificationsList->append(row, false);
        mbundleModificationsListNotice->setVisible(false);
    }
    document->markAsDirty(0);
    // The refused paths are reported together in one message after the loop, when the accepted
    // ones are already in the document and the list.
    if (!outside.isEmpty()) {
        QStringList lines;
        for (const QString& path : outside)
            lines << QStringLiteral("• ") + path;
        Tarnkit::msgBoxError(QStringLiteral("Some items are not inside the application and were not added."),
                             lines.join(QLatin1Char('\n')), QStringLiteral("cGroupBundleMods2.selectedFilesToModify"));
    }
}
