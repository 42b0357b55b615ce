/*
 * Writes and reads UDIF disk images held whole in memory. Writing pads the payload to whole
 * sectors, compresses it in equal chunks on several threads, and lays out the data fork, then an
 * XML resource list holding the chunk table, then a fixed-size trailer. Reading goes the other
 * way: the trailer leads to the XML, the XML to the partition tables, and the tables to chunks
 * whose ranges are checked before they are kept. Both directions rely on the same byte offsets, so
 * a change to a field's place on one side needs the same change on the other.
 */
#include "platform/tools/archive/Udif.h"

#include "platform/tools/archive/BigEndian.h"

#include <QUuid>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <atomic>
#include <thread>
#include <vector>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

namespace kx::archive {

namespace {

// The sizes are fixed by the layout: the writer asserts the first two once its fields are in
// place, and the reader refuses a trailer or table that does not match them.
constexpr qsizetype kTrailerSize = 512;
constexpr qsizetype kTableHeaderSize = 204;
constexpr qsizetype kChunkSize = 40;

std::uint32_t crc32Of(QByteArrayView bytes)
{
    // The loop steps by 1 GiB because the length goes to zlib as a 32-bit uInt; 2.5 GiB is taken
    // as 1, 1 and 0.5 GiB, each step continuing from the last value. Empty input gives 0.
    uLong crc = crc32(0, nullptr, 0);
    // zlib takes at most 4 GiB at a time.
    for (qsizetype at = 0; at < bytes.size(); at += 1 << 30) {
        const qsizetype take = std::min<qsizetype>(1 << 30, bytes.size() - at);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), uInt(take));
    }
    return std::uint32_t(crc);
}

// Takes 136 bytes in all: type, size in bits, the value, then 124 zero bytes that fill the rest of
// the fixed checksum field. The reader finds the value 8 bytes after the type for this reason.
void putChecksum(QByteArray& out, std::uint32_t crc)
{
    putU32(out, kUdifChecksumCrc32);
    putU32(out, 32);
    putU32(out, crc);
    out.append(QByteArray(124, '\0'));
}

// Each compressing case makes room for the worst case first, lets the library write in one call,
// then cuts the buffer to the length really written. Chunks that do not shrink therefore still
// fit, and may come out longer than they went in.
Expected<QByteArray> compressChunk(QByteArrayView in, DiskImageFormat format)
{
    QByteArray out;
    switch (format) {
    case DiskImageFormat::UDRO:
        return in.toByteArray();
    case DiskImageFormat::UDZO: {
        uLongf length = compressBound(uLong(in.size()));
        out.resize(qsizetype(length));
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(in.data()),
                      uLong(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            return unexpected(QStringLiteral("zlib could not compress a chunk"));
        out.truncate(qsizetype(length));
        return out;
    }
    case DiskImageFormat::UDBZ: {
        // bzip2 asks for room of the input's size plus one percent plus 600 bytes: 1,000,000 bytes
        // in need 1,010,600. With less, incompressible data could fail for lack of room.
        unsigned int length = unsigned(in.size() + in.size() / 100 + 600);
        out.resize(qsizetype(length));
        if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(in.data()), unsigned(in.size()), 9, 0, 0) != BZ_OK)
            return unexpected(QStringLiteral("bzip2 could not compress a chunk"));
        out.truncate(qsizetype(length));
        return out;
    }
    case DiskImageFormat::ULMO: {
        out.resize(qsizetype(lzma_stream_buffer_bound(size_t(in.size()))));
        size_t written = 0;
        if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, reinterpret_cast<const uint8_t*>(in.data()),
                                    size_t(in.size()), reinterpret_cast<uint8_t*>(out.data()), &written,
                                    size_t(out.size())) != LZMA_OK)
            return unexpected(QStringLiteral("xz could not compress a chunk"));
        out.truncate(qsizetype(written));
        return out;
    }
    case DiskImageFormat::ULFO:
        break;
    }
    return unexpected(QStringLiteral("ULFO images cannot be made: this system has no LZFSE compressor"));
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray out;
    // Each line carries 52 characters, which is 39 bytes of data. The breaks and tabs do no harm
    // on reading, since QByteArray::fromBase64 skips characters outside its alphabet by default.
    for (qsizetype at = 0; at < text.size(); at += 52)
        out.append("\t\t\t\t").append(text.mid(at, 52)).append('\n');
    return out;
}

