// What a ditto run was asked to keep. The defaults keep everything, as ditto does.
#pragma once

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdint>

namespace kx::tools {

struct DittoOptions {
    bool resourceForks = true;       // --norsrc: drop resource forks and Finder information
    bool acls = true;                // --noacl
    bool quarantine = true;          // --noqtn
    bool extendedAttributes = true;  // --noextattr
    QStringList architectures;       // --arch, repeated: thin universal files to these
    bool keepParent = false;         // --keepParent: the archive holds the folder itself
    bool sequesterResources = false; // --sequesterRsrc
    // What extracting one archive may write at most, all its entries' bytes
    // together: an archive that states more is refused before anything is
    // written, and an entry is never written past the size it states. As
    // much as hdiutil lets a disk image expand to.
    std::uint64_t mostExtracted = std::uint64_t(16) << 30;
    // Set (by a signal handler) when the run is to stop: an extraction under
    // way stops at its next entry or block and leaves the destination as it
    // was; a commit already begun ends first.
    const volatile std::sig_atomic_t* interrupted = nullptr;
};

// One failure, in ditto's form "ditto: <path>: <reason>", written to stderr.
void reportDittoFailure(const QString& path, const QString& reason);
void writeDittoMessage(const QString& text);

} // namespace kx::tools
