// Feeds arbitrary bytes to the product-archive reading the installer and
// pkgutil stand-ins share: the xar container, the Distribution's package
// references, each component's PackageInfo and bill of materials. Nothing may
// crash, hang or read outside the buffer.

#include "platform/tools/archive/ProductArchiveReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::archive;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The XML readers alone, on the raw bytes.
    (void)readDistributionReferences(bytes);
    (void)readPackageInfo(bytes);
    const auto archive = XarArchive::read(bytes);
    if (!archive)
        return 0;
    const auto components = componentPackages(*archive);
    if (!components)
        return 0;
    for (const QString& component : *components) {
        if (const auto info = componentFile(*archive, component, QStringLiteral("PackageInfo"), kMostPackageXmlBytes))
            (void)readPackageInfo(*info);
        if (const auto bom = componentFile(*archive, component, QStringLiteral("Bom"), kMostBomBytes))
            (void)readBom(QByteArrayView(*bom));
    }
    return 0;
}