// The partition name goes into the XML as text, so a name holding "&" or "<" would otherwise make
// the resource list malformed.
QByteArray xmlEscaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

} // namespace

Expected<QByteArray> writeUdif(const QByteArray& payloadIn, DiskImageFormat format, const QString& partitionName,
                               const QByteArray& licence)
{
    // Asked before anything else, so the refusal has one wording and also holds for an empty
    // payload, which has no chunks and would never reach the compressor.
    if (format == DiskImageFormat::ULFO)
        return compressChunk({}, format);
    QByteArray payload = payloadIn;
    // Sizes in the image are counted in whole sectors, so a payload 10 bytes past a sector
    // boundary gains kSectorSize - 10 zero bytes. The partition checksum is later taken over the
    // padded payload, as that is what the chunks expand to.
    if (payload.size() % qsizetype(kSectorSize))
        payload.append(QByteArray(qsizetype(kSectorSize) - payload.size() % qsizetype(kSectorSize), '\0'));
    const std::uint64_t sectors = std::uint64_t(payload.size()) / kSectorSize;
    // Rounds up: sectors for two and a half chunks make three, the last one short. An empty
    // payload makes none, and its table then holds the end marker alone.
    const std::size_t chunkCount = std::size_t((sectors + kSectorsPerChunk - 1) / kSectorsPerChunk);
    const qsizetype chunkBytes = qsizetype(kSectorsPerChunk * kSectorSize);

    // Chunks are independent: compress them on every core, then lay them out in order.
    std::vector<QByteArray> compressed(chunkCount);
    std::vector<QString> failures(chunkCount);
    // Taking an index with next++ hands each chunk to exactly one thread. A thread writes only the
    // slots of the indexes it took, and the vectors never change size meanwhile, so no lock is
    // needed.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < chunkCount; i = next++) {
            const QByteArrayView in = QByteArrayView(payload).sliced(qsizetype(i) * chunkBytes,
                std::min<qsizetype>(chunkBytes, payload.size() - qsizetype(i) * chunkBytes));
            Expected<QByteArray> out = compressChunk(in, format);
            if (out)
                compressed[i] = std::move(*out);
            else
                failures[i] = out.error();
        }
    };
    // hardware_concurrency may answer 0, which the lower bound turns into 1. The upper bound keeps
    // threads from outnumbering chunks, 3 chunks on 8 cores giving 3, and its own minimum of 1
    // keeps the clamp's bounds in order when there are no chunks.
    const std::size_t threadCount = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(chunkCount, 1));
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread does a share of the work itself; a single
    // chunk starts no thread at all.
    for (std::size_t t = 1; t < threadCount; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    // Looked at only after every thread has been joined. The failure of the lowest chunk is the
    // one returned, whichever thread finished first.
    for (const QString& failure : failures) {
        if (!failure.isEmpty())
            return unexpected(failure);
    }

    QByteArray image;
    QByteArray chunks;
    const std::uint32_t type = chunkTypeOf(format);
    // The offset is read from image.size() before the chunk is appended, so each entry points at
    // where its own bytes begin. With compressed chunks of 100 and 60 bytes the offsets are 0 and
    // 100, and the end marker gets 160.
    for (std::size_t i = 0; i < chunkCount; ++i) {
        const std::uint64_t first = std::uint64_t(i) * kSectorsPerChunk;
        putU32(chunks, type);
        putU32(chunks, 0);
        putU64(chunks, first);
        putU64(chunks, std::min(kSectorsPerChunk, sectors - first));
        putU64(chunks, std::uint64_t(image.size()));
        putU64(chunks, std::uint64_t(compressed[i].size()));
        image.append(compressed[i]);
        // Frees each chunk once it is copied, so the compressed data is not held twice in full.
        compressed[i] = QByteArray();
    }
    // The end marker has the same 40-byte form as a chunk, with the sector total as its first
    // sector and no sectors or data of its own.
    putU32(chunks, chunk::kEnd);
    putU32(chunks, 0);
    putU64(chunks, sectors);
    putU64(chunks, 0);
    putU64(chunks, std::uint64_t(image.size()));
    putU64(chunks, 0);

    // Taken over the expanded, padded payload, while the trailer's data checksum further down
    // covers the compressed bytes.
    const std::uint32_t partitionCrc = crc32Of(payload);
    QByteArray table("mish");
    putU32(table, 1);
    putU64(table, 0);                         // first sector
    putU64(table, sectors);
    putU64(table, 0);                         // data start in the data fork
    putU32(table, std::uint32_t(kSectorsPerChunk + 8)); // buffers needed
    putU32(table, 0);                         // block descriptors
    table.append(QByteArray(24, '\0'));
    putChecksum(table, partitionCrc);
    // The count includes the end marker, as the reader requires it to account for every entry that
    // follows the header.
    putU32(table, std::uint32_t(chunkCount + 1));
    // The fields before the checksum come to 64 bytes, the checksum to 136 and the count to 4,
    // which makes 204. The reader's offsets 64, 72 and 200 follow from this sum.
    Q_ASSERT(table.size() == kTableHeaderSize);
    table.append(chunks);

    const QByteArray name = xmlEscaped(partitionName);
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n\t<key>resource-fork</key>\n\t<dict>\n\t\t<key>blkx</key>\n\t\t<array>\n"
        "\t\t\t<dict>\n\t\t\t\t<key>Attributes</key>\n\t\t\t\t<string>0x0050</string>\n"
        "\t\t\t\t<key>CFName</key>\n\t\t\t\t<string>" + name + "</string>\n"
        "\t\t\t\t<key>Data</key>\n\t\t\t\t<data>\n" + base64Lines(table) + "\t\t\t\t</data>\n"
        "\t\t\t\t<key>ID</key>\n\t\t\t\t<string>-1</string>\n"
        "\t\t\t\t<key>Name</key>\n\t\t\t\t<string>" + name + "</string>\n"
        "\t\t\t</dict>\n\t\t</array>\n";
    // A software licence agreement: the "LPic" resource that names it.
    if (!licence.isEmpty())
        xml += "\t\t<key>LPic</key>\n\t\t<array>\n\t\t\t<dict>\n\t\t\t\t<key>Attributes</key>\n\t\t\t\t<string>0x0000</string>\n"
               "\t\t\t\t<key>Data</key>\n\t\t\t\t<data>\n" + base64Lines(licence) + "\t\t\t\t</data>\n"
               "\t\t\t\t<key>ID</key>\n\t\t\t\t<string>5000</string>\n"
               "\t\t\t\t<key>Name</key>\n\t\t\t\t<string></string>\n\t\t\t</dict>\n\t\t</array>\n";
    xml += "\t</dict>\n</dict>\n</plist>\n";

    // Length and checksum must be taken while `image` holds the data fork alone; the XML and the
    // trailer are appended only at the end.
    const std::uint64_t dataLength = std::uint64_t(image.size());
    const std::uint32_t dataCrc = crc32Of(image);
    // The master checksum is taken over the partition checksums, not over the data. There is one
    // partition here, so it covers just the four bytes of that checksum.
    QByteArray master;
    putU32(master, partitionCrc);

    QByteArray koly("koly");
    putU32(koly, 4);
    putU32(koly, std::uint32_t(kTrailerSize));
    putU32(koly, 1); // flattened
    putU64(koly, 0); // running data fork offset
    putU64(koly, 0); // data fork offset
    putU64(koly, dataLength);
    putU64(koly, 0); // resource fork offset and length
    putU64(koly, 0);
    putU32(koly, 1); // segment number and count
    putU32(koly, 1);
    koly.append(QUuid::createUuid().toRfc4122());
    putChecksum(koly, dataCrc);
    // The XML's offset equals the data length, because the data fork starts at 0 and the XML is
    // appended straight after it.
    putU64(koly, dataLength);
    putU64(koly, std::uint64_t(xml.size()));
    koly.append(QByteArray(120, '\0')); // code signature offset and length live here
    putChecksum(koly, crc32Of(master));
    putU32(koly, 1); // image variant: device image
    putU64(koly, sectors);
    koly.append(QByteArray(12, '\0'));
    Q_ASSERT(koly.size() == kTrailerSize);

    image.append(xml);
    image.append(koly);
    return image;
}

