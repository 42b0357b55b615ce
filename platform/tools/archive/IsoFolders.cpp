#include "platform/tools/archive/IsoFolders.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstring>

namespace kx::archive {

namespace {

constexpr std::uint64_t kSector = 2048;
constexpr std::uint64_t kFirstDescriptor = 16;
// Volume descriptor sets are a handful of sectors; past this many it is no set.
constexpr std::uint64_t kMostDescriptors = 64;
// A folder tree this large is no installer's volume; walking stops there
// (libarchive meets the rest under its own limits).
constexpr int kMostFolders = 1 << 20;

std::uint32_t le32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

std::uint16_t le16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return std::uint16_t(b[0] | b[1] << 8);
}

struct Folder {
    std::uint64_t extent = 0;
    std::uint64_t size = 0;
    QString path;
};

QString nameOf(const char* record, int length, bool joliet)
{
    if (joliet) {
        QString name;
        for (int i = 0; i + 1 < length; i += 2)
            name += QChar(char16_t(std::uint8_t(record[i]) << 8 | std::uint8_t(record[i + 1])));
        return name;
    }
    return QString::fromLatin1(record, length);
}

Expected<void> checkFolder(const Folder& folder, std::uint64_t blockSize, std::uint64_t imageSize)
{
    if (folder.size > kLargestIsoFolder)
        return unexpected(QStringLiteral("the ISO image's folder \"%1\" states %2 bytes, more than the %3 a folder may hold")
                              .arg(folder.path)
                              .arg(folder.size)
                              .arg(kLargestIsoFolder));
    if (folder.extent > imageSize / blockSize || folder.size > imageSize - folder.extent * blockSize)
        return unexpected(QStringLiteral("the ISO image's folder \"%1\" states %2 bytes at block %3, beyond the image's %4 bytes")
                              .arg(folder.path)
                              .arg(folder.size)
                              .arg(folder.extent)
                              .arg(imageSize));
    return {};
}

// Walks the tree of one volume descriptor from its root folder.
Expected<void> checkTree(const IsoImageReader& read, std::uint64_t imageSize, const char* descriptor, bool joliet)
{
    const std::uint64_t blockSize = le16(descriptor + 128);
    if (blockSize == 0)
        return {};
    const char* root = descriptor + 156;
    QList<Folder> pending{{le32(root + 2), le32(root + 10), QStringLiteral("/")}};
    QSet<std::uint64_t> seen;
    QByteArray bytes;
    while (!pending.isEmpty() && seen.size() < kMostFolders) {
        const Folder folder = pending.takeLast();
        if (seen.contains(folder.extent))
            continue;
        seen.insert(folder.extent);
        if (auto checked = checkFolder(folder, blockSize, imageSize); !checked)
            return checked;
        // Read a logical block at a time: records never cross one, and a
        // zero length ends the block's records.
        for (std::uint64_t blockStart = 0; blockStart < folder.size; blockStart += blockSize) {
            const std::uint64_t blockLength = std::min(blockSize, folder.size - blockStart);
            bytes.resize(qsizetype(blockLength));
            if (!read(folder.extent * blockSize + blockStart, bytes.data(), std::size_t(blockLength)))
                return {};
            for (std::uint64_t at = 0; at < blockLength;) {
                const auto length = std::uint8_t(bytes[qsizetype(at)]);
                if (length == 0)
                    break;
                if (length < 34 || at + length > blockLength)
                    break; // not a record: libarchive refuses the folder itself
                const char* record = bytes.constData() + at;
                const int nameLength = std::uint8_t(record[32]);
                const bool isFolder = (std::uint8_t(record[25]) & 0x02) != 0;
                const bool self = nameLength == 1 && (record[33] == 0 || record[33] == 1);
                if (isFolder && !self && 33 + nameLength <= length) {
                    const QString name = nameOf(record + 33, nameLength, joliet);
                    pending.append({le32(record + 2), le32(record + 10),
                                    (folder.path == QLatin1String("/") ? QString() : folder.path) + u'/' + name});
                }
                at += length;
            }
        }
    }
    return {};
}

} // namespace

Expected<void> checkIsoFolders(const IsoImageReader& read, std::uint64_t imageSize)
{
    char descriptor[kSector];
    for (std::uint64_t sector = kFirstDescriptor; sector < kFirstDescriptor + kMostDescriptors; ++sector) {
        if ((sector + 1) * kSector > imageSize || !read(sector * kSector, descriptor, kSector))
            break;
        if (std::memcmp(descriptor + 1, "CD001", 5) != 0)
            break;
        const auto type = std::uint8_t(descriptor[0]);
        if (type == 255)
            break;
        if (type != 1 && type != 2)
            continue;
        // A supplementary descriptor with a UCS-2 escape sequence is Joliet's.
        const bool joliet = type == 2 && descriptor[88] == '%' && descriptor[89] == '/';
        if (auto checked = checkTree(read, imageSize, descriptor, joliet); !checked)
            return checked;
    }
    return {};
}

Expected<void> checkIsoFolders(QByteArrayView image)
{
    return checkIsoFolders(
        [image](std::uint64_t offset, char* into, std::size_t length) {
            if (offset > std::uint64_t(image.size()) || length > std::uint64_t(image.size()) - offset)
                return false;
            std::memcpy(into, image.data() + offset, length);
            return true;
        },
        std::uint64_t(image.size()));
}

} // namespace kx::archive
