// The volume that holds a path: the mount (from /proc/self/mountinfo) whose
// mount point is the longest prefix of the path's real location, with the facts
// macOS gives as volume resource values. Facts the mount table does not state
// are inferred from the file-system type (case sensitivity, links, compression)
// or probed (support of access control lists).
#pragma once

#include "platform/core/Expected.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace kx::system {

// The startup volume's name.
QString startupDiskName();

class Volume {
public:
    // The volume of an existing item; a missing item is an error, as on macOS.
    static Expected<Volume> containing(const QString& path);
    // Test hook: asked first by containing(); a non-empty answer is the
    // reason the query fails for that path (empty hook: none fail).
    using QueryFault = std::function<QString(const QString& path)>;
    static void setQueryFault(QueryFault fault);
    // Test hook: a folder that stands as the mount point of a volume of its
    // own, with the facts of the mount that holds it (a second volume inside
    // a test's scratch folder); empty: none.
    static void setStandInMountPoint(const QString& folder);

    // The volume resource keys, in the order the destination report lists them.
    static const QStringList& reportKeys();

    QString mountPoint() const { return m_mountPoint; }
    QString name() const;                 // "Macintosh HD" for the root, else the mount point's last name
    QString fileSystemType() const { return m_type; }
    QString source() const { return m_source; }
    QString identifier() const;           // stable while mounted: "<major>:<minor>"
    std::uint64_t device() const { return m_device; }

    bool isRootFileSystem() const { return m_mountPoint == QLatin1String("/"); }
    bool isReadOnly() const { return m_readOnly; }
    bool isLocal() const;
    bool isInternal() const;
    bool isEncrypted() const;
    bool supportsExtendedSecurity() const;
    bool supportsSymbolicLinks() const;
    bool supportsAccessPermissions() const;
    bool supportsCasePreservedNames() const;
    bool supportsCaseSensitiveNames() const;
    bool supportsCompression() const;
    QString localizedFormatDescription() const;
    std::uint64_t totalCapacity() const { return m_total; }
    std::uint64_t availableCapacity() const { return m_available; }

    // A value by its macOS key ("NSURLVolumeIsLocalKey"): a Boolean, a number or
    // a text; an unknown key is an error.
    Expected<QVariant> resourceValue(const QString& key) const;

private:
    Volume() = default;

    QString m_mountPoint;
    QString m_type;
    QString m_source;
    QString m_options;
    std::uint64_t m_device = 0;
    bool m_readOnly = false;
    std::uint64_t m_total = 0;
    std::uint64_t m_available = 0;
};

} // namespace kx::system
