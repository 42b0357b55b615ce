// A product archive (flat installer package) with one component: a xar
// container holding "Distribution" and "<name>.pkg/" with "PackageInfo",
// "Bom" and "Payload" (odc cpio, gzip). Every path in the payload and the
// bill of materials starts with "./" and is owned by root:wheel.
//
// Distribution names the host architectures (the main executable's slices)
// and the lowest system (LSMinimumSystemVersion); PackageInfo the bundle's
// identifier and version and the install location.
#pragma once

#include "platform/core/Expected.h"
#include "platform/tools/archive/Xar.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::tools::productbuild {

struct Component {
    QString bundlePath;
    QString installLocation; // "/Applications"
    QString identifier;
    QString shortVersion;
    QString version;
    QString minimumSystem;
    QStringList architectures;
};

// Reads the bundle's Info.plist and main executable.
Expected<Component> readComponent(const QString& bundlePath, const QString& installLocation);

// The whole archive's bytes.
Expected<QByteArray> buildProductArchive(const Component& component, const std::optional<archive::XarSigning>& signing);

// The parts, for tests and other writers.
Expected<QByteArray> buildPayloadAndBom(const QString& bundlePath, QByteArray& bom, std::uint64_t& fileCount,
                                        std::uint64_t& kilobytes);
QByteArray distributionText(const Component& component, const QString& packageName, std::uint64_t kilobytes);
QByteArray packageInfoText(const Component& component, std::uint64_t fileCount, std::uint64_t kilobytes);

} // namespace kx::tools::productbuild
