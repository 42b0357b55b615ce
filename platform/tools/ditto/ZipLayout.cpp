#include "platform/tools/ditto/ZipLayout.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <QStringDecoder>

#include <algorithm>
#include <zlib.h>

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

constexpr std::uint16_t kUnicodePathId = 0x7075;
constexpr std::uint16_t kUtf8NameFlag = 1 << 11;

// The upper half of code page 437, which a name neither flagged nor valid as
// UTF-8 is taken in, as the zip library takes it.
constexpr char16_t kCodePage437[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

QString headerName(const QByteArray& raw, std::uint64_t flags)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(raw);
    if ((flags & kUtf8NameFlag) || !utf8.hasError())
        return decoded;
    QString name;
    name.reserve(raw.size());
    for (const char byte : raw)
        name += std::uint8_t(byte) < 0x80 ? QChar(byte) : QChar(kCodePage437[std::uint8_t(byte) - 0x80]);
    return name;
}

// An entry's Unicode path field where it is one to take: its version is 1
// and its CRC-32 is that of the header name it accompanies. The first field
// of the kind counts, as the zip library takes it.
std::optional<QByteArray> unicodePath(const QByteArray& bytes, qint64 extraAt, qint64 extraLength, const QByteArray& name)
{
    for (qint64 extra = extraAt; extra + 4 <= extraAt + extraLength;) {
        const qint64 length = qint64(field(bytes, extra + 2, 2));
        if (field(bytes, extra, 2) == kUnicodePathId) {
            if (length < 5 || extra + 4 + length > extraAt + extraLength || field(bytes, extra + 4, 1) != 1
                || field(bytes, extra + 5, 4) != crc32(0, reinterpret_cast<const Bytef*>(name.constData()), uInt(name.size())))
                return std::nullopt;
            return bytes.mid(extra + 9, length - 5);
        }
        extra += 4 + length;
    }
    return std::nullopt;
}

// Where the fields of the extra field of `length` bytes at `at`, taken by
// their stated lengths, leave one to three bytes that are not all zero; none
// where they fill it, or where a field runs past its end (refused as it is).
std::optional<qint64> strayTail(const QByteArray& bytes, qint64 at, qint64 length)
{
    const qint64 end = at + length;
    qint64 extra = at;
    while (extra + 4 <= end) {
        extra += 4 + qint64(field(bytes, extra + 2, 2));
        if (extra > end)
            return std::nullopt;
    }
    for (qint64 i = extra; i < end; ++i) {
        if (bytes[i] != 0)
            return extra;
    }
    return std::nullopt;
}

