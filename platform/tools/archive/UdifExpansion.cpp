// Expanding a UDIF image's chunks into its disk, a window at a time: into
// memory, or into a file where zero fill, gaps and all-zero windows stay
// holes, so a disk costs the chunks' real data whatever size it claims.
#include "platform/tools/archive/Udif.h"

#include "platform/core/CLocale.h"
#include "platform/system/OwnWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

namespace kx::archive {

namespace {

// Chunks are expanded through a window of this size, never whole.
constexpr std::size_t kWindow = std::size_t(1) << 20;
// What an xz chunk's decoder may use (its dictionary).
constexpr std::uint64_t kXzMemory = std::uint64_t(256) << 20;

using Emit = std::function<Expected<void>(const char* data, std::size_t length)>;

// Extends the running CRC `crc` by `length` bytes, so calls can be chained over pieces of one
// range; a new range starts from crc32(0, nullptr, 0). With a length of 0 the loop does not run
// and `crc` comes back unchanged.
std::uint32_t crcOf(uLong crc, const char* data, std::size_t length)
{
    // zlib takes at most 4 GiB at a time.
    for (std::size_t at = 0; at < length;) {
        // Pieces of 1 GiB keep the count within zlib's 32-bit uInt: 2.5 GiB goes in as 1, 1 and
        // 0.5 GiB.
        const std::size_t take = std::min<std::size_t>(std::size_t(1) << 30, length - at);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data + at), uInt(take));
        at += take;
    }
    return std::uint32_t(crc);
}

// The CRC32 of `crc`'s bytes followed by `length` zeros, without the zeros.
std::uint32_t crcWithZeros(std::uint32_t crc, std::uint64_t length)
{
    // The result comes from combining CRCs, so the cost grows with the number of bits in `length`
    // and not with `length` itself. That makes a zero fill of many gigabytes cheap to check.
    if (length == 0)
        return crc;
    const Bytef zero = 0;
    uLong zeros = crc32(0, nullptr, 0);
    uLong power = crc32(0, &zero, 1); // the CRC of 2^k zeros
    std::uint64_t powerLength = 1;
    // Walks the bits of `length`, with `power` holding the CRC of 1, 2, 4... zeros. For 5 (binary
    // 101) it takes the run of 1, passes over the run of 2 and takes the run of 4, which gives the
    // CRC of 5 zeros.
    for (std::uint64_t left = length; left != 0; left >>= 1) {
        if (left & 1)
            zeros = crc32_combine(zeros, power, z_off_t(powerLength));
        // Joining a run of zeros to itself doubles it, so `power` and `powerLength` must change
        // together.
        power = crc32_combine(power, power, z_off_t(powerLength));
        powerLength <<= 1;
    }
    return std::uint32_t(crc32_combine(crc, zeros, z_off_t(length)));
}

bool allZeros(const char* data, std::size_t length)
{
    // Comparing the range with itself shifted by one byte shows that each byte equals the next, so
    // a zero first byte makes all of them zero. The test for 0 comes first because data[0] and
    // length - 1 need at least one byte.
    return length == 0 || (data[0] == 0 && std::memcmp(data, data + 1, length - 1) == 0);
}

