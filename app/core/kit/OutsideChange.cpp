/*
 * Remembers a file's absolute path, modification time and size, tells later whether the file at
 * that path differs from them, and puts what a save may lose to the user. note() has to follow the
 * window's own reads and writes, or its last save would count as another program's change. The two
 * functions that ask return the choice and write nothing themselves; with no current Interaction
 * they answer as if the user had cancelled. The last one speaks after the save and changes
 * nothing.
 */
#include "app/core/kit/OutsideChange.h"

#include "platform/core/MessageDialog.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Interaction.h"

#include <QFileInfo>

namespace Tarnkit {

void FileOnDiskStamp::note(const kx::FileItem& file)
{
    // A null file clears the path, and changedSince() answers false for an empty path, so an old
    // note cannot be held against a later file.
    m_path = file.isNull() ? QString() : QFileInfo(file.nativePath()).absoluteFilePath();
    const QFileInfo info(file.isNull() ? QString() : file.nativePath());
    const bool there = !file.isNull() && info.exists();
    m_modified = there ? info.fileTime(QFileDevice::FileModificationTime) : QDateTime();
    // No file has the size -1, so one that was missing when noted counts as changed once it
    // exists, even when empty: 0 != -1.
    m_size = there ? info.size() : -1;
}

bool FileOnDiskStamp::changedSince(const kx::FileItem& file) const
{
    // A save to another path gets false here, because the note says nothing about that file.
    if (file.isNull() || m_path.isEmpty() || QFileInfo(file.nativePath()).absoluteFilePath() != m_path)
        return false;
    const QFileInfo info(file.nativePath());
    if (!info.exists())
        return false;
    // Not there when noted and there now: made by another program since.
    return info.fileTime(QFileDevice::FileModificationTime) != m_modified || info.size() != m_size;
}

bool confirmSaveOverOutsideChange(kx::ui::Window& window, const QString& kind, const kx::FileItem& file)
{
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("The %1 \"%2\" was changed by another application.").arg(kind, file.displayName());
    alert.informativeText = QStringLiteral("Saving it now writes over the changes made there. Close the window "
                                           "without saving and open the file again to see them.");
    // Cancel first, so the default button: Return must not write over the
    // other program's change.
    alert.buttons = {{QStringLiteral("Cancel")}, {QStringLiteral("Save Anyway")}};
    const auto interaction = kx::ui::Interaction::current();
    // SecondButton is Save Anyway, by its place in the list above. Other responses, and a missing
    // Interaction, give false.
    return interaction && interaction->runAlert(alert, window.widget()).response == kx::ui::ModalResponse::SecondButton;
}

LockedSave askBeforeSavingOverLocked(kx::ui::Window& window, const QString& kind, const kx::FileItem& file)
{
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("The %1 \"%2\" is locked.").arg(kind, file.displayName());
    alert.informativeText = QStringLiteral("You do not have permission to change it. Overwrite replaces it with a "
                                           "file of your own; Save As… keeps it and saves under another name.");
    alert.buttons = {{QStringLiteral("Cancel")}, {QStringLiteral("Save As\u2026")}, {QStringLiteral("Overwrite")}};
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return LockedSave::Cancel;
    // Responses go by button position, so reordering the list above means changing these cases
    // too. Cancel and whatever else ends the alert fall to the default.
    switch (interaction->runAlert(alert, window.widget()).response) {
    case kx::ui::ModalResponse::SecondButton: return LockedSave::SaveAs;
    case kx::ui::ModalResponse::ThirdButton: return LockedSave::Overwrite;
    default: return LockedSave::Cancel;
    }
}

void tellWhatTheSaveDidNotKeep(QWidget* parent, const QString& kind, const kx::FileItem& file, const QStringList& notKept)
{
    const auto interaction = kx::ui::Interaction::current();
    if (notKept.isEmpty() || !interaction)
        return;
    QString what = notKept.first();
    // Three entries a, b, c become "a, b and c": at i = 2, i + 1 equals the size 3 and picks the
    // "and".
    for (qsizetype i = 1; i < notKept.size(); ++i)
        what += (i + 1 == notKept.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + notKept[i];
    kx::MessageDialog box;
    box.icon = kx::MessageDialog::Icon::Caution;
    box.message = QStringLiteral("The %1 \"%2\" was saved without %3.").arg(kind, file.displayName(), what);
    // Written where it is, a file of a group this user is not in loses its
    // set-id bits to the system; replaced, the new file is this user's.
    const bool onlySetId = notKept == QStringList{QStringLiteral("its set-id permissions")};
    // The whole list and its exact wording must match: set-id permissions lost together with
    // something else get the second text.
    box.explanation = onlySetId
                          ? QStringLiteral("The file was written where it is, and the system takes its set-id permissions "
                                           "away from a file written by someone outside its group. Only a member of its "
                                           "group or an administrator can give them back.")
                          : QStringLiteral("You may not write the file where it is, so the save put a file of your own in "
                                           "its place, with its content and everything else it had. Only the file's owner "
                                           "or an administrator can give it back what it lost.");
    interaction->showMessageDialog(box, parent);
}

} // namespace Tarnkit
