// UDIF disk images: a data fork of chunks, an XML property list whose
// "resource-fork" → "blkx" array holds one partition table ("mish") per
// partition, and the 512-byte "koly" trailer at the end of the file.
//
// A partition table (204 bytes, then 40 bytes per chunk) gives the first
// sector and sector count of its partition, where its data starts in the data
// fork, and the CRC32 of the partition's expanded bytes; each chunk names its
// type (raw, zero fill, zlib, bzip2, LZFSE, xz, end), its sectors and its
// stored bytes. The trailer names the data fork and the XML with their
// lengths, the data fork's CRC32, the master checksum (the CRC32 of the
// partition tables' CRC32s, each as four big-endian bytes), the sector count
// and, at 0x128, the room of a code signature.
//
// The images written here hold one partition: an ISO 9660 image (the platform
// reads it as it reads any UDIF image; nothing here writes HFS+ or APFS), cut
// into chunks of 2,048 sectors that are compressed on all cores.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileDescriptor.h"
#include "platform/tools/archive/DiskImageFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace kx::archive {

// The checksum type of a CRC-32, in the trailer and in each partition.
inline constexpr std::uint32_t kUdifChecksumCrc32 = 2;

class UdifDiskSink;

inline constexpr std::uint64_t kSectorSize = 512;
inline constexpr std::uint64_t kSectorsPerChunk = 2048;

// The image of `payload` (a whole disk: any multiple of 512 bytes; a tail is
// padded with zeros). ULFO cannot be written (there is no LZFSE encoder).
// With `licence`, the image carries it as a software licence agreement (an
// "LPic" resource).
Expected<QByteArray> writeUdif(const QByteArray& payload, DiskImageFormat format, const QString& partitionName,
                               const QByteArray& licence = {});

struct UdifChunk {
    std::uint32_t type = 0;
    std::uint64_t firstSector = 0; // within the partition
    std::uint64_t sectorCount = 0;
    std::uint64_t offset = 0; // within the data fork
    std::uint64_t length = 0;
};

struct UdifPartition {
    QString name;
    std::uint64_t firstSector = 0;
    std::uint64_t sectorCount = 0;
    std::uint32_t checksumType = 0; // 2: CRC32
    std::uint32_t checksum = 0;
    QList<UdifChunk> chunks;
};

class UdifImage {
public:
    static constexpr std::uint64_t kDefaultExpandLimit = std::uint64_t(16) << 30;

    // Checks the trailer, the property list and every partition table; chunk
    // data is checked when expanded. `file` must outlive the image.
    static Expected<UdifImage> read(QByteArrayView file);

    const QList<UdifPartition>& partitions() const { return m_partitions; }
    std::uint64_t sectorCount() const { return m_sectorCount; }
    std::uint32_t dataForkChecksum() const { return m_dataForkChecksum; }
    std::uint32_t masterChecksum() const { return m_masterChecksum; }
    // The format its compressed chunks name; UDRO when none is compressed.
    DiskImageFormat format() const;
    // Whether a software licence agreement (an "LPic" resource) comes with the image.
    bool hasLicence() const { return m_hasLicence; }
    // The agreement's bytes (the first "LPic" resource's data).
    const QByteArray& licence() const { return m_licence; }

    // The most bytes expanding the disk can write: what its chunks of data
    // expand to (zero fill writes nothing, and all-zero stretches of data
    // may stay holes). Known before anything is expanded.
    std::uint64_t dataBytes() const;

    // The disk's bytes, every partition at its sectors, checked against the
    // chunk lengths and all the CRC32s; refused when the disk is larger than `limit`.
    // The whole disk is held in memory: for small disks only.
    Expected<QByteArray> expand(std::uint64_t limit = kDefaultExpandLimit) const;
    // The same disk written into the file `fd` (emptied first), checked the
    // same way. Zero fill, the gaps between chunks and every all-zero stretch
    // stay holes of a sparse file, and chunks are expanded a window at a
    // time, so memory and room on disk go with the chunks' real data, never
    // with the size the disk claims.
    Expected<void> expandInto(int fd, std::uint64_t limit = kDefaultExpandLimit) const;
    // The same into a new file of the temporary folder that has no name
    // (made without one where the file system allows, else removed at once),
    // so it goes when the descriptor is closed.
    Expected<kx::FileDescriptor> expandIntoScratchFile(std::uint64_t limit = kDefaultExpandLimit) const;

private:
    Expected<void> expandWith(UdifDiskSink& sink, std::uint64_t limit, bool holes) const;

    QByteArrayView m_file;
    std::uint64_t m_dataForkOffset = 0;
    std::uint64_t m_dataForkLength = 0;
    std::uint64_t m_sectorCount = 0;
    bool m_hasLicence = false;
    QByteArray m_licence;
    std::uint32_t m_dataForkChecksumType = 0;
    std::uint32_t m_dataForkChecksum = 0;
    std::uint32_t m_masterChecksumType = 0;
    std::uint32_t m_masterChecksum = 0;
    QList<UdifPartition> m_partitions;
};

} // namespace kx::archive