// The values a zip64 field (id 1) of the extra field at `at` holds, in this
// order, for each size and the offset that its 32-bit field leaves at
// 0xffffffff; false when the field is too short for them.
bool takeZip64(const QByteArray& bytes, qint64 at, qint64 length, std::uint64_t* uncompressed, std::uint64_t* compressed,
               std::uint64_t* offset)
{
    for (qint64 extra = at; extra + 4 <= at + length;) {
        const std::uint64_t id = field(bytes, extra, 2);
        const qint64 size = qint64(field(bytes, extra + 2, 2));
        if (id == 1) {
            qint64 value = extra + 4;
            for (std::uint64_t* slot : {uncompressed, compressed, offset}) {
                if (*slot != 0xffffffff)
                    continue;
                if (value + 8 > extra + 4 + size)
                    return false;
                *slot = field(bytes, value, 8);
                value += 8;
            }
            return true;
        }
        extra += 4 + size;
    }
    return true;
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

    std::optional<ZipOverlap> check(std::uint64_t prefix, std::uint64_t expected, QHash<std::uint64_t, QString>* names)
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
            const QByteArray rawName = directory.mid(at + kCentralSize, nameLength);
            const QString name = QString::fromUtf8(rawName);
            if (!takeZip64(directory, at + kCentralSize + nameLength, extraLength, &uncompressed, &compressed, &offset))
                return ZipOverlap{name, QStringLiteral("its zip64 sizes cannot be read")};
            // Offsets count from the archive's start, past any bytes before it.
            offset = offset > std::uint64_t(m_size) - m_prefix ? std::uint64_t(m_size) + 1 : offset + m_prefix;
            const QByteArray local = read(qint64(std::min<std::uint64_t>(offset, std::uint64_t(m_size))), kLocalSize);
            if (offset > std::uint64_t(m_size) || local.size() != kLocalSize || field(local, 0, 4) != kLocalSignature)
                return ZipOverlap{name, QStringLiteral("its local header cannot be read")};
            const std::uint64_t header = std::uint64_t(kLocalSize) + field(local, 26, 2) + field(local, 28, 2);
            // The zip library takes a central Unicode path whose CRC-32 is
            // the central name's; the local header must say the same (its own
            // field, of its own name), or the central name stands, as the
            // readers that go by the local header read it.
            if (const auto central = names ? unicodePath(directory, at + kCentralSize + nameLength, extraLength, rawName)
                                           : std::nullopt) {
                const QByteArray whole = read(qint64(offset), qint64(header));
                const qint64 localName = qint64(field(local, 26, 2));
                const auto confirmed = whole.size() == qint64(header)
                    ? unicodePath(whole, kLocalSize + localName, qint64(field(local, 28, 2)), whole.mid(kLocalSize, localName))
                    : std::nullopt;
                if (confirmed != central)
                    names->insert(i, headerName(rawName, field(directory, at + 8, 2)));
            }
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

    // The stray tails of every central and local extra field, as far as the
    // directory and the local headers can be read (what cannot be is refused
    // by the reading itself). Bounded by the directory, which lies in the
    // file, and one local header an entry.
    QList<ZipSpan> strayTails(std::uint64_t prefix)
    {
        QList<ZipSpan> tails;
        if (!findDirectory() || !placeDirectory() || m_prefix != prefix)
            return tails;
        const std::uint64_t directoryAt = m_prefix + m_directoryOffset;
        const QByteArray directory = read(qint64(directoryAt), qint64(m_directorySize));
        const auto keep = [&](std::optional<qint64> tail, std::uint64_t base, qint64 end) {
            if (tail)
                tails.append(ZipSpan{base + std::uint64_t(*tail), std::uint64_t(end - *tail)});
        };
        qint64 at = 0;
        for (std::uint64_t i = 0; i < m_entries && at + kCentralSize <= directory.size()
                                  && field(directory, at, 4) == kCentralSignature; ++i) {
            const qint64 nameLength = qint64(field(directory, at + 28, 2));
            const qint64 extraLength = qint64(field(directory, at + 30, 2));
            const qint64 extraAt = at + kCentralSize + nameLength;
            const qint64 next = extraAt + extraLength + qint64(field(directory, at + 32, 2));
            if (next > directory.size())
                break;
            keep(strayTail(directory, extraAt, extraLength), directoryAt, extraAt + extraLength);
            std::uint64_t compressed = field(directory, at + 20, 4);
            std::uint64_t uncompressed = field(directory, at + 24, 4);
            std::uint64_t offset = field(directory, at + 42, 4);
            takeZip64(directory, extraAt, extraLength, &uncompressed, &compressed, &offset);
            if (offset <= std::uint64_t(m_size) - m_prefix) {
                const std::uint64_t localAt = offset + m_prefix;
                const QByteArray local = read(qint64(localAt), kLocalSize);
                if (local.size() == kLocalSize && field(local, 0, 4) == kLocalSignature) {
                    const qint64 localExtraAt = kLocalSize + qint64(field(local, 26, 2));
                    const qint64 localExtraLength = qint64(field(local, 28, 2));
                    const QByteArray header = read(qint64(localAt), localExtraAt + localExtraLength);
                    if (header.size() == localExtraAt + localExtraLength)
                        keep(strayTail(header, localExtraAt, localExtraLength), localAt, localExtraAt + localExtraLength);
                }
            }
            at = next;
        }
        return tails;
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

QList<ZipSpan> strayExtraTails(const QString& path, std::uint64_t prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Layout(file).strayTails(prefix);
}

std::optional<ZipOverlap> overlappingZipEntries(const QString& path, std::uint64_t prefix, std::uint64_t entries,
                                                QHash<std::uint64_t, QString>* headerNames)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ZipOverlap{{}, file.errorString()};
    return Layout(file).check(prefix, entries, headerNames);
}

} // namespace kx::tools
