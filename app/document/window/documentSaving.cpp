// Saving the document: the one save path, autosave and the title.
#include "app/document/window/documentSaving.h"

#include "app/document/window/documentControls.h"
#include "app/document/window/documentNotes.h"

#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/small/windowLog.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/OutsideChange.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/services/FileTypes1.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PackageCopyJournal.h"

#include "platform/core/BeneathRoot.h"
#include "platform/ui/interaction/Interaction.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Why a locked document asks where to save: the document reader locked it
// because the package cannot be written or reading it raised a message, and
// writing over it could lose what the reader did not understand.
QString lockedPrompt(const kx::FileItem& file)
{
    return QStringLiteral("Please choose another location to save \"") + file.displayName()
        + QStringLiteral("\", is it's currently locked.\n")
        + QStringLiteral("The file may be locked because it's locked on the disk, it's in a location that we cannot write ")
        + QStringLiteral("too, or lastly because there was an error while reading the file and we don't want to overwrite "
                         "incase of data loss.");
}

// Whether to write over the change another application made to the
// document's settings file: Cancel is the default button, so Return keeps
// the other program's change.
bool confirmOverwritingOutsideChange(const kx::FileItem& package, QWidget* parent)
{
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("The document \"") + package.displayName()
                        + QStringLiteral("\" was changed by another application.");
    alert.informativeText = QStringLiteral("Saving it now writes over the changes made there. Close the window "
                                           "without saving and open the document again to see them.");
    alert.buttons = {{QStringLiteral("Cancel")}, {QStringLiteral("Save Anyway")}};
    const auto interaction = kx::ui::Interaction::current();
    return interaction && interaction->runAlert(alert, parent).response == kx::ui::ModalResponse::SecondButton;
}

} // namespace

documentSaving::documentSaving(documentSource document, documentNotes& notes, documentControls& controls, windowLog& log,
                               documentSavingHost& host)
    : m_document(std::move(document)), m_notes(notes), m_controls(controls), m_log(log), m_host(host)
{
}

