#include "platform/tools/archive/IsoFolders.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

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

// What the walk of every tree has met so far, shared by all volume
// descriptors: a tree that another descriptor walked already is not walked
// again, and no two folders may share bytes, so the walk reads each byte of
// the image once at most, whatever the descriptors and folders state.
struct Walked {
    std::map<std::uint64_t, std::pair<std::uint64_t, QString>> folders; // start -> end, path
    std::uint64_t folderBytes = 0;
    std::uint64_t continuationBytes = 0;
};

// A Rock Ridge record's system use entries may continue elsewhere (a "CE"
// entry: block, offset and length of the next area, both byte orders).
// libarchive follows them without end when they lead back to an area met
// before, so each record's chain is followed here first: an area met twice
// is a loop, and all continuations together lie within what the image holds.
Expected<void> checkContinuations(const IsoImageReader& read, std::uint64_t imageSize, std::uint64_t blockSize,
                                  QByteArrayView area, const QString& path, Walked& walked)
{
    QSet<std::pair<std::uint64_t, std::uint64_t>> met;
    QByteArray next;
    for (int step = 0;; ++step) {
        std::optional<std::pair<std::uint64_t, std::uint64_t>> continued; // where, length
        for (qsizetype at = 0; at + 4 <= area.size();) {
            const auto length = std::uint8_t(area[at + 2]);
            if (length < 4 || at + length > area.size())
                break;
            if (area[at] == 'S' && area[at + 1] == 'T')
                break;
            if (area[at] == 'C' && area[at + 1] == 'E' && length >= 28) {
                const char* entry = area.data() + at;
                continued = std::make_pair(std::uint64_t(le32(entry + 4)) * blockSize + le32(entry + 12), std::uint64_t(le32(entry + 20)));
            }
            at += length;
        }
        if (!continued || continued->second == 0)
            return {};
        if (met.contains(*continued))
            return unexpected(QStringLiteral("the ISO image's entry \"%1\" continues its Rock Ridge entries in a loop").arg(path));
        met.insert(*continued);
        walked.continuationBytes += continued->second;
        if (continued->first > imageSize || continued->second > imageSize - continued->first || walked.continuationBytes > imageSize)
            return unexpected(QStringLiteral("the ISO image's entry \"%1\" continues its Rock Ridge entries past what the image holds")
                                  .arg(path));
        next.resize(qsizetype(continued->second));
        if (!read(continued->first, next.data(), std::size_t(next.size())))
            return {};
        area = next;
    }
}

// Walks the tree of one volume descriptor from its root folder.
Expected<void> checkTree(const IsoImageReader& read, std::uint64_t imageSize, const char* descriptor, bool joliet, Walked& walked)
{
    const std::uint64_t blockSize = le16(descriptor + 128);
    if (blockSize == 0)
        return {};
    const char* root = descriptor + 156;
    QList<Folder> pending{{le32(root + 2), le32(root + 10), QStringLiteral("/")}};
    // The bytes at the start of each record's system use area that come
    // before its entries, as the root's "SP" entry states them.
    std::optional<std::uint64_t> skip;
    QByteArray bytes;
    while (!pending.isEmpty() && walked.folders.size() < std::size_t(kMostFolders)) {
        const Folder folder = pending.takeLast();
        if (auto checked = checkFolder(folder, blockSize, imageSize); !checked)
            return checked;
        // A folder met again (its own record, a tree another descriptor
        // shares) is walked once; one whose bytes overlap another's is no
        // tree at all.
        const std::uint64_t start = folder.extent * blockSize;
        const std::uint64_t end = start + std::max<std::uint64_t>((folder.size + blockSize - 1) / blockSize * blockSize, 1);
        const auto after = walked.folders.lower_bound(start);
        if (after != walked.folders.end() && after->first == start)
            continue;
        const auto clash = after != walked.folders.end() && after->first < end ? after
                         : after != walked.folders.begin() && std::prev(after)->second.first > start ? std::prev(after)
                                                                                                   : walked.folders.end();
        if (clash != walked.folders.end())
            return unexpected(QStringLiteral("the ISO image's folders \"%1\" and \"%2\" share their bytes")
                                  .arg(clash->second.second, folder.path));
        walked.folders.emplace(start, std::make_pair(end, folder.path));
        walked.folderBytes += folder.size;
        if (walked.folderBytes > imageSize)
            return unexpected(QStringLiteral("the ISO image's folders state more than the image's %1 bytes").arg(imageSize));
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
                const QString name = 33 + nameLength <= length ? nameOf(record + 33, nameLength, joliet) : QString();
                const QString path = (folder.path == QLatin1String("/") ? QString() : folder.path) + u'/' + name;
                // The system use area follows the name and its padding byte.
                const int used = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
                if (used < length) {
                    QByteArrayView area(record + used, length - used);
                    if (!skip) {
                        // The first record of the root is its own ".": an "SP" entry there states the skip.
                        skip = area.size() >= 7 && area[0] == 'S' && area[1] == 'P' && std::uint8_t(area[4]) == 0xbe
                                && std::uint8_t(area[5]) == 0xef
                            ? std::uint64_t(std::uint8_t(area[6]))
                            : 0;
                    }
                    if (*skip < std::uint64_t(area.size())) {
                        if (auto continued = checkContinuations(read, imageSize, blockSize, area.sliced(qsizetype(*skip)),
                                                                self ? folder.path : path, walked);
                            !continued)
                            return continued;
                    }
                } else if (!skip) {
                    skip = 0;
                }
                if (isFolder && !self && 33 + nameLength <= length)
                    pending.append({le32(record + 2), le32(record + 10), path});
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
    Walked walked;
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
        if (auto checked = checkTree(read, imageSize, descriptor, joliet, walked); !checked)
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
