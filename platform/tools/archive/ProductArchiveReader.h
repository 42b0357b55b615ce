// Reading a flat installer package back: which component packages it holds,
// in the order its Distribution names them, and each component's
// PackageInfo facts and bill of materials.
//
// A product archive names its components in the Distribution's <pkg-ref>
// elements whose text is a reference into the archive ("#" and the
// percent-encoded folder name). A bare component package (no Distribution)
// keeps PackageInfo, Bom and Payload at its top level; it is one component
// named "". Other writers put more in a Distribution (scripts, choices); only
// the references are read.
#pragma once

#include "platform/core/Expected.h"
#include "platform/tools/archive/Bom.h"
#include "platform/tools/archive/Xar.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kx::archive {

struct PackageInfoFacts {
    QString identifier;
    QString version;
    QString installLocation; // "/" when the PackageInfo names none
    // What the <payload> element states the payload installs, where it does:
    // its files' bytes in kilobytes (1,024 bytes) and its number of entries.
    std::optional<std::uint64_t> installKBytes;
    std::optional<std::uint64_t> numberOfFiles;
};

// The most bytes a Distribution or PackageInfo may hold: these XML files are
// small, and a larger one is not a package's.
constexpr std::uint64_t kMostPackageXmlBytes = 16 << 20;
// The most a component's bill of materials may hold, read whole: some
// hundred bytes a file, for packages of a million files.
constexpr std::uint64_t kMostBomBytes = 256 << 20;

// The components' folder names in Distribution order, each once; "" for a bare
// component package.
Expected<QStringList> componentPackages(const XarArchive& archive);

// The file "<component>/<name>" (or "<name>" for ""), read whole, refused
// when it holds more than `most` bytes (XarArchive::data).
Expected<QByteArray> componentFile(const XarArchive& archive, const QString& component, const QString& name,
                                   std::uint64_t most);
// The same file's entry, to be read a piece at a time (XarArchive::open).
Expected<const XarEntry*> componentEntry(const XarArchive& archive, const QString& component, const QString& name);

// The attributes of the PackageInfo's <pkg-info> element and of its <payload>.
// A <payload> whose counts are not whole numbers is refused.
Expected<PackageInfoFacts> readPackageInfo(QByteArrayView text);

// The Distribution's references in order (exposed for the fuzz target).
Expected<QStringList> readDistributionReferences(QByteArrayView text);

} // namespace kx::archive