namespace {

// The base64 of each <data> in the "blkx" array of "resource-fork", with the
// partition's name. A small reader: only the shape the images have is taken.
struct BlkxEntry {
    QString name;
    QByteArray data;
};

// Walks the XML once, keeping the last key read and the key each open dictionary stood under,
// since a property list gives a value its meaning only by the key before it. Arrays count as
// "blkx" or "LPic" only directly in "resource-fork". The two licence pointers may be null, and
// what they would receive is then dropped.
Expected<QList<BlkxEntry>> readBlkx(QByteArrayView xmlBytes, bool* hasLicence = nullptr, QByteArray* licence = nullptr)
{
    bool inLicence = false;
    int licenceArrayDepth = -1;
    QXmlStreamReader xml(xmlBytes.toByteArray());
    QList<BlkxEntry> entries;
    QStringList keyPath; // keys of the dictionaries we are in
    QString lastKey;
    int arrayDepth = 0;
    bool inBlkx = false;
    int blkxArrayDepth = -1;
    BlkxEntry current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("key")) {
                // readElementText moves past the closing tag too, so the end-element branch below
                // does not see the end of an element read this way.
                lastKey = xml.readElementText();
                if (hasLicence && lastKey == QLatin1String("LPic") && !keyPath.isEmpty()
                    && keyPath.last() == QLatin1String("resource-fork"))
                    *hasLicence = true;
            } else if (name == QLatin1String("dict")) {
                // The outermost dictionary has no key and adds an empty string, so inside
                // "resource-fork" the path is an empty string followed by "resource-fork". One is
                // added for each dictionary opened and removed at its end, which keeps the last
                // element the innermost one.
                keyPath.append(lastKey);
                // Bounds the path that a file can make this loop build up.
                if (keyPath.size() > 32)
                    return unexpected(QStringLiteral("the property list nests too deep"));
                if (inBlkx)
                    current = BlkxEntry();
                lastKey.clear();
            } else if (name == QLatin1String("array")) {
                ++arrayDepth;
                if (lastKey == QLatin1String("LPic") && keyPath.size() >= 1
                    && keyPath.last() == QLatin1String("resource-fork")) {
                    inLicence = true;
                    licenceArrayDepth = arrayDepth;
                }
                if (lastKey == QLatin1String("blkx") && keyPath.size() >= 1
                    && keyPath.last() == QLatin1String("resource-fork")) {
                    inBlkx = true;
                    // The depth is remembered so that only the end of this same array closes the
                    // section, and not the end of another array nested in it.
                    blkxArrayDepth = arrayDepth;
                }
            } else if (inLicence && name == QLatin1String("data") && lastKey == QLatin1String("Data")) {
                // The first licence resource is the agreement.
                const QByteArray data = QByteArray::fromBase64(xml.readElementText().toLatin1());
                // Only the first licence data that decodes to something is kept; empty data leaves
                // the place open for the next.
                if (licence && licence->isEmpty())
                    *licence = data;
                lastKey.clear();
            } else if (inBlkx && name == QLatin1String("data") && lastKey == QLatin1String("Data")) {
                current.data = QByteArray::fromBase64(xml.readElementText().toLatin1());
                lastKey.clear();
            } else if (inBlkx && name == QLatin1String("string") && lastKey == QLatin1String("Name")) {
                current.name = xml.readElementText();
                lastKey.clear();
            } else {
                // A key belongs to the one value after it, so it is forgotten once another element
                // is met; kept longer, it could give a later value the wrong meaning.
                lastKey.clear();
            }
        } else if (xml.isEndElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("dict")) {
                // A dictionary ending at the array's own depth completes an entry; those inside a
                // deeper array do not count.
                if (inBlkx && arrayDepth == blkxArrayDepth)
                    entries.append(current);
                if (!keyPath.isEmpty())
                    keyPath.removeLast();
            } else if (name == QLatin1String("array")) {
                if (inBlkx && arrayDepth == blkxArrayDepth)
                    inBlkx = false;
                if (inLicence && arrayDepth == licenceArrayDepth)
                    inLicence = false;
                --arrayDepth;
            }
        }
    }
    // atEnd() is also true after an error, so the loop ends on malformed or cut-off XML as well.
    // Entries gathered until then are given up.
    if (xml.hasError())
        return unexpected(QStringLiteral("the resource list is not well-formed XML: ") + xml.errorString());
    if (entries.isEmpty())
        return unexpected(QStringLiteral("the resource list has no \"blkx\" entry"));
    return entries;
}

