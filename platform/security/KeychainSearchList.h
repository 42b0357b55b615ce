// Where the emulated Mac keeps its keychains and the user's search list.
//
// The user's keychains folder is ~/Library/Keychains (tests may point it
// elsewhere). The search list is the text file "search-list" in that folder,
// one keychain path a line (relative paths are taken from the folder; empty
// lines and lines starting with "#" are skipped). Without the file the list is
// the Mac's default: the user's login.keychain-db and the system keychain
// <root>/Library/Keychains/System.keychain, each when it exists.
// The system's anchors live in
// <root>/System/Library/Keychains/SystemRootCertificates.keychain.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Keychain.h"
#include "platform/system/HeldFolder.h"

#include <QList>
#include <QStringList>

namespace kx::security {

class KeychainSearchList {
public:
    static QString keychainsFolder();
    // Points the user's keychains folder elsewhere; empty text restores it.
    static void setKeychainsFolder(const QString& folder);
    // The keychains folder, held to write beneath: the state root's
    // Keychains place (never through a link, the user's own), or the folder
    // a test pointed it to; made when missing and `make` holds.
    static Expected<system::HeldFolder> holdKeychainsFolder(bool make);
    // The keychain folder `path`, held to write beneath: one in the
    // keychains folder beneath that folder as held, any other by its path as
    // the caller names it; made (0700) when missing and `make` holds, with
    // `made` telling so.
    static Expected<system::HeldFolder> holdKeychain(const QString& path, bool make, bool* made = nullptr);

    static QString searchListFile();
    static QString loginKeychainPath();
    static QString systemKeychainPath();
    static QString systemRootsPath();

    // The keychains in search order. A listed keychain that does not exist is
    // kept: querying it fails. errSecIO when the file cannot be read.
    static OSStatus copy(QList<Keychain>& result);
    // Replaces the search list file.
    static OSStatus set(const QStringList& keychainPaths);
};

} // namespace kx::security
