// The notary service's unpackers, which open whatever a developer submits:
// zip archives, disk images (expanded, their ISO volume unpacked) and the
// component payloads of an installer package. Besides the sanitizers:
// nothing outside the destination may change and nothing unpacked carries a
// set-id bit, whatever the archive's names and links say.
// Input: one selector byte (0 zip, 1 disk image, 2 package), then the file
// (for a package, its component's payload).

#include "platform/tools/archive/Xar.h"
#include "platform/tools/notary/ArchiveUnpacker.h"

#include "tests/fuzz/FuzzExtraction.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // The input is in place before the place is listed: nothing outside the
    // destination changes after that.
    const int kind = data[0] % 3;
    const QString submitted = kind == 0 ? kxfuzz::inputFile(QStringLiteral("Submitted.zip"), bytes)
        : kind == 1                     ? kxfuzz::inputFile(QStringLiteral("Submitted.dmg"), bytes)
                                        : QString();
    const kxfuzz::ExtractionPlace place(bytes);
    switch (kind) {
    case 0:
        (void)kx::notary::unpackZip(submitted, place.destination);
        break;
    case 1:
        (void)kx::notary::unpackDiskImage(submitted, place.destination);
        break;
    default: {
        // The rest is a component's payload, put into a package as
        // productbuild lays one out (the container's checksums would stop
        // almost every change to a whole package).
        const QDateTime made = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
        const auto written = kx::archive::writeXar({{QStringLiteral("App.pkg"), true, {}, 0755, made},
                                                    {QStringLiteral("App.pkg/Payload"), false, bytes, 0644, made}},
                                                   std::nullopt, made);
        if (!written)
            std::abort();
        if (const auto package = kx::archive::XarArchive::read(QByteArrayView(*written))) {
            QString refused;
            (void)kx::notary::unpackPackagePayloads(*package, place.destination, &refused);
        } else {
            std::abort();
        }
        break;
    }
    }
    place.check();
    return 0;
}