// Feeds `length` expanded bytes of one chunk to `emit`, a window at a time;
// the reason when the chunk does not expand to exactly that many.
Expected<void> expandChunk(QByteArrayView in, std::uint64_t length, std::uint32_t type, std::vector<char>& window,
                           const Emit& emit)
{
    std::uint64_t produced = 0;
    // A window's output, checked against what the chunk may hold.
    const auto put = [&](std::size_t got) -> Expected<void> {
        // `produced` never passes `length`, so the subtraction cannot wrap. A chunk that expands
        // too far is stopped before the surplus reaches `emit`: with a length of 1,048,576 the
        // first full window passes and one more byte is refused. The empty error text is a marker
        // that the decoders below replace with their own `wrong` message.
        if (got > length - produced)
            return unexpected(QString());
        produced += got;
        return emit(window.data(), got);
    };
    switch (type) {
    case chunk::kZeroFill:
    case chunk::kIgnore:
        // Nothing is emitted, so the caller's position stays at the chunk's start; expandWith uses
        // that to add the zeros to the CRC.
        return {}; // the disk grows with zeros
    case chunk::kRaw:
        if (std::uint64_t(in.size()) != length)
            return unexpected(QStringLiteral("a raw chunk stores %1 bytes for %2").arg(in.size()).arg(length));
        // Raw bytes go out in one piece, without the window. The caller's test for zeros therefore
        // judges the whole chunk at once, and one non-zero byte gets all of it written.
        return emit(in.data(), std::size_t(in.size()));
    case chunk::kZlib: {
        const QString wrong = QStringLiteral("a zlib chunk does not inflate to %1 bytes").arg(length);
        // avail_in is a 32-bit count, and a longer input would be cut short by the cast below.
        if (std::uint64_t(in.size()) > std::numeric_limits<uInt>::max())
            return unexpected(wrong);
        z_stream z {};
        if (inflateInit(&z) != Z_OK)
            return unexpected(wrong);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        int status = Z_OK;
        Expected<void> result;
        // Each turn offers an empty window and passes on what was filled. A chunk that exactly
        // fills the window may need one more turn, with no output, before zlib reports the end of
        // the stream.
        while (status == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(window.data());
            z.avail_out = uInt(window.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                break;
            const std::size_t got = window.size() - z.avail_out;
            if (got == 0 && status == Z_OK && z.avail_in == 0) {
                status = Z_DATA_ERROR; // the stream ends early
                break;
            }
            if (result = put(got); !result)
                break;
        }
        // Every way out of the loop is a break, so the decoder's memory is released here on
        // success and failure alike.
        inflateEnd(&z);
        // A failure with text came from `emit`, such as a write error, and is passed on as it is
        // rather than blamed on the chunk.
        if (!result && !result.error().isEmpty())
            return result;
        // Reaching the end of the stream is not enough: one that ends after 1,000,000 bytes for a
        // length of 1,048,576 is refused too.
        if (!result || status != Z_STREAM_END || produced != length)
            return unexpected(wrong);
        return {};
    }
    case chunk::kBzip2: {
        const QString wrong = QStringLiteral("a bzip2 chunk does not expand to %1 bytes").arg(length);
        if (std::uint64_t(in.size()) > std::numeric_limits<unsigned>::max())
            return unexpected(wrong);
        bz_stream b {};
        if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK)
            return unexpected(wrong);
        b.next_in = const_cast<char*>(in.data());
        b.avail_in = unsigned(in.size());
        int status = BZ_OK;
        Expected<void> result;
        while (status == BZ_OK) {
            b.next_out = window.data();
            b.avail_out = unsigned(window.size());
            status = BZ2_bzDecompress(&b);
            if (status != BZ_OK && status != BZ_STREAM_END)
                break;
            const std::size_t got = window.size() - b.avail_out;
            // libbz2 keeps answering BZ_OK when it has no input left and makes no progress, so
            // without this test a truncated chunk would loop forever.
            if (got == 0 && status == BZ_OK && b.avail_in == 0) {
                status = BZ_DATA_ERROR;
                break;
            }
            if (result = put(got); !result)
                break;
        }
        BZ2_bzDecompressEnd(&b);
        if (!result && !result.error().isEmpty())
            return result;
        if (!result || status != BZ_STREAM_END || produced != length)
            return unexpected(wrong);
        return {};
    }
    case chunk::kXz: {
        const QString wrong = QStringLiteral("an xz chunk does not expand to %1 bytes").arg(length);
        lzma_stream x = LZMA_STREAM_INIT;
        // A stream whose dictionary needs more than kXzMemory makes lzma_code fail, which ends the
        // loop and refuses the chunk.
        if (lzma_stream_decoder(&x, kXzMemory, 0) != LZMA_OK)
            return unexpected(wrong);
        x.next_in = reinterpret_cast<const uint8_t*>(in.data());
        x.avail_in = size_t(in.size());
        lzma_ret status = LZMA_OK;
        Expected<void> result;
        while (status == LZMA_OK) {
            x.next_out = reinterpret_cast<uint8_t*>(window.data());
            x.avail_out = window.size();
            // LZMA_FINISH says that all the input is already there. On a truncated chunk liblzma
            // then reports an error after repeated calls without progress, so this loop needs no
            // test of its own for that.
            status = lzma_code(&x, LZMA_FINISH);
            if (status != LZMA_OK && status != LZMA_STREAM_END)
                break;
            if (result = put(window.size() - x.avail_out); !result)
                break;
        }
        lzma_end(&x);
        if (!result && !result.error().isEmpty())
            return result;
        if (!result || status != LZMA_STREAM_END || produced != length)
            return unexpected(wrong);
        return {};
    }
    case chunk::kLzfse:
        return unexpected(QStringLiteral("LZFSE chunks cannot be expanded here"));
    case chunk::kAdc:
        return unexpected(QStringLiteral("ADC chunks cannot be expanded here"));
    default:
        break;
    }
    return unexpected(QStringLiteral("unknown chunk type 0x%1").arg(type, 8, 16, QLatin1Char('0')));
}

} // namespace

