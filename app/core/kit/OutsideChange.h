// A file a window shows may be changed by another program while the window
// is open. The window notes the file as it read or last wrote it (its
// modification time and size); before a save writes over a file changed
// since, it asks, as the document window does, whether to write over it.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/ui/windows/Window.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Tarnkit {

class FileOnDiskStamp {
public:
    // The file as it is now, after this window read or wrote it.
    void note(const kx::FileItem& file);
    // True when `file` is the one noted, it is there, and its time or size
    // differ from the note (a file gone holds no change to lose).
    bool changedSince(const kx::FileItem& file) const;

private:
    QString m_path;
    QDateTime m_modified;
    qint64 m_size = -1;
};

// "The <kind> "<name>" was changed by another application." over the window,
// Cancel the default button beside Save Anyway; true only for Save Anyway.
bool confirmSaveOverOutsideChange(kx::ui::Window& window, const QString& kind, const kx::FileItem& file);

// What the person chose before a save over a file they may not change
// (Tarnkit::mayChangeInPlace: read-only, another user's, locked).
enum class LockedSave { Overwrite, SaveAs, Cancel };

// "The <kind> "<name>" is locked." over the window, with Cancel (the default
// button), Save As… and Overwrite: a locked file is not replaced unasked.
LockedSave askBeforeSavingOverLocked(kx::ui::Window& window, const QString& kind, const kx::FileItem& file);

// After a save: what the saved file could not keep of the old one's
// (`notKept`, as Tarnkit::atomicSaveReplace gives it), said over `parent`
// in one box; nothing when it kept it all. A file this user may not write
// is replaced by a file of their own, which only its owner or an
// administrator could give another's owner or group.
void tellWhatTheSaveDidNotKeep(QWidget* parent, const QString& kind, const kx::FileItem& file, const QStringList& notKept);

} // namespace Tarnkit