// Turns one decoded table into a partition and refuses it at the first range that does not fit.
// Chunk sectors are checked against the partition here; whether the partition fits the disk is for
// the caller to check.
Expected<UdifPartition> readTable(const BlkxEntry& entry, int index, std::uint64_t dataForkLength)
{
    const QByteArrayView t(entry.data);
    const QString where = QStringLiteral("partition table %1").arg(index);
    // This size check must come first: the header fields below are read at fixed offsets, the last
    // at 200, and dereferenced without a test of their own.
    if (t.size() < kTableHeaderSize || t.first(4) != QByteArrayView("mish"))
        return unexpected(where + QStringLiteral(": no \"mish\" header of 204 bytes"));
    if (*readU32(t, 4) != 1)
        return unexpected(where + QStringLiteral(": version %1 is not 1").arg(*readU32(t, 4)));
    UdifPartition partition;
    partition.name = entry.name;
    partition.firstSector = *readU64(t, 8);
    partition.sectorCount = *readU64(t, 16);
    const std::uint64_t dataStart = *readU64(t, 24);
    partition.checksumType = *readU32(t, 64);
    partition.checksum = *readU32(t, 72);
    const std::uint32_t count = *readU32(t, 200);
    // The entries must fill the table exactly: 3 of them need 204 + 120 = 324 bytes. The product
    // is taken in 64 bits so a large count cannot wrap, and the subtraction cannot go below zero
    // after the size check above.
    if (std::uint64_t(count) * kChunkSize != std::uint64_t(t.size()) - kTableHeaderSize)
        return unexpected(where + QStringLiteral(": %1 chunks do not fill its %2 bytes").arg(count).arg(t.size()));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = kTableHeaderSize + std::uint64_t(i) * kChunkSize;
        UdifChunk chunk;
        chunk.type = *readU32(t, at);
        chunk.firstSector = *readU64(t, at + 8);
        chunk.sectorCount = *readU64(t, at + 16);
        const std::uint64_t offset = *readU64(t, at + 24);
        chunk.length = *readU64(t, at + 32);
        const QString chunkWhere = where + QStringLiteral(", chunk %1").arg(i);
        // Entries behind the end marker are not looked at, and comment entries are passed over
        // before the range checks, so what their other fields hold does not matter.
        if (chunk.type == chunk::kEnd)
            break;
        if (chunk.type == chunk::kComment)
            continue;
        // The sum is tested for wrapping before it is made; otherwise a huge offset could come
        // round to a small position that seems to fit. The resulting offset counts from the start
        // of the data fork, not of the file.
        if (offset > UINT64_MAX - dataStart || !fits(dataStart + offset, chunk.length, dataForkLength))
            return unexpected(chunkWhere + QStringLiteral(": its data lies outside the data fork"));
        chunk.offset = dataStart + offset;
        if (!fits(chunk.firstSector, chunk.sectorCount, partition.sectorCount))
            return unexpected(chunkWhere + QStringLiteral(": its sectors lie outside the partition"));
        if (chunk.sectorCount > (std::uint64_t(1) << 24))
            return unexpected(chunkWhere + QStringLiteral(": %1 sectors in one chunk").arg(chunk.sectorCount));
        partition.chunks.append(chunk);
    }
    return partition;
}

