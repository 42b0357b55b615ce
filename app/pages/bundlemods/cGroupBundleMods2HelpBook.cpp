// The tab switch and the Build Help tab: the manifest's fields (rows of the
// control table, cGroupBundleMods2Layout.cpp) and HTML folders, the build of
// the book into the document package, its preview and reveal, and the one
// help book of the application among the added files.
//
// Names from the manifest never leave the package: the book is built under
// its stored name only when that is one plain ".help" name, so a manifest
// from someone else's document ("../Elsewhere", "profiles") cannot make the
// build delete and replace another folder.
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "app/pages/helpbook/helpBookMaker.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"
#include "app/pages/items/bundleAdditionsRow3.h"
#include "app/pages/items/bundleModificationRow.h"
#include "app/pages/rows/helpFolderRow.h"

#include "app/controls/small/pathField.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/kit/ShellDocumentWindow.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"

#include "platform/core/DateTime.h"
#include "platform/core/MessageDialog.h"
#include "platform/system/Workspace.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Window.h"

#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QUrl>
#include <QWidget>

namespace {

// The words in quotes repeat the caption of the build button made in finishingRows, so a change of
// one needs the other. The text is shown while the manifest has no last build date.
const QString kNotBuiltYet = QStringLiteral("When ready click on \"Build Help\" to make the Help Book.");

// The document holds its manifest under a more general type, so the cast yields null both when no
// manifest is loaded and when it is of another kind. Callers that can meet either case test the
// result before using it.
std::shared_ptr<kxdAppleHelpManifest> manifestOf(kestrixDocument& document)
{
    return std::dynamic_pointer_cast<kxdAppleHelpManifest>(document.helpManifest);
}

// Dereferences the date without a test: both callers check for null first.
QString lastBuilt(const std::shared_ptr<kx::DateTime>& date)
{
    return QStringLiteral("Last built ") + Tarnkit::relativeDateAndTime(*date);
}

} // namespace

// ---- the tab switch ----

void cGroupBundleMods2::thePanel_Change()
{
    const int tab = mthePanel->value();
    // The modifications pull-down is made at top 0, while the one of Add Files is made at 28.
    // Taking over the other's top here puts both in the same place, so the switch of tabs seems to
    // change one control's menu.
    if (tab == ModifyFiles)
        mbundleModificationsAdd->setTop(maddToBundle->top());
    // The fields are filled afresh at each visit to the tab, so changes made to the manifest
    // meanwhile show up.
    if (tab == BuildHelp)
        fillHelpBookTab();
    // The two pull-downs lie on the page above the panel and belong to none of its tabs. The panel
    // therefore cannot hide them, and their visibility has to follow the tab here.
    maddToBundle->setVisible(tab == AddFiles);
    mbundleModificationsAdd->setVisible(tab == ModifyFiles);
    // The window keeps the tab (its builder listens).
    tabChanged.raise(*this, tab);
    updateUI();
}