// Where the disk's bytes go. What was never written reads as zeros.
class UdifDiskSink {
public:
    virtual ~UdifDiskSink() = default;
    // Writes may come in any order and may overlap; a later one replaces the earlier bytes.
    virtual Expected<void> write(std::uint64_t at, const char* data, std::size_t length) = 0;
    // Used to compute a partition's CRC32 from the finished sectors when it could not be followed
    // while writing.
    virtual Expected<void> read(std::uint64_t at, char* into, std::size_t length) = 0;
    // Called once, last, and only after every check has passed. It gives the disk its full length,
    // including a tail that was never written.
    virtual Expected<void> finish(std::uint64_t total) = 0;
};

namespace {

class MemorySink : public UdifDiskSink {
public:
    Expected<void> write(std::uint64_t at, const char* data, std::size_t length) override
    {
        // Must come before data(), since growing the array can move its bytes.
        reach(at + length);
        std::memcpy(m_disk.data() + at, data, length);
        return {};
    }
    Expected<void> read(std::uint64_t at, char* into, std::size_t length) override
    {
        reach(at + length);
        std::memcpy(into, m_disk.constData() + at, length);
        return {};
    }
    Expected<void> finish(std::uint64_t total) override
    {
        reach(total);
        return {};
    }
    // Moves the bytes out, so it belongs after finish and the sink is not used again.
    QByteArray take() { return std::move(m_disk); }

private:
    // The disk grows as it is written, never ahead of it.
    void reach(std::uint64_t end)
    {
        const auto size = qsizetype(end);
        if (size <= m_disk.size())
            return;
        // resize leaves the new bytes uninitialised, and a gap before the next write must read as
        // zeros. With 1,024 bytes held, a write of 512 at 4,096 grows the array to 4,608 and
        // clears everything from 1,024 on before the copy.
        const qsizetype before = m_disk.size();
        m_disk.resize(size);
        std::fill(m_disk.begin() + before, m_disk.end(), '\0');
    }

