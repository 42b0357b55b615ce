// Unpacks submitted archives into a folder for judging. Zip archives go
// through ditto's extractor (the same one that unpacks them on a Mac: folders,
// modes, links); disk images are expanded and their ISO 9660 volume unpacked
// as hdiutil unpacks it (all or nothing), with the modes the image stores;
// a package's component payloads (cpio) are unpacked beneath the destination
// by descriptor (archive::unpackPayload).
// Nothing is written outside the destination: absolute names, ".." and
// writes through links are refused, and a refused entry fails the whole
// archive rather than being left out of the judgement.
//
// What one submission writes is bounded: each call writes at most `most`
// bytes of files and expanded disks, and a package's payload no more than
// its PackageInfo states either.
#pragma once

#include <QString>

#include <cstdint>

namespace kx::archive {
class XarArchive;
}

namespace kx::notary {

// As much as the service lets one submission expand to, all its archives together.
inline constexpr std::uint64_t kMostUnpacked = std::uint64_t(4) << 30;

bool unpackZip(const QString& archive, const QString& destination, std::uint64_t most = kMostUnpacked);
// What expanding the image's disk writes counts towards `most` as its files
// do; `expanded`, when given, receives it (what the disk's scratch file
// takes on disk), also when the volume is then refused.
bool unpackDiskImage(const QString& image, const QString& destination, std::uint64_t most = kMostUnpacked,
                     std::uint64_t* expanded = nullptr);
// Every "<name>.pkg/Payload" of the package, each into the destination. When
// an entry is refused, `refusedEntry` names it as its payload does.
bool unpackPackagePayloads(const archive::XarArchive& package, const QString& destination, QString* refusedEntry = nullptr,
                           std::uint64_t most = kMostUnpacked);

} // namespace kx::notary