void cGroupBundleMods2::fillHelpBookTab()
{
    // Without an editor window there is no document to ask for, and the tab keeps what it shows.
    const std::shared_ptr<kestrixDocument> document = scriptEditor() ? this->document() : nullptr;
    if (!document)
        return;
    // The manifest is loaded on first need. The load may still leave none behind, which is why the
    // cast result is tested again below.
    if (!document->helpManifest)
        document->helpmanifestLoad();
    const std::shared_ptr<kxdAppleHelpManifest> manifest = manifestOf(*document);
    if (!manifest)
        return;
    // The earlier state is kept and put back at the end rather than set to false, so a fill that
    // runs inside another update does not end that update's protection early.
    const bool wasUpdating = updating;
    updating = true;
    // Setting a text raises its change handler: the marker and width follow,
    // nothing is written while updating.
    mmanifestTitle->setText(manifest->Title());
    mmanifestTitlePagePath->setText(manifest->titlePagePath());
    mmanifestIdentifier->setText(manifest->identifier());
    // The names cross over: stringVersion is the version people read, such as 1.5.6, and version
    // is the build number, such as 385.
    mmanifestVersion->setText(manifest->stringVersion());
    mmanifestBuildNumber->setText(manifest->version());
    mmanifestIconPath->nativePath(manifest->iconPath());
    // The four markers are brought in line with the texts just set, whether or not a setter raised
    // its change handler.
    for (int marker = 0; marker < 4; ++marker)
        showRequired(marker);

    mmanifestFolders->deleteAllItems();
    // The count is signed and the manifest's index unsigned. The cast is sound because the loop
    // starts at 0 and a count of zero or less never enters it.
    for (std::int64_t index = 0; index < manifest->foldercount(); ++index) {
        auto* row = new helpFolderRow();
        row->item(manifest->folder(std::uint64_t(index)));
        mmanifestFolders->append(row, false);
    }
    mmanifestFoldersNotice->setVisible(mmanifestFolders->count == 0);

    const std::shared_ptr<kx::DateTime> built = manifest->lastBuildDate();
    mmanifestInformation->setText(built ? lastBuilt(built) : kNotBuiltYet);
    const QString bookName = manifest->bookFileName();
    bool shown = false;
    // An unusable stored name leaves the reveal button hidden. The test has to come before the
    // name is joined to the document's folder, since a name with a path in it could point at
    // something that exists elsewhere.
    if (!bookName.trimmed().isEmpty() && kxdBundleItem::isPlainFileName(bookName)) {
        const kx::FileItem book = document->file().child(bookName);
        shown = !book.isNull() && book.exists();
    }
    mmanifestBuiltBookShowInFinder->setVisible(shown);
    msearchIndex[1]->setValue(manifest->indexMakeTWHelpViewer());
    updating = wasUpdating;
}

// ---- the fields ----