    QByteArray m_disk;
};

// Relies on the file being empty at the start, so that places never written are holes that read as
// zeros.
class FileSink : public UdifDiskSink {
public:
    explicit FileSink(int fd) : m_fd(fd) {}
    Expected<void> write(std::uint64_t at, const char* data, std::size_t length) override
    {
        for (std::size_t done = 0; done < length;) {
            // pwrite may store less than asked, so the loop goes on from `done`. It also leaves
            // the descriptor's own file offset alone.
            const ssize_t put = ::pwrite(m_fd, data + done, length - done, off_t(at + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return unexpected(QStringLiteral("the expanded disk cannot be written: ") + kx::systemErrorText(errno));
            done += std::size_t(put);
        }
        return {};
    }
    Expected<void> read(std::uint64_t at, char* into, std::size_t length) override
    {
        for (std::size_t done = 0; done < length;) {
            const ssize_t got = ::pread(m_fd, into + done, length - done, off_t(at + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return unexpected(QStringLiteral("the expanded disk cannot be read: ") + kx::systemErrorText(errno));
            if (got == 0) { // past what was written: zeros
                std::memset(into + done, 0, length - done);
                break;
            }
            done += std::size_t(got);
        }
        return {};
    }
    Expected<void> finish(std::uint64_t total) override
    {
        // Extends the file to the disk's size without writing, so trailing zeros cost no room.
        if (::ftruncate(m_fd, off_t(total)) != 0)
            return unexpected(QStringLiteral("the expanded disk cannot be made: ") + kx::systemErrorText(errno));
        return {};
    }

private:
    // Borrowed: the caller keeps it open during the expansion and closes it.
    int m_fd;
};

} // namespace

// Checks run from the cheapest to the last possible: size limit, data fork CRC32, each partition's
// CRC32, then the master checksum. Bytes reach the sink before their partition is checked, so
// after an error the sink may hold part of a disk that must not be used.
Expected<void> UdifImage::expandWith(UdifDiskSink& sink, std::uint64_t limit, bool holes) const
{
    const std::uint64_t total = m_sectorCount * kSectorSize;
    // A disk of exactly `limit` bytes passes. The default of 16 GiB allows 33,554,432 sectors.
    if (total > limit)
        return unexpected(QStringLiteral("the disk's %1 bytes are more than the %2 allowed").arg(total).arg(limit));
    const QByteArrayView dataFork = m_file.sliced(qsizetype(m_dataForkOffset), qsizetype(m_dataForkLength));
    if (m_dataForkChecksumType == kUdifChecksumCrc32 && crcOf(crc32(0, nullptr, 0), dataFork.data(), std::size_t(dataFork.size())) != m_dataForkChecksum)
        return unexpected(QStringLiteral("the data fork does not match its CRC32"));
    // One buffer serves every chunk and the reading back below, so data handed to the callback is
    // valid only during that call.
    std::vector<char> window(kWindow);
    // Everything at and past this offset of the disk is still unwritten (zeros).
    std::uint64_t fresh = 0;
    QByteArray tableChecksums;
    for (qsizetype p = 0; p < m_partitions.size(); ++p) {
        const UdifPartition& partition = m_partitions[p];
        // Partitions count sectors from the start of the disk, chunks from the start of their
        // partition. A partition at sector 64 and its chunk at sector 2,048 give 32,768 +
        // 1,048,576 = byte 1,081,344.
        const std::uint64_t base = partition.firstSector * kSectorSize;
        const std::uint64_t partitionEnd = base + partition.sectorCount * kSectorSize;
        // The partition's CRC32 as its bytes are made, while its chunks come
        // in order over unwritten sectors; read back from the disk otherwise.
        bool inOrder = base >= fresh;
        std::uint32_t crc = std::uint32_t(crc32(0, nullptr, 0));
        // While inOrder holds, `crc` covers exactly the bytes from `base` up to here.
        std::uint64_t crcReached = base;
        for (qsizetype c = 0; c < partition.chunks.size(); ++c) {
            const UdifChunk& chunk = partition.chunks[c];
            const std::uint64_t at = base + chunk.firstSector * kSectorSize;
            const std::uint64_t length = chunk.sectorCount * kSectorSize;
            // A chunk that starts before this point goes back or overlaps, which a running CRC
            // cannot follow. The flag then stays false for the rest of the partition.
            if (at < crcReached)
                inOrder = false;
            if (inOrder) {
                // Sectors between two chunks count as zeros: from an end at sector 2,048 to a
                // start at 2,560, that is 262,144 of them.
                crc = crcWithZeros(crc, at - crcReached);
                crcReached = at;
            }
            std::uint64_t position = at;
            const Expected<void> done = expandChunk(
                dataFork.sliced(qsizetype(chunk.offset), qsizetype(chunk.length)), length, chunk.type, window,
                [&](const char* data, std::size_t size) -> Expected<void> {
                    // Comes before the decision to skip, because zeros left as holes still belong
                    // to the partition's CRC32.
                    if (inOrder)
                        crc = crcOf(crc, data, size);
                    // Zeros over sectors nothing wrote yet stay holes.
                    const bool skip = holes && position >= fresh && allZeros(data, size);
                    // Zeros below `fresh` are written even with `holes` set, since they may have
                    // to replace older data there.
                    if (!skip) {
                        if (auto written = sink.write(position, data, size); !written)
                            return written;
                        fresh = std::max(fresh, position + size);
                    }
                    position += size;
                    return {};
                });
            if (!done)
                return unexpected(QStringLiteral("partition %1, chunk %2: ").arg(p).arg(c) + done.error());
            if (inOrder) {
                // After a chunk of data `position` is already at the chunk's end and this adds
                // nothing; after a zero fill it is still at the start and the whole length is
                // added.
                crc = crcWithZeros(crc, at + length - position); // a zero fill's sectors
                crcReached = at + length;
            }
        }
        if (partition.checksumType == kUdifChecksumCrc32) {
            if (inOrder) {
                // Sectors after the last chunk are zeros and count as well.
                crc = crcWithZeros(crc, partitionEnd - crcReached);
            } else {
                // The partial value is dropped and the whole partition is read back, so the CRC32
                // is that of the final bytes after any overlaps.
                crc = std::uint32_t(crc32(0, nullptr, 0));
                for (std::uint64_t at = base; at < partitionEnd; at += window.size()) {
                    const std::size_t take = std::size_t(std::min<std::uint64_t>(window.size(), partitionEnd - at));
                    if (auto read = sink.read(at, window.data(), take); !read)
                        return read;
                    crc = crcOf(crc, window.data(), take);
                }
            }
            if (crc != partition.checksum)
                return unexpected(QStringLiteral("partition %1 does not match its CRC32").arg(p));
            const char be[4] = {char(partition.checksum >> 24), char(partition.checksum >> 16), char(partition.checksum >> 8),
                                char(partition.checksum)};
            // Collected in partition order for the master checksum. The stored value has just been
            // found equal to the computed one; a partition with another checksum type adds
            // nothing.
            tableChecksums.append(be, 4);
        }
        // A later partition that starts below this end counts as overlapping and gets its CRC32 by
        // reading back, even if this one left only holes there.
        fresh = std::max(fresh, partitionEnd);
    }
    if (m_masterChecksumType == kUdifChecksumCrc32
        && crcOf(crc32(0, nullptr, 0), tableChecksums.constData(), std::size_t(tableChecksums.size())) != m_masterChecksum)
        return unexpected(QStringLiteral("the master checksum does not match the partitions' CRC32s"));
    return sink.finish(total);
}

// Adds up the chunks' claimed sizes without reading their data. Sectors that two chunks share
// count twice, as they may be written twice.
std::uint64_t UdifImage::dataBytes() const
{
    std::uint64_t total = 0;
    for (const UdifPartition& partition : m_partitions) {
        for (const UdifChunk& chunk : partition.chunks) {
            if (chunk.type == chunk::kZeroFill || chunk.type == chunk::kIgnore || chunk.type == chunk::kComment
                || chunk.type == chunk::kEnd)
                continue;
            // Both the product and the sum stop at the largest 64-bit value instead of wrapping,
            // so a huge claim cannot come out as a small total.
            const std::uint64_t bytes = chunk.sectorCount > std::numeric_limits<std::uint64_t>::max() / kSectorSize
                ? std::numeric_limits<std::uint64_t>::max()
                : chunk.sectorCount * kSectorSize;
            total = bytes > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max() : total + bytes;
        }
    }
    return total;
}

Expected<QByteArray> UdifImage::expand(std::uint64_t limit) const
{
    // QByteArray sizes are signed, so a larger total could not be held whatever `limit` allows.
    if (m_sectorCount * kSectorSize > std::uint64_t(std::numeric_limits<qsizetype>::max()))
        return unexpected(QStringLiteral("the disk's %1 bytes are more than the %2 allowed").arg(m_sectorCount * kSectorSize).arg(limit));
    MemorySink sink;
    // Holes would save nothing in memory, so zeros are written like other data.
    if (auto expanded = expandWith(sink, limit, false); !expanded)
        return unexpected(expanded.error());
    return sink.take();
}

Expected<void> UdifImage::expandInto(int fd, std::uint64_t limit) const
{
    // Old contents would otherwise show through wherever the expansion leaves a hole.
    if (::ftruncate(fd, 0) != 0)
        return unexpected(QStringLiteral("the expanded disk cannot be made: ") + kx::systemErrorText(errno));
    FileSink sink(fd);
    return expandWith(sink, limit, true);
}

Expected<kx::FileDescriptor> UdifImage::expandIntoScratchFile(std::uint64_t limit) const
{
    // A file without a name where possible: nobody else can open it, and it
    // goes when it is closed, whatever ends the program.
    const auto folder = kx::system::openTemporaryFolder();
    if (!folder)
        return unexpected(QStringLiteral("no scratch file for the expanded disk: ") + folder.error());
    // Opening "." relative to the held descriptor keeps the file in that very folder, even if its
    // path changes meanwhile.
    kx::FileDescriptor file(::openat(folder->descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!file.valid()) {
        // A file system without unnamed files: a fresh name beneath the
        // held folder, gone again at once.
        QByteArray name = "/proc/self/fd/" + QByteArray::number(folder->descriptor()) + "/kx-disk-XXXXXX";
        // The /proc path leads to the same held folder. mkostemp replaces the X's in `name`
        // itself, and the unlinkat below needs that final name.
        file = kx::FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
        if (!file.valid())
            return unexpected(QStringLiteral("no scratch file for the expanded disk in %1: %2")
                                  .arg(folder->path(), kx::systemErrorText(errno)));
        ::unlinkat(folder->descriptor(), name.mid(name.lastIndexOf('/') + 1).constData(), 0);
    }
    if (auto expanded = expandInto(file.get(), limit); !expanded)
        return unexpected(expanded.error());
    // Its file offset is still 0, because the sink only uses calls that carry their own position.
    return file;
}

} // namespace kx::archive
