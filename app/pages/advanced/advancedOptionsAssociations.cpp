// The Associations tab: the entries of the data folder's "Aliases" folder
// that lead to this document, one row each (the row tag is the alias file
// itself). Drops of applications write aliases at once; confirmed removals
// delete them at once; neither waits for Save.
//
// An identifier read from a dropped application names an entry only when it
// is one path component; any other is refused with a line of the drop's
// message and nothing is deleted or written.
#include "app/pages/advanced/advancedOptions.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "app/core/kit/AnimationPreferences.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/DocumentIndexAlias.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/GuardedReference.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Both made canonical, letter case as the file system keeps it.
bool samePlace(const QString& left, const QString& right)
{
    if (left.isEmpty() || right.isEmpty())
        return false;
    const QString a = QFileInfo(left).canonicalFilePath();
    const QString b = QFileInfo(right).canonicalFilePath();
    return !a.isEmpty() && a == b;
}

} // namespace

kx::FileItem advancedOptions::aliasesFolder() const
{
    const auto& folder = DocumentShellServices::instance().dataAliasesFolder;
    return folder ? folder() : kx::FileItem();
}

void advancedOptions::associationsList_Open()
{
    if (const FileTypes1::FileType* apps = FileTypes1::appBundles())
        massociationsList->AcceptFileDrop(apps->Name);
}

void advancedOptions::fillAssociations()
{
    if (!mdocument)
        return;
    const QString package = mdocument->file().nativePath();
    const kx::FileItem folder = aliasesFolder();
    if (folder.isNull() || !folder.isFolder())
        return;
    // The entries themselves, unresolved, in the folder's own (name) order,
    // listed once: asking for each entry by its index lists the folder anew.
    QList<kx::FileItem> entries;
    const QStringList names = QDir(folder.nativePath())
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    for (const QString& name : names)
        entries << folder.child(name);
    const auto held = DataFolderPlaces::hold(folder, false);
    for (const kx::FileItem& entry : entries) {
        // Only an alias this user's runs sealed leads anywhere.
        QString notFollowed;
        const kx::FileItem target = held ? DocumentIndexAlias::followIn(*held, entry.name(), notFollowed) : kx::FileItem();
        if (target.isNull() || !samePlace(target.nativePath(), package))
            continue;
        massociationsList->AddRow(QStringList{entry.name(), QStringLiteral(" ")});
        massociationsList->setRowTag(massociationsList->lastAddedRowIndex(), kx::Variant(entry));
    }
}

void advancedOptions::associationsList_DropObject(kx::ui::DragItem& drag, int)
{
    QStringList errors;
    QStringList identifiers;
    do {
        const kx::FileItem dropped = drag.FolderItem();
        if (dropped.isNull())
            continue;
        QString reason;
        const std::shared_ptr<TWSourceApplication> application = TWSourceApplication::createWithFile(dropped, reason);
        const QString identifier = application ? application->identifier() : QString();
        if (identifier.isEmpty()) {
            errors << QStringLiteral("Unable to access \"") + dropped.displayName() + QStringLiteral("\" with error \"")
                          + reason + QStringLiteral("\".");
            continue;
        }
        identifiers << identifier;
    } while (drag.NextItem());

    const auto& indexable = DocumentShellServices::instance().isIndexableIdentifier;
    const kx::FileItem folder = aliasesFolder();
    // The aliases are written as the document index's others are: beneath
    // the held folder, sealed, so the program follows them.
    const auto held = folder.isNull() ? kx::Expected<kx::system::HeldFolder>(kx::unexpected(QString()))
                                      : DataFolderPlaces::hold(folder, true);
    for (const QString& identifier : identifiers) {
        if (!indexable || !indexable(identifier) || !held) {
            errors << QStringLiteral("The bundle identifier \"") + identifier
                          + QStringLiteral("\" cannot name an index entry.");
            continue;
        }
        const kx::FileItem entry = folder.child(identifier);
        // What stands at the name is replaced as itself (a link is never
        // followed); a file that is no alias is the user's and stays.
        if (held->kindOf(identifier) != 0 && !S_ISLNK(held->kindOf(identifier)) && !entry.isAlias()) {
            errors << QStringLiteral("There is a file in the place of the association \"") + identifier
                          + QStringLiteral("\", we can't proceed.");
            continue;
        }
        QString failure;
        if (!DocumentIndexAlias::writeIn(*held, identifier, mdocument->file(), failure)) {
            errors << QStringLiteral("Unable to create the association to \"") + identifier
                          + QStringLiteral("\", given the error \"") + failure + QStringLiteral("\".");
            continue;
        }
        massociationsList->AddRow(QStringList{identifier, QStringLiteral(" ")});
        massociationsList->setRowTag(massociationsList->lastAddedRowIndex(), kx::Variant(entry));
    }

    if (!errors.isEmpty())
        Tarnkit::msgBoxError(QStringLiteral("There were some problems associating apps to this document"),
                             QStringLiteral("\u2022 ") + errors.join(QStringLiteral("\n\u2022 ")),
                             QStringLiteral("advancedOptions.associationsList.DropObject"));
}

void advancedOptions::associationsList_confirmDelete()
{
    const QList<int> rows = massociationsList->selectedRowIDs();
    if (rows.isEmpty())
        return;
    if (m_popover)
        m_popover->action = nullptr;
    const QString message = rows.size() == 1 ? QStringLiteral("Are you sure you wish to remove the association to \"") +
                                                   massociationsList->cell(rows.first(), 0) + QStringLiteral("\"?")
                                             : QStringLiteral("Are you sure you wish to remove all of the selected associations?");
    m_popover = TWConfirmDeletePopover::asking(
        {message, QStringLiteral("This operation cannot be undone."), sharedStrings::kCaptionRemove(),
         kx::ui::toVariant(*massociationsList),
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});

    // Pointing at the remove icon of the first row asked about.
    const QRectF cell = massociationsList->removeCellRect(rows.first());
    m_popover->showPopover(*massociationsList, 3, cell.x(), cell.y(), cell.width(), cell.height());
}

void advancedOptions::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    const std::shared_ptr<kx::ui::Control> list = popover.tag.toObject<kx::ui::Control>();
    auto* target = dynamic_cast<TWListboxAquaContentList*>(list.get());
    if (!target)
        return;
    // The rows go while the row the popover named is still highlighted:
    // cleared first, the highlight would hand the removal to whichever rows
    // happen to be selected (a Remove from the context menu of another row).
    if (&button == popover.deleteButton())
        target->removeSelectedRows();
    target->setHighlightRowID(-1);
}

bool advancedOptions::associationsList_cancelRemove(int row)
{
    if (row < 0 || row >= massociationsList->rowCount())
        return false;
    const kx::FileItem entry = massociationsList->rowTag(row).toFileItem();
    if (entry.isNull() || !entry.isAlias())
        return false;
    QString failure;
    if (Tarnkit::deleteViaNSWorkspace(entry, failure))
        return false;
    Tarnkit::msgBoxError(QStringLiteral("Unable to delete the association to the bundle identifier \"")
                             + massociationsList->cell(row, 0) + QStringLiteral("\""),
                         failure, QStringLiteral("advancedOptions.associationsList.cancelRemove"));
    return true;
}
