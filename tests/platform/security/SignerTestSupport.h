// Test-only helpers for the signer tests: fixture copies in the sandbox, the
// certificate kit's identities, byte edits of signed files.
#pragma once

#include "platform/security/Identity.h"
#include "platform/security/SignedItem.h"

#include <QByteArray>
#include <QString>

namespace signertest {

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// Copies a file or a folder tree (links kept as links).
void copyTree(const QString& from, const QString& to);

// An identity of the certificate kit ("developer-id-application").
kx::security::Identity kitIdentity(const QString& name);
kx::security::Certificate kitCertificate(const QString& name);
// Puts the kit's root among the emulated system's anchors (the sandbox's
// KX_ROOT), as a Mac carries the root its Developer ID certificates chain to.
void installKitRoot();

// The item read back; fails the test when it cannot be read.
kx::codesign::SignedItem readItem(const QString& path);

// Flips one byte at `offset` of a file.
void flipByte(const QString& path, qint64 offset);

} // namespace signertest
