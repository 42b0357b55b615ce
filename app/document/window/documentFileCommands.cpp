#include "app/document/window/documentFileCommands.h"

#include "app/document/window/documentSaving.h"

#include "app/controls/chrome/TWAskDialog.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "platform/core/CLocale.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/Identifiers.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PackageCopyJournal.h"

#include "platform/system/ExclusiveRename.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

const QString kRenameFailed = QStringLiteral("Unable to rename the document");
const QString kDuplicateFailed = QStringLiteral("Unable to duplicate the document");

QString systemReason(int error)
{
    return kx::systemErrorText(error);
}

// The part of a text that becomes a file name: one entry of its folder, so
// it names nothing outside it.
QString pathComponentProblem(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("A document's name cannot be empty, \".\" or \"..\".");
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QStringLiteral("A document's name cannot contain \"/\".");
    return {};
}

// ".kx4": the document type's first extension with one leading ".".
QString documentExtension()
{
    const FileTypes1::FileType* type = FileTypes1::kestrixDocument();
    QString extension = (type ? type->Extensions : QStringLiteral("kx4")).section(QLatin1Char(';'), 0, 0).trimmed();
    if (const qsizetype dot = extension.indexOf(QLatin1Char('.')); dot >= 0)
        extension.remove(dot, 1);
    return QLatin1Char('.') + extension;
}

// Another volume: the copy is made under a hidden name beside the new place,
// the original is set aside under a hidden name beside itself, the copy gets
// its name, and only then the original goes. A kill at any moment leaves one
// package with the document's name and identifier, never two, and the step's
// record lets the next start tell what else is left (and put back an
// original set aside). False with the reason when the move was undone.
bool moveToAnotherVolume(const kx::FileItem& current, const kx::FileItem& destination, QString& reason)
{
    PackageCopyJournal::Record record;
    record.step = PackageCopyJournal::Step::MoveTo;
    record.from = current.nativePath();
    record.to = destination.nativePath();
    record.copying = PackageCopyJournal::copyingNameFor(record.to);
    record.setAside = PackageCopyJournal::setAsideNameFor(record.from);
    const kx::FileItem copying(record.copying);
    if (copying.exists() || QFileInfo(record.setAside).exists() || QFileInfo(record.setAside).isSymLink()) {
        reason = QStringLiteral("An unfinished copy of an earlier move is in the way at \"%1\".")
                     .arg(copying.exists() ? record.copying : record.setAside);
        return false;
    }
    const QString journal = PackageCopyJournal::begin(PackageCopyJournal::defaultFolder(), record, reason);
    if (journal.isEmpty())
        return false;
    const auto undo = [&](const QString& why) {
        QString cleanupError;
        if (copying.exists())
            Tarnkit::deleteViaNSWorkspace(copying, cleanupError);
        PackageCopyJournal::end(journal);
        reason = why;
        return false;
    };
    QString error;
    if (!Tarnkit::copyFolderitemTo(current, copying, {}, error))
        return undo(error.trimmed());
    if (const int failed = kx::system::renameWithoutReplacing(record.from, record.setAside); failed != 0)
        return undo(systemReason(failed));
    if (const int failed = kx::system::renameWithoutReplacing(record.copying, record.to); failed != 0) {
        if (kx::system::renameWithoutReplacing(record.setAside, record.from) != 0) {
            // The record stays: the next start puts the original back.
            PackageCopyJournal::leave(journal);
            reason = systemReason(failed) + QStringLiteral("; the original is set aside at \"%1\"").arg(record.setAside);
            return false;
        }
        return undo(systemReason(failed));
    }
    Tarnkit::deleteViaNSWorkspace(kx::FileItem(record.setAside), error);
    PackageCopyJournal::end(journal);
    return true;
}

} // namespace

documentFileCommands::documentFileCommands(documentSource document, documentSaving& saving, kx::ui::Window& frame,
                                           windowMaker makeWindow)
    : m_document(std::move(document)), m_saving(saving), m_frame(frame), m_makeWindow(std::move(makeWindow))
{
}

