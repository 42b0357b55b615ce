#include "platform/tools/ditto/ZipLayout.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

namespace kx::tools {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kLocatorSize = 20;
constexpr qint64 kZip64EndSize = 56;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;
constexpr qint64 kMostComment = 0xffff;

// Little-endian fields of a record read whole; a read past its end gives 0,
// and every record's length is checked before its fields are read.
std::uint64_t field(const QByteArray& bytes, qint64 at, int size)
{
    std::uint64_t value = 0;
    if (at < 0 || at + size > bytes.size())
        return 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

class Layout {
public:
    explicit Layout(QFile& file) : m_file(file), m_size(file.size()) {}

    ZipStart start()
    {
        if (!findDirectory())
            return {};
        if (!placeDirectory())
            return {std::nullopt, ZipOverlap{{}, QStringLiteral("the archive's central directory does not lie where its end record places it")}};
        return {m_prefix, std::nullopt};
    }

    std::optional<ZipOverlap> check(std::uint64_t prefix, std::uint64_t expected)
    {
        if (!findDirectory() || !placeDirectory() || m_prefix != prefix)
            return ZipOverlap{{}, QStringLiteral("the archive's central directory cannot be read")};
        if (m_entries != expected)
            return ZipOverlap{{}, QStringLiteral("the archive's central directory does not hold the %1 entries it states")
                                       .arg(expected)};
        // Every central entry is read before any byte of the archive is
        // trusted; the directory lies inside the file, so this is bounded by it.
        const QByteArray directory = read(qint64(m_prefix + m_directoryOffset), qint64(m_directorySize));
        if (directory.size() != qint64(m_directorySize))
            return ZipOverlap{{}, QStringLiteral("the archive's central directory cannot be read")};
        QList<Range> ranges;
        qint64 at = 0;
        for (std::uint64_t i = 0; i < m_entries; ++i) {
            if (at + kCentralSize > directory.size() || field(directory, at, 4) != kCentralSignature)
                return ZipOverlap{{}, QStringLiteral("the central directory's entry %1 cannot be read").arg(i)};
            std::uint64_t compressed = field(directory, at + 20, 4);
            std::uint64_t uncompressed = field(directory, at + 24, 4);
            const qint64 nameLength = qint64(field(directory, at + 28, 2));
            const qint64 extraLength = qint64(field(directory, at + 30, 2));
            const qint64 commentLength = qint64(field(directory, at + 32, 2));
            std::uint64_t offset = field(directory, at + 42, 4);
            const qint64 next = at + kCentralSize + nameLength + extraLength + commentLength;
            if (next > directory.size())
                return ZipOverlap{{}, QStringLiteral("the central directory's entry %1 cannot be read").arg(i)};
            const QString name = QString::fromUtf8(directory.mid(at + kCentralSize, nameLength));
            // A zip64 field holds, in this order, each size and the offset
            // that its 32-bit field leaves at 0xffffffff.
            for (qint64 extra = at + kCentralSize + nameLength; extra + 4 <= at + kCentralSize + nameLength + extraLength;) {
                const std::uint64_t id = field(directory, extra, 2);
                const qint64 length = qint64(field(directory, extra + 2, 2));
                if (id == 1) {
                    qint64 value = extra + 4;
                    for (std::uint64_t* slot : {&uncompressed, &compressed, &offset}) {
                        if (*slot != 0xffffffff)
                            continue;
                        if (value + 8 > extra + 4 + length)
                            return ZipOverlap{name, QStringLiteral("its zip64 sizes cannot be read")};
                        *slot = field(directory, value, 8);
                        value += 8;
                    }
                    break;
                }
                extra += 4 + length;
            }
            // Offsets count from the archive's start, past any bytes before it.
            offset = offset > std::uint64_t(m_size) - m_prefix ? std::uint64_t(m_size) + 1 : offset + m_prefix;
            const QByteArray local = read(qint64(std::min<std::uint64_t>(offset, std::uint64_t(m_size))), kLocalSize);
            if (offset > std::uint64_t(m_size) || local.size() != kLocalSize || field(local, 0, 4) != kLocalSignature)
                return ZipOverlap{name, QStringLiteral("its local header cannot be read")};
            const std::uint64_t header = std::uint64_t(kLocalSize) + field(local, 26, 2) + field(local, 28, 2);
            if (compressed > std::uint64_t(m_size) || offset + header + compressed > std::uint64_t(m_size))
                return ZipOverlap{name, QStringLiteral("its bytes run past the end of the archive")};
            ranges.append(Range{offset, offset + header + compressed, name});
            at = next;
        }
        ranges.append(Range{m_prefix + m_directoryOffset, m_prefix + m_directoryOffset + m_directorySize, QString()});
        // In directory order where they start together: the later entry is the one refused.
        std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
        for (qsizetype i = 1; i < ranges.size(); ++i) {
            const Range& before = ranges[i - 1];
            const Range& range = ranges[i];
            if (range.start >= before.end)
                continue;
            if (range.name.isEmpty() || before.name.isEmpty()) {
                const QString& entry = range.name.isEmpty() ? before.name : range.name;
                return ZipOverlap{entry, QStringLiteral("its bytes overlap the archive's central directory")};
            }
            return ZipOverlap{range.name, QStringLiteral("its bytes overlap those of the entry %1").arg(before.name)};
        }
        return std::nullopt;
    }

private:
    struct Range {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        QString name;   // empty: the central directory
    };

    QByteArray read(qint64 at, qint64 length)
    {
        if (at < 0 || length < 0 || at > m_size || length > m_size - at || !m_file.seek(at))
            return {};
        return m_file.read(length);
    }

    // The end record nearest the file's end whose comment fits inside the
    // file, as unzip takes it (a mail or a download may add bytes after the
    // comment), and the zip64 record it points to. Where the directory ends
    // is where the record that describes it begins.
    bool findDirectory()
    {
        const qint64 tail = std::min(m_size, kEndSize + kMostComment);
        const QByteArray bytes = read(m_size - tail, tail);
        if (bytes.size() != tail)
            return false;
        qint64 end = -1;
        for (qint64 at = tail - kEndSize; at >= 0; --at) {
            if (field(bytes, at, 4) == kEndSignature && at + kEndSize + qint64(field(bytes, at + 20, 2)) <= tail) {
                end = at;
                break;
            }
        }
        if (end < 0)
            return false;
        m_entries = field(bytes, end + 10, 2);
        m_directorySize = field(bytes, end + 12, 4);
        m_directoryOffset = field(bytes, end + 16, 4);
        const qint64 endOffset = m_size - tail + end;
        m_directoryEnd = std::uint64_t(endOffset);
        m_zip64At.reset();
        if (m_entries == 0xffff || m_directorySize == 0xffffffff || m_directoryOffset == 0xffffffff) {
            const QByteArray locator = read(endOffset - kLocatorSize, kLocatorSize);
            if (locator.size() != kLocatorSize || field(locator, 0, 4) != kZip64LocatorSignature)
                return false;
            // The locator's offset is stated from the archive's start too:
            // the record is taken where it stands, just before the locator,
            // and else where the offset says.
            const std::uint64_t stated = field(locator, 8, 8);
            std::uint64_t at = std::uint64_t(endOffset - kLocatorSize - kZip64EndSize);
            QByteArray record = read(qint64(std::min<std::uint64_t>(at, std::uint64_t(m_size))), kZip64EndSize);
            if (endOffset < kLocatorSize + kZip64EndSize || record.size() != kZip64EndSize
                || field(record, 0, 4) != kZip64EndSignature) {
                at = stated;
                record = read(qint64(std::min<std::uint64_t>(at, std::uint64_t(m_size))), kZip64EndSize);
            }
            if (at > std::uint64_t(m_size) || record.size() != kZip64EndSize || field(record, 0, 4) != kZip64EndSignature)
                return false;
            m_entries = field(record, 32, 8);
            m_directorySize = field(record, 40, 8);
            m_directoryOffset = field(record, 48, 8);
            m_directoryEnd = at;
            m_zip64At = stated;
        }
        return true;
    }

    // The bytes before the archive's first entry, as unzip finds them: the
    // distance between where the directory stands (just before the record
    // describing it) and where its offset places it. A directory found where
    // its offset places it is taken there, whatever lies after it.
    bool placeDirectory()
    {
        m_prefix = 0;
        if (m_directorySize > m_directoryEnd)
            return false;
        const std::uint64_t standing = m_directoryEnd - m_directorySize;
        if (standing > m_directoryOffset && !centralAt(m_directoryOffset))
            m_prefix = standing - m_directoryOffset;
        if (m_zip64At && *m_zip64At + m_prefix != m_directoryEnd && m_prefix != 0)
            return false;
        // Each central entry takes 46 bytes at least.
        return m_directoryOffset <= std::uint64_t(m_size) - m_prefix
            && m_directorySize <= std::uint64_t(m_size) - m_prefix - m_directoryOffset
            && m_entries <= m_directorySize / std::uint64_t(kCentralSize)
            && (m_entries == 0 || centralAt(m_prefix + m_directoryOffset));
    }

    bool centralAt(std::uint64_t at)
    {
        const QByteArray signature = read(qint64(std::min<std::uint64_t>(at, std::uint64_t(m_size))), 4);
        return at <= std::uint64_t(m_size) && field(signature, 0, 4) == kCentralSignature;
    }

    QFile& m_file;
    qint64 m_size;
    std::uint64_t m_entries = 0;
    std::uint64_t m_directorySize = 0;
    std::uint64_t m_directoryOffset = 0;
    std::uint64_t m_directoryEnd = 0;          // where the record describing the directory begins
    std::optional<std::uint64_t> m_zip64At;    // the zip64 record's offset, as the locator states it
    std::uint64_t m_prefix = 0;
};

} // namespace

ZipStart zipStart(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Layout(file).start();
}

std::optional<ZipOverlap> overlappingZipEntries(const QString& path, std::uint64_t prefix, std::uint64_t entries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ZipOverlap{{}, file.errorString()};
    return Layout(file).check(prefix, entries);
}

} // namespace kx::tools