void cGroupBundleMods2::manifestIconPath_selectPath()
{
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = {QStringLiteral("public.image")};
    kx::ui::Window* window = mmanifestIconPath->trueWindow();
    // The panel answers later, when the page may be gone. The weak guard is captured next to the
    // bare page pointer so that the answer can find out.
    const std::weak_ptr<kx::ui::Control> page = guard();
    kx::ui::Interaction::current()->beginOpenPanel(
        panel, window ? window->widget() : nullptr, [this, page](const kx::ui::PanelResult& chosen) {
            // The guard is tested first, before a member is touched, and the empty list is ruled
            // out before its first path is read. A cancelled panel leaves the icon path as it was.
            if (page.expired() || chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
                return;
            // Raises pathChanged, which writes the manifest's icon path.
            mmanifestIconPath->nativePath(chosen.paths.first());
        });
}

// ---- the folders ----

void cGroupBundleMods2::manifestFolders_Open()
{
    mmanifestFolders->acceptFileDrop(QStringLiteral("????"));
}

// False is the accepting answer: it is given on the path that shows the link cursor. True turns
// the drag away. The drop tests each item again, so a folder dragged together with a text file is
// taken and the file is skipped.
bool cGroupBundleMods2::manifestFolders_dragEnter(kx::ui::DragItem& drag, int action)
{
    Q_UNUSED(action)
    // Only the first item decides for the whole drag.
    const kx::FileItem first = drag.itemCount() > 0 ? kx::ui::DragItem::fileOf(drag.itemData(0)) : kx::FileItem();
    // An empty drag yields a null item above and is refused here like a plain file.
    if (first.isNull() || !first.isFolder())
        return true;
    TWDropRing::setCursorToDragLink();
    return false;
}

void cGroupBundleMods2::manifestFolders_dropObject(kx::ui::DragItem& drag, int action)
{
    Q_UNUSED(action)
    const std::shared_ptr<kestrixDocument> document = this->document();
    // A drop may come before the manifest was loaded, so the same loading on first need is done
    // here as in the tab's fill.
    if (!document->helpManifest)
        document->helpmanifestLoad();
    const std::shared_ptr<kxdAppleHelpManifest> manifest = manifestOf(*document);
    for (int index = 0; index < drag.itemCount(); ++index) {
        const kx::FileItem folder = kx::ui::DragItem::fileOf(drag.itemData(index));
        if (folder.isNull() || !folder.isFolder())
            continue;
        // A help book is itself a folder, so it has to be sorted out before the listing below, or
        // it would become a source of the book to be built. The tab changes when the book was
        // really added; after a cancelled question the user stays on Build Help.
        if (isHelpBook(folder)) {
            if (addHelpBookToBundle(folder))
                mthePanel->setValue(AddFiles);
            continue;
        }
        bool listed = false;
        // This inner index walks the rows and hides the outer one, which counts the dropped items.
        // Since each accepted folder gets its row at once, a folder that comes twice in one drag
        // is caught as well.
        for (std::int64_t index = 0; index < mmanifestFolders->count && !listed; ++index) {
            auto* row = dynamic_cast<helpFolderRow*>(mmanifestFolders->item(index));
            listed = row && row->item() && Tarnkit::sameText(row->item()->path(), folder.nativePath());
        }
        // Without a manifest a plain folder has nowhere to be stored and is passed over, while
        // help books in the same drag are still handled above.
        if (listed || !manifest)
            continue;
        auto entry = std::make_shared<kxdAppleHelpManifestFolder>();
        entry->setPath(folder.nativePath());
        auto* row = new helpFolderRow();
        // The row and the manifest are handed the same entry. The row gets it before it joins the
        // list, because the list's itemAdded handler has the row update its combo box.
        row->item(entry);
        mmanifestFolders->append(row, false);
        manifest->addFolder(entry);
        markManifestAsDirty();
        mmanifestFoldersNotice->setVisible(false);
    }
}

void cGroupBundleMods2::manifestFolders_itemAdded(TWStackViewItem& row)
{
    if (auto* folder = dynamic_cast<helpFolderRow*>(&row))
        folder->updateComboBox();
}

void cGroupBundleMods2::manifestFolders_itemRemoved(TWStackViewItem& row)
{
    // The test is for 1 and not 0, which relies on the list still counting the leaving row when it
    // raises this event.
    Q_UNUSED(row)
    if (mmanifestFolders->count == 1)
        mmanifestFoldersNotice->setVisible(true);
}

// ---- the build ----

QString cGroupBundleMods2::bookFileNameFor(const QString& storedName, const QString& title)
{
    // A stored name has to pass all three tests: not blank, plain, and ending in "help".
    // "Guide.help" is kept as it is; "Guide" and "../Guide.help" both fall through to a name made
    // from the title.
    if (!storedName.trimmed().isEmpty() && kxdBundleItem::isPlainFileName(storedName) &&
        Tarnkit::sameText(Tarnkit::nameExtension(storedName), QStringLiteral("help")))
        return storedName;
    helpBookMaker maker;
    const QString safe = maker.makeSafeName(title);
    // A title that leaves nothing usable still gives a name, "helpBook.help"; a safe name "Guide"
    // gives "Guide.help".
    return (safe.isEmpty() ? QStringLiteral("helpBook") : safe) + QStringLiteral(".help");
}

void cGroupBundleMods2::showBuildFailure(const QString& reason)
{
    kx::MessageDialog dialog;
    dialog.message = QStringLiteral("Unable to build a help book at this time because of the error below.");
    dialog.explanation = reason + QLatin1Char('\n') + QStringLiteral("Please correct this error and try again.");
    kx::ui::Window* window = mmanifestBuildHelpBook->trueWindow();
    kx::ui::Interaction::current()->showMessageDialog(dialog, window ? window->widget() : nullptr);
}

void cGroupBundleMods2::manifestBuildHelpBook_Action()
{
    const std::shared_ptr<kestrixDocument> document = this->document();
    helpBookMaker maker;
    // The manifest may be null at this point. The dereferences after validate rely on it having
    // refused that case.
    maker.manifest = manifestOf(*document);
    if (!maker.validate()) {
        showBuildFailure(maker.errorMessage);
        return;
    }
    const QString name = bookFileNameFor(maker.manifest->bookFileName(), maker.manifest->Title());
    maker.destination = document->file().child(name);
    // With the Option key down nothing is built: the book made earlier under the same name is
    // opened instead. The manifest must still pass validation first.
    if (kx::ui::InputState::optionKey()) {
        previewBuiltBook(maker.destination);
        return;
    }
    if (!maker.make()) {
        showBuildFailure(maker.errorMessage);
        return;
    }
    if (!maker.errorMessage.isEmpty()) {
        // The book is built but its manifest was not saved: the raised build
        // number and date reach the file with the document's next save.
        markManifestAsDirty();
        Tarnkit::log(QStringLiteral("cGroupBundleMods2.manifestBuildHelpBook.Action: the help book manifest was not "
                                    "saved: ") +
                     maker.errorMessage);
    }
    if (ShellDocumentWindow* window = scriptEditor())
        window->logAppend(QStringLiteral("cGroupBundleMods2.manifestBuildHelpBook.Action") + QLatin1Char('\n') +
                          maker.anchors);

    const bool wasUpdating = updating;
    // Setting the build number raises the field's change handler, which would write the number
    // back and mark the manifest as changed. The manifest already holds the new number, so the
    // field just follows it.
    updating = true;
    mmanifestBuildNumber->setText(maker.manifest->version());
    if (const std::shared_ptr<kx::DateTime> built = maker.manifest->lastBuildDate())
        mmanifestInformation->setText(lastBuilt(built));
    mmanifestBuiltBookShowInFinder->setVisible(true);
    updating = wasUpdating;
    // The result is not needed. On a rebuild the book is already listed under its name, and the
    // call returns without a question.
    addHelpBookToBundle(maker.destination);
}

void cGroupBundleMods2::previewBuiltBook(const kx::FileItem& book)
{
    // Before the first build there is nothing to preview, and the click ends quietly.
    if (book.isNull() || !book.exists())
        return;
    const QDir resources(book.child(QStringLiteral("Contents")).child(QStringLiteral("Resources")).nativePath());
    QMenu menu;
    const QStringList names = resources.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : names) {
        // One menu entry is made for each language folder. It shows the bare name, such as
        // "en.lproj", and carries the full path as its data for use after the choice.
        if (Tarnkit::sameText(Tarnkit::nameExtension(name), QStringLiteral("lproj")))
            menu.addAction(name)->setData(resources.filePath(name));
    }
    if (menu.actions().isEmpty())
        return;
    kx::ui::Window* window = mmanifestBuildHelpBook->trueWindow();
    QWidget* view = window ? window->widget() : nullptr;
    // The pointer's screen position is turned into the window's coordinates, as the menu is placed
    // relative to that view.
    const QPoint at = view ? view->mapFromGlobal(QCursor::pos()) : QPoint();
    QAction* picked = kx::ui::Interaction::current()->popUpMenu(&menu, view, at);
    if (!picked)
        return;
    const std::shared_ptr<kestrixDocument> document = this->document();
    const std::shared_ptr<kxdAppleHelpManifest> manifest = manifestOf(*document);
    const QString page = QDir(picked->data().toString()).filePath(manifest ? manifest->titlePagePath() : QString());
    QString url = QUrl::fromLocalFile(page).toString();
    const qsizetype at0 = Tarnkit::indexOfText(url, QStringLiteral("file"));
    if (at0 >= 0)
        url.replace(at0, 4, QStringLiteral("help"));
    if (const auto opened = kx::system::workspace::open(url); !opened)
        Tarnkit::log(QStringLiteral("cGroupBundleMods2.manifestBuildHelpBook.Action: ") + opened.error());
}