std::shared_ptr<kestrixDocument> documentFileCommands::document() const
{
    return m_document();
}

bool documentFileCommands::packageOrFirstSave()
{
    if (!document())
        return false;
    // Never saved: the save panel chooses place and name, and that is all.
    if (document()->file().isNull()) {
        m_saving.performSave(false);
        return false;
    }
    return true;
}

bool documentFileCommands::FileMovefileto()
{
    if (!packageOrFirstSave())
        return true;
    const kx::FileItem current = document()->file();
    kx::ui::SavePanel panel;
    if (const FileTypes1::FileType* type = FileTypes1::kestrixDocument())
        panel.allowedFileTypes = {type->Name};
    panel.nameFieldStringValue = current.displayName();
    panel.message = QStringLiteral("Choose a new location to where you'd like to move this file to.");
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return true;
    const kx::ui::PanelResult chosen = interaction->runSavePanel(panel, m_frame.widget());
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return true;
    const kx::FileItem destination(chosen.paths.first());

    if (destination.nativePath() != current.nativePath()) {
        // What is at the destination stays: the move fails instead. A move
        // that fails leaves the original whole, so it is told as a plain
        // error and the window stays on the document where it was.
        const auto tell = [&](const QString& reason) {
            Tarnkit::msgBoxError(QStringLiteral("Unable to move the document \"") + current.displayName() + QStringLiteral("\"."),
                                 QStringLiteral("Unable to move \"") + current.nativePath() + QStringLiteral("\" to \"")
                                     + destination.nativePath() + QStringLiteral("\": ") + reason,
                                 QStringLiteral("scriptEditorV4RG2.FileMovefileto"));
        };
        int failed = kx::system::renameWithoutReplacing(current.nativePath(), destination.nativePath());
        if (failed == EXDEV) {
            if (destination.exists()) {
                failed = EEXIST;
            } else {
                QString reason;
                if (!moveToAnotherVolume(current, destination, reason)) {
                    tell(reason);
                    return true;
                }
                failed = 0;
            }
        }
        if (failed != 0) {
            tell(systemReason(failed));
            return true;
        }
    }
    document()->setFile(destination);
    document()->noteSettingsFileTime();
    m_saving.bindToPackage();
    return true;
}

bool documentFileCommands::FileRename()
{
    if (!packageOrFirstSave())
        return true;
    const kx::FileItem current = document()->file();
    auto ask = std::make_shared<TWAskDialog>();
    ask->actionButton()->setCaption(QStringLiteral("Rename"));
    ask->cancelButton()->setVisible(true);
    ask->placeholder(QStringLiteral("My Great Application (new version)"));
    ask->value = current.displayName();
    ask->prompt()->setText(QStringLiteral("Please enter in the new name for this document"));
    if (ask->ShowModalWithin(m_frame) != ask->actionButton() || ask->value.trimmed().isEmpty())
        return true;
    const QString value = ask->value;

    const QString extension = documentExtension();
    const bool extensionGiven = Tarnkit::containsText(value, extension);
    const QString newName = extensionGiven ? value : value + extension;

    // The answer names the package in its own folder and nowhere else.
    QString problem = pathComponentProblem(value);
    if (problem.isEmpty())
        problem = pathComponentProblem(newName);
    if (!problem.isEmpty()) {
        Tarnkit::msgBoxError(kRenameFailed, problem, QStringLiteral("scriptEditorV4RG2.FileRename"));
        return true;
    }

    const kx::FileItem renamed = current.parent().child(newName);
    // Beneath the package's folder, held: a change of case only renames the
    // package in place, anything else at the new name stays, and the Finder
    // flag goes on the package renamed there, never through a link.
    const auto folder = kx::system::HeldFolder::open(current.parent().nativePath());
    if (!folder) {
        Tarnkit::msgBoxError(kRenameFailed, folder.error(), QStringLiteral("scriptEditorV4RG2.FileRename"));
        return true;
    }
    if (renamed.nativePath() != current.nativePath()) {
        const int failed = kx::system::renameOwnName(folder->descriptor(), current.name(), newName, false);
        if (failed == EEXIST || failed == ENOTEMPTY) {
            Tarnkit::msgBoxError(kRenameFailed,
                                 QStringLiteral("An item named \"") + newName + QStringLiteral("\" already exists in that folder."),
                                 QStringLiteral("scriptEditorV4RG2.FileRename"));
            return true;
        }
        if (failed != 0) {
            Tarnkit::msgBoxError(kRenameFailed, systemReason(failed), QStringLiteral("scriptEditorV4RG2.FileRename"));
            return true;
        }
    }
    kx::FileItem(renamed).setExtensionHiddenIn(folder->descriptor(), !extensionGiven);
    document()->setFile(renamed);
    m_saving.bindToPackage();
    return true;
}

