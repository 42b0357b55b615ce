#include "app/core/kit/OutsideChange.h"

#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Interaction.h"

#include <QFileInfo>

namespace Tarnkit {

void FileOnDiskStamp::note(const kx::FileItem& file)
{
    m_path = file.isNull() ? QString() : QFileInfo(file.nativePath()).absoluteFilePath();
    const QFileInfo info(file.isNull() ? QString() : file.nativePath());
    const bool there = !file.isNull() && info.exists();
    m_modified = there ? info.fileTime(QFileDevice::FileModificationTime) : QDateTime();
    m_size = there ? info.size() : -1;
}

bool FileOnDiskStamp::changedSince(const kx::FileItem& file) const
{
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
    switch (interaction->runAlert(alert, window.widget()).response) {
    case kx::ui::ModalResponse::SecondButton: return LockedSave::SaveAs;
    case kx::ui::ModalResponse::ThirdButton: return LockedSave::Overwrite;
    default: return LockedSave::Cancel;
    }
}

} // namespace Tarnkit