bool documentSaving::performSave(bool saveAs)
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    if (!document)
        return false;

    bool newLocation = false;
    const kx::FileItem previousPackage = document->file();
    if (document->file().isNull() || saveAs || document->locked) {
        kx::ui::SavePanel panel;
        if (const FileTypes1::FileType* type = FileTypes1::kestrixDocument())
            panel.allowedFileTypes = {type->Name};
        panel.nameFieldStringValue = Tarnkit::nameWithoutExtension(m_host.title()) + QStringLiteral(".kx4");
        if (document->locked && !document->file().isNull())
            panel.message = lockedPrompt(document->file());
        const auto interaction = kx::ui::Interaction::current();
        if (!interaction)
            return false;
        const kx::ui::PanelResult chosen = interaction->runSavePanel(panel, m_host.modalParent());
        if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
            return false;
        document->setFile(kx::FileItem(chosen.paths.first()));
        newLocation = true;
    }

    // Another program changed the settings file since it was read or last
    // saved here: writing over it would lose that change without a word.
    if (!newLocation && document->settingsChangedOnDisk() && !confirmOverwritingOutsideChange(document->file(), m_host.modalParent()))
        return false;

    // A package made by this save (a first save, another place, or one gone
    // from disk) holds no notes until they are written into it.
    const bool newPackage = newLocation || !document->file().exists();
    QString error;
    // A package at another place gets everything the old one holds besides
    // the settings (the files of bundle items, profiles, additional packing
    // files, the help manifest): the saved settings refer to them by name.
    // The save stops when they cannot all be copied, rather than leave a
    // document that has lost them, and the document stays bound to the old
    // package: a later Save must not write its settings into the new one
    // that lacks them.
    const kx::FileItem target = document->file();
    const bool targetExisted = target.exists() || QFileInfo(target.nativePath()).isSymLink();
    // A package this save makes is a folder before it holds its settings: a
    // kill in between leaves one without them, which the next start names.
    QString journal;
    if (newLocation && !targetExisted) {
        PackageCopyJournal::Record record;
        record.from = previousPackage.isNull() ? QString() : previousPackage.nativePath();
        record.to = target.nativePath();
        QString journalError;
        journal = PackageCopyJournal::begin(PackageCopyJournal::defaultFolder(), record, journalError);
        if (journal.isEmpty())
            Tarnkit::log(QStringLiteral("scriptEditorV4RG2.performSave ") + journalError);
    }
    const bool itemsTaken = !newLocation || document->takePackageItemsFrom(previousPackage, error);
    QStringList notKept;
    const bool saved = itemsTaken && document->save(error, &notKept);
    if (!saved) {
        // A failed save at another place (a full volume, say) keeps the
        // window on the document it had, and takes away the package it
        // began there: the next Save writes where the user thinks it does.
        if (newLocation) {
            document->setFile(previousPackage);
            // Beneath its folder, held: a link put at the name goes as the
            // link, never what it leads to.
            if (!targetExisted && QFileInfo(target.nativePath()).isDir()) {
                if (auto folder = kx::BeneathRoot::open(target.parent().nativePath()))
                    (void)folder->removeAll(target.name());
            }
        }
        PackageCopyJournal::end(journal);
        Tarnkit::msgBoxError(QStringLiteral("Unable to save the file \"") + target.name() + QStringLiteral("\"."),
                             error + QStringLiteral(". Please try saving to a different location."),
                             QStringLiteral("scriptEditorV4RG2.performSave"));
        return false;
    }

    PackageCopyJournal::end(journal);
    Tarnkit::tellWhatTheSaveDidNotKeep(m_host.modalParent(), QStringLiteral("settings file"),
                                       target.child(DocumentSettingsKeys::kSettingsFile), notKept);

    // The notes go into the package once it exists: a first save, Save As and
    // a locked document saved elsewhere make or choose it only now. A failed
    // notes write has shown its own box; the document itself was saved.
    if (newPackage)
        m_notes.saveToNewPackage(m_controls.notesField(), document, previousPackage);
    else if (m_notes.status() == 2)
        m_notes.save(m_controls.notesField(), document);

    // Saved where it could be written: the title drops " - Locked".
    document->locked = false;
    if (newLocation)
        bindToPackage();
    document->isTransient = false;
    return true;
}

void documentSaving::autoSave()
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    // A never-saved document would need the panel, and so would a locked
    // one (it is never written over): autosave shows no panel and stays quiet.
    if (!document || document->needsSaving() != 1 || document->file().isNull() || document->locked)
        return;
    performSave(false);
    // Whatever the save returned: a failure has shown its own box, and the
    // log keeps the record that a save was attempted here.
    m_log.append(QStringLiteral("Autosave: ") + document->file().nativePath());
}

void documentSaving::saveBeforeRun()
{
    autoSave();
    const std::shared_ptr<kestrixDocument> document = m_document();
    if (!document || document->file().isNull() || document->locked)
        return;
    const kx::FileItem settings = document->file().child(DocumentSettingsKeys::kSettingsFile);
    if (settings.exists() && Foundation::NSMutableDictionary::createWithFile(settings))
        return;
    m_log.append(QStringLiteral("Saving before the run, the helper could not read the document: ")
                 + document->file().nativePath());
    performSave(false);
}

void documentSaving::updateWindowTitle()
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    QString text = m_host.title();
    if (document && !document->file().isNull())
        text = document->file().displayName() + (document->locked ? QStringLiteral(" - Locked") : QString());
    m_host.setTitle(text);
    // The drawn title reads the window's title when it paints.
    m_controls.TWFakeWindowTitle1().Invalidate(false);
}

void documentSaving::bindToPackage()
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    const kx::FileItem file = document->file();
    const kx::ns::Handle bound = Tarnkit::NSDocumentCreateFromFolderItem(&file);
    m_host.bindNativeDocument(bound);
    Tarnkit::NSDocumentAddToRecentItems(bound);
    updateWindowTitle();
}
