// What the files of the atomic replace share among themselves: the staging
// folders' names and marks, which StagingFolders.cpp makes and
// StagingRecovery.cpp proves before it removes one, and what a replacing
// file keeps of the one it replaces (ReplaceKeeping.cpp), which the replace
// itself asks for. Not for anyone else: AtomicReplace.h is the interface.
#pragma once

#include "platform/core/CLocale.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

namespace kx::system::staging {

inline QString replaceSystemError(int error)
{
    return kx::systemErrorText(error);
}

inline const QByteArray kStagingPrefix = "(A Document Being Saved)-";
constexpr int kStagingRandomLetters = 6;   // mkdtemp's XXXXXX
constexpr int kStagingFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* kTokenAttribute = "user.kx-staging-token";
constexpr QByteArrayView kStagingRecordKind = "staging folders";

// Where this user's staging folders are recorded (StagingFolders.cpp says how).
QString stagingRecords();

// A ".TemporaryItems" at a volume's top is shared by every user of the
// volume, as the temporary folder is: only one that is root's or this
// user's own, open to all and sticky, keeps each user's folders.<uid> safe
// from the others. Any other (another user's, one without the sticky bit,
// a link) is passed over.
bool isSharedItemsFolder(const struct stat& status);

// What keepWhatWasThere could not give the new file.
struct Kept {
    // Why the save stops (the old file keeps its content); empty when it may go on.
    QString failure;
    // What the new file lacks of the old one's (its owner, group, set-id
    // bits, an attribute), in words; empty when it has it all.
    QStringList unkept;
};

// Gives the new file at `staged` what the file at `destination` has besides
// its content: its extended attributes (those the new file does not set
// itself), its group and owner where this user may give them, and its mode.
Kept keepWhatWasThere(const QString& destination, const QString& staged);

} // namespace kx::system::staging
