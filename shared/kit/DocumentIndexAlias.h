// The document index's aliases ("Aliases/<bundle identifier>" in the data
// folder) are followed only when a run of this user made them: each is sealed
// under its own name with the user's record key (RecordSeal), so an alias
// that an archive or another user put there, or one copied under another
// identifier's name, leads nowhere; and it leads only to a document that is
// this user's own.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/RecordSeal.h"

#include <QString>

namespace DocumentIndexAlias {

// Writes the alias `entry` to `document`, sealed, in place of what stood at
// its name (a link there is replaced as itself).
bool write(const kx::FileItem& entry, const kx::FileItem& document, QString& error);

// The document the alias `entry` leads to; null, with the reason, when the
// alias is not one this user's runs made or the document is not this user's
// own; null without one when the document cannot be found.
kx::FileItem follow(const kx::FileItem& entry, QString& reason);

// The same for the entry `name` of the held folder `folder` (the index's
// folder as it was checked), never reaching it by its path again.
bool writeIn(const kx::system::HeldFolder& folder, const QString& name, const kx::FileItem& document, QString& error);
kx::FileItem followIn(const kx::system::HeldFolder& folder, const QString& name, QString& reason);

// Many entries of one held folder written at once (the upgrade of the older
// layout): the seal's key is read once, and the entries reach the disk
// together, at `flush`, rather than each on its own. Until `flush` succeeds
// a crash may lose any of them: what an entry stands for (an old alias) is
// taken away only after.
class Batch {
public:
    static kx::Expected<Batch> open(const kx::system::HeldFolder& folder);
    bool write(const QString& name, const kx::FileItem& document, QString& error);
    kx::Expected<void> flush() const;

private:
    Batch(const kx::system::HeldFolder& folder, kx::system::RecordSeal seal) : m_folder(&folder), m_seal(std::move(seal)) {}
    const kx::system::HeldFolder* m_folder;
    kx::system::RecordSeal m_seal;
};

} // namespace DocumentIndexAlias
