// What one call of the executables check keeps while it walks the Mach-O
// files of the bundle: the channel's allowed architectures, the main
// executable's, the minimum system versions the Info.plist declares per
// architecture, the UUIDs met so far, and the values of the file and slice
// at hand. Made afresh by every call; the rules in
// kx4CheckingThreadExecutableRules.cpp read and fill it.
#pragma once

#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bridge/NSOperatingSystemVersion.h"

#include "platform/core/FileItem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class MachO2020;
class machoSlice;

namespace Foundation {
class NSDictionary;
}

namespace executableRules {

// The Info.plist's minimum system per architecture: the base version of
// "LSMinimumSystemVersion" and the five entries "LSMinimumSystemVersionByArchitecture"
// can name.
struct VersionTable {
    Foundation::NSOperatingSystemVersion base;
    Foundation::NSOperatingSystemVersion arm64;
    Foundation::NSOperatingSystemVersion x86_64;
    Foundation::NSOperatingSystemVersion i386;
    Foundation::NSOperatingSystemVersion ppc;
    Foundation::NSOperatingSystemVersion ppc64;

    // The entry of a slice's architecture name (letter case ignored). The
    // other 64-bit ARM names run where arm64 does and take its entry; a name
    // with no entry of its own is held to the base version.
    Foundation::NSOperatingSystemVersion forArchitecture(const QString& architecture) const;
};

// The table of an Info.plist (none: every entry 0.0.0). `logLines` receives
// what the check logs about a per-architecture dictionary.
// kx::TypeMismatchException when "LSMinimumSystemVersionByArchitecture" holds
// something other than a dictionary.
VersionTable versionTable(const Foundation::NSDictionary* plist, QStringList& logLines);

// Whether the allowed-architecture text admits the architecture: a blank
// text admits every one, otherwise the name must occur in it (letter case
// ignored; a part of a longer name counts).
bool admits(const QString& allowed, const QString& architecture);

// The last "/"-separated field of a library path is one the App Store refuses.
bool isProhibitedLibrary(const QString& name);

} // namespace executableRules

struct kx4CheckingThread::ExecutablesCall {
    // The channel and what it allows.
    quint64 channel = 0;
    QString allowed;
    bool allowedBlank = false;
    bool sourceIsBundle = false;

    // The main executable and its admitted architectures, sorted.
    kx::FileItem mainItem;
    std::shared_ptr<MachO2020> mainFile;
    QStringList mainArchitectures;
    QString mainArchitectureText;

    executableRules::VersionTable versions;
    // UUID text -> display path of the file it was last seen in.
    QHash<QString, QString> uuids;

    // The file at hand.
    QString displayPath;
    QStringList fileArchitectures;
    bool keptSlice = false;
    bool sharedArchitecture = false;
    QString extraArchitectures;

    // The slice at hand.
    std::shared_ptr<machoSlice> slice;
    QString architecture;
    Foundation::NSOperatingSystemVersion sliceVersion;
};
