// What a stand-in needs to know about a Mach-O file before it hands the work to
// the system's LLVM tools: whether it is Mach-O at all, and which architectures
// a universal (fat) file holds, in file order. Only the headers are read.
//
// Java class files share the universal magic; a universal header with more
// slices than any real one (or slices past the end of the file) is taken as
// "not Mach-O", as the platform's own tools do.
#pragma once

#include "platform/macho/MachOArchitectures.h"
#include "platform/macho/MachOSource.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kx::tools {

struct MachOKind {
    bool universal = false;
    QStringList architectures; // slice names in file order ("x86_64", "arm64"); one for a thin file
};

// nullopt when the file is not Mach-O; `error` receives the system's reason when
// it cannot be read at all (errno text), empty when it was read but is not Mach-O.
std::optional<MachOKind> inspectMachO(const QString& path, QString* error = nullptr);
// The same of bytes the caller has opened already.
std::optional<MachOKind> inspectMachO(const macho::ByteSource& source);

// "x86_64", "arm64e", "ppc7400", …; "cputype N cpusubtype M" for unknown pairs;
// and the names the stand-ins accept for an architecture option.
using kx::macho::architectureName;
using kx::macho::isKnownArchitecture;

} // namespace kx::tools