// The sectors of the disk that some chunk fills, each counted once.
std::uint64_t filledSectors(const QList<UdifPartition>& partitions)
{
    // Chunks may overlap or come in any order, so their spans are sorted by start and merged.
    // Adding up the sector counts instead would count shared sectors twice and could hide a gap.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans; // first sector, end
    for (const UdifPartition& partition : partitions)
        for (const UdifChunk& chunk : partition.chunks)
            if (chunk.sectorCount > 0) {
                // Both lie inside the disk, which was checked to have fewer sectors than fit in 64 bits.
                const std::uint64_t first = partition.firstSector + chunk.firstSector;
                spans.emplace_back(first, first + chunk.sectorCount);
            }
    std::sort(spans.begin(), spans.end());
    std::uint64_t filled = 0;
    std::uint64_t reached = 0;
    // `reached` is the furthest end so far. For 0-8, 4-12 and 20-24 the sum grows by 8, then by 4
    // for the part beyond 8, then by 4, giving 16; a span wholly behind `reached` adds nothing.
    for (const auto& [first, end] : spans) {
        if (end <= reached)
            continue;
        filled += end - std::max(first, reached);
        reached = end;
    }
    return filled;
}

} // namespace

// Checks run from the outside in, each resting on the one before: the trailer, the ranges it
// names, then every table. Checksums are stored with their types and not compared here.
Expected<UdifImage> UdifImage::read(QByteArrayView file)
{
    if (file.size() < kTrailerSize)
        return unexpected(QStringLiteral("the file is smaller than a UDIF trailer"));
    // Everything the trailer points at must end before this position, so neither the data fork nor
    // the XML can overlap the trailer.
    const std::uint64_t trailerAt = std::uint64_t(file.size() - kTrailerSize);
    const QByteArrayView koly = file.sliced(qsizetype(trailerAt));
    if (koly.first(4) != QByteArrayView("koly"))
        return unexpected(QStringLiteral("no \"koly\" trailer"));
    if (*readU32(koly, 8) != kTrailerSize)
        return unexpected(QStringLiteral("the trailer's header size %1 is not 512").arg(*readU32(koly, 8)));
    UdifImage image;
    image.m_file = file;
    image.m_dataForkOffset = *readU64(koly, 24);
    image.m_dataForkLength = *readU64(koly, 32);
    image.m_dataForkChecksumType = *readU32(koly, 80);
    image.m_dataForkChecksum = *readU32(koly, 88);
    const std::uint64_t xmlOffset = *readU64(koly, 216);
    const std::uint64_t xmlLength = *readU64(koly, 224);
    image.m_masterChecksumType = *readU32(koly, 352);
    image.m_masterChecksum = *readU32(koly, 360);
    image.m_sectorCount = *readU64(koly, 492);
    if (!fits(image.m_dataForkOffset, image.m_dataForkLength, trailerAt))
        return unexpected(QStringLiteral("the data fork lies outside the file"));
    if (!fits(xmlOffset, xmlLength, trailerAt) || xmlLength == 0)
        return unexpected(QStringLiteral("the resource list lies outside the file"));
    // Keeps the disk's size in bytes within 64 bits, and with it the sums of sector numbers made
    // later.
    if (image.m_sectorCount > UINT64_MAX / kSectorSize)
        return unexpected(QStringLiteral("the trailer claims %1 sectors").arg(image.m_sectorCount));

    const Expected<QList<BlkxEntry>> entries =
        readBlkx(file.sliced(qsizetype(xmlOffset), qsizetype(xmlLength)), &image.m_hasLicence, &image.m_licence);
    if (!entries)
        return unexpected(entries.error());
    for (qsizetype i = 0; i < entries->size(); ++i) {
        Expected<UdifPartition> partition = readTable(entries->at(i), int(i), image.m_dataForkLength);
        if (!partition)
            return unexpected(partition.error());
        // Has to hold for every partition before filledSectors adds its first sector to those of
        // its chunks.
        if (!fits(partition->firstSector, partition->sectorCount, image.m_sectorCount))
            return unexpected(QStringLiteral("partition table %1: its sectors lie outside the disk").arg(i));
        image.m_partitions.append(*partition);
    }
    // Every sector of the disk must be one a chunk fills: the disk is made
    // as its chunks are expanded, so a claim beyond them would cost memory
    // that nothing in the image accounts for.
    if (const std::uint64_t filled = filledSectors(image.m_partitions); filled < image.m_sectorCount)
        return unexpected(QStringLiteral("the trailer claims %1 sectors, but the chunks fill only %2 of them")
                              .arg(image.m_sectorCount)
                              .arg(filled));
    return image;
}

DiskImageFormat UdifImage::format() const
{
    // Not every chunk type need stand for a format, so the first chunk that has one decides. An
    // image without any such chunk, an empty one included, is reported as UDRO.
    for (const UdifPartition& partition : m_partitions) {
        for (const UdifChunk& chunk : partition.chunks) {
            if (const auto format = formatOfChunkType(chunk.type))
                return *format;
        }
    }
    return DiskImageFormat::UDRO;
}

} // namespace kx::archive