void cGroupBundleMods2::manifestBuiltBookShowInFinder_Action()
{
    const std::shared_ptr<kestrixDocument> document = this->document();
    const std::shared_ptr<kxdAppleHelpManifest> manifest = manifestOf(*document);
    // The name comes from the same function as in the build, so that the button reveals the folder
    // the build wrote.
    const QString name = bookFileNameFor(manifest ? manifest->bookFileName() : QString(),
                                         manifest ? manifest->Title() : QString());
    Tarnkit::showInFinder(document->file().child(name));
}

void cGroupBundleMods2::manifestBuiltBookShowInFinder_Open()
{
    mmanifestBuiltBookShowInFinder->setBordered(false);
    setButtonPicture(*mmanifestBuiltBookShowInFinder, QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
}

void cGroupBundleMods2::searchIndex_Action(int index)
{
    if (index != 1)
        return;
    // The write itself belongs to the control table: it is looked up under the handler name given
    // to box 1 in finishingRows. The two strings must stay equal, or the lookup finds nothing to
    // run.
    if (const auto write = handler(QStringLiteral("searchIndex_Action(1)")))
        write();
}

// ---- the application's help book ----

void cGroupBundleMods2::markManifestAsDirty()
{
    const std::shared_ptr<kestrixDocument> document = this->document();
    // Two marks are needed: one on the manifest, one on the document that contains it. The
    // document is marked even when there is no manifest.
    if (auto manifest = manifestOf(*document))
        manifest->setChanged(true);
    document->markAsDirty(0);
}

// Returns true when the book was added, with its row, and false when nothing was added: no
// contents, a null book, the same book already listed, or a question not answered with "Replace".
// The drop uses this to decide on the change of tab.
bool cGroupBundleMods2::addHelpBookToBundle(const kx::FileItem& book)
{
    const std::shared_ptr<kestrixDocument> document = this->document();
    const std::shared_ptr<kxdBundleContents> contents = document->bundleContents();
    if (!contents || book.isNull())
        return false;
    std::shared_ptr<kxdBundleItem> existing;
    // The search stops at the first item whose path ends in "help", which is taken as the
    // application's current book.
    for (std::uint64_t index = 0; index < contents->count() && !existing; ++index) {
        std::shared_ptr<kxdBundleItem> item = contents->item(index);
        if (item && Tarnkit::sameText(Tarnkit::nameExtension(item->path()), QStringLiteral("help")))
            existing = item;
    }
    if (existing) {
        // A book inside the document package is stored by its bare name, so building it again ends
        // here.
        if (Tarnkit::sameText(existing->path(), book.name()))
            return false;
        const QString old = existing->displayName();
        const QString fresh = book.name();
        kx::MessageDialog dialog;
        dialog.message = QStringLiteral("Are you sure you want to replace the current help book \"") + old +
                         QStringLiteral("\" with \"") + fresh + QStringLiteral("\"?");
        dialog.explanation =
            QStringLiteral("There can be only one Apple Help Book in this application, it currently has the Help Book \"") +
            old + QStringLiteral("\" associated with it. Click \"Replace\" to replace it with \"") + fresh +
            QStringLiteral("\" or click \"Cancel\" to abort. Click \"Show Book\" to see the existing Help Book, without "
                           "replacing it.");
        dialog.actionButton = {QStringLiteral("Replace"), true};
        dialog.cancelButton.visible = true;
        dialog.alternateButton = {QStringLiteral("Show Book"), true};
        kx::ui::Window* window = trueWindow();
        const kx::MessageDialog::Button answer =
            kx::ui::Interaction::current()->showMessageDialog(dialog, window ? window->widget() : nullptr);
        if (answer == kx::MessageDialog::Button::Alternate) {
            Tarnkit::showInFinder(existing->file());
            return false;
        }
        if (answer != kx::MessageDialog::Button::Action)
            return false;
        // The path is copied before the item leaves the contents, as the log and the search for
        // its row still need it.
        const QString removed = existing->path();
        contents->remove(*existing);
        Tarnkit::log(QStringLiteral("cGroupBundleMods2.addHelpBookToBundle: removed ") + removed);
        // The matching row goes too, so the list agrees with the contents. The loop ends right
        // after the removal and does not go on with an index into the changed list.
        for (std::int64_t index = mbundleAdditions->count - 1; index >= 0; --index) {
            auto* row = dynamic_cast<bundleAdditionsRow3*>(mbundleAdditions->item(index));
            if (row && row->item() && Tarnkit::sameText(row->item()->path(), removed)) {
                mbundleAdditions->remove(row, false);
                break;
            }
        }
    }
    auto item = std::make_shared<kxdBundleItem>(nullptr, contents);
    item->setDestination(kxdBundleItem::Resources);
    // A book lying directly in the document package is stored as a name, such as "Guide.help",
    // with the option that marks it as inside, so the entry does not depend on where the document
    // lies. Another book needs its full path.
    if (isDirectlyInside(book, document->file())) {
        item->setPath(book.name());
        item->setOptions(kxdBundleItem::kInsidePackage | kxdBundleItem::kHardLinkWhenDebugging);
    } else {
        item->setPath(book.nativePath());
        item->setOptions(kxdBundleItem::kHardLinkWhenDebugging);
    }
    contents->append(item);
    document->markAsDirty(0);
    // The row is added last, when the contents already hold the item it shows.
    appendAdditionRow(item);
    return true;
}