bool documentFileCommands::fileDuplicate()
{
    if (!document())
        return true;
    // The copy is made from the package on disk: a never-saved document gets one first.
    if (document()->file().isNull() && !m_saving.performSave(false))
        return true;
    const auto& destinationFor = DocumentShellServices::instance().documentForApplicationName;
    if (!destinationFor) {
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.fileDuplicate: no data folder to duplicate into"));
        return true;
    }
    // The name with its extension, so that the name's own end (the
    // document's extension, or a dot in the title) is not taken for one.
    const kx::FileItem destination =
        destinationFor(Tarnkit::nameWithoutExtension(document()->file().name()) + QStringLiteral(" (Copy)") + documentExtension());
    if (destination.isNull()) {
        Tarnkit::msgBoxError(kDuplicateFailed, QStringLiteral("The data folder's \"Documents\" folder cannot be found."),
                             QStringLiteral("scriptEditorV4RG2.fileDuplicate"));
        return true;
    }

    // A copy that failed or cannot be read goes to the Trash, never left half made.
    const auto failed = [&destination](const QString& reason) {
        if (destination.exists()) {
            QString trashError;
            if (Tarnkit::moveToTrash(destination, trashError).isNull())
                Tarnkit::log(QStringLiteral("scriptEditorV4RG2.fileDuplicate: the partial copy stays at ")
                             + destination.nativePath() + QStringLiteral(": ") + trashError);
        }
        Tarnkit::msgBoxError(kDuplicateFailed, reason, QStringLiteral("scriptEditorV4RG2.fileDuplicate"));
    };
    QString error;
    if (!Tarnkit::copyFolderitemTo(document()->file(), destination, {}, error)) {
        failed(error.trimmed());
        return true;
    }
    // A copy the reader had to complain about would be written back with
    // what it understood under a new identifier: no copy rather than that.
    error.clear();
    std::shared_ptr<kestrixDocument> copy = kestrixDocument::createWithFile(destination, error);
    if (!copy || !error.isEmpty()) {
        failed(error.isEmpty() ? QStringLiteral("The copy cannot be opened.") : error);
        return true;
    }
    copy->UUID = Tarnkit::UUIDCreate();
    QString saveError;
    copy->save(saveError);

    const auto& make = WindowRegistry::instance().document.make;
    std::shared_ptr<ShellDocumentWindow> made = make ? make() : m_makeWindow();
    if (!made)
        return true;
    kx::ui::Window& window = made->window();
    made->setDocument(copy);
    // Open now, so that the window keeps itself until it is shown and closed.
    window.openWithoutShowing();
    window.setTop(m_frame.top() + 20);
    window.setLeft(m_frame.left() + 20);
    copy->isTransient = true;
    window.setTitle(destination.displayName());
    made->updateWindowTitle();
    Tarnkit::showWhenReady(window);
    Tarnkit::NSDocument(window, Tarnkit::NSDocumentCreateFromFolderItem(&destination));
    return true;
}
