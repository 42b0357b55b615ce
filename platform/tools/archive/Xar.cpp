/*
 * Builds and takes apart xar containers: a fixed header, a zlib-compressed XML table of contents,
 * and a heap of raw bytes that the table points into. Writing lays out the heap offsets first,
 * renders the table with them, compresses and digests it, and only then asks for a signature and
 * appends the data. Reading goes the other way: header, inflation, XML parse, then the table's
 * digest, since the parsed table says where that digest lies. An archive holds a view of the
 * caller's bytes, and its offsets count from the heap's start. File contents are untouched until a
 * reader is opened on an entry; it yields pieces and checks size and digest on the way.
 */
#include "platform/tools/archive/Xar.h"

#include "platform/tools/archive/BigEndian.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <map>
#include <new>
#include <zlib.h>

namespace kx::archive {

namespace {

// The epoch of the table of contents' signing time.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);


constexpr std::uint32_t kMagic = 0x78617221; // "xar!"
// The sum of the fields writeXar puts down: 4 for the magic, 2 for the header size, 2 for the
// version, 8 and 8 for the two lengths and 4 for the algorithm.
constexpr std::uint16_t kXarHeaderSize = 28;
// Also the heap offset at which writeXar places the signature, as the digest comes first.
constexpr qsizetype kChecksumSize = 20;
const QString kXmlDsig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");

QByteArray sha1(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

// Converts to UTC before formatting, because the trailing Z is a quoted literal and would
// otherwise be put after a local time.
QString timeText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// A folder of the table with the files and folders it holds, in the order given.
struct TocNode {
    // Points into the list given to writeXar, so that list has to outlive the tree. It stays null
    // for the root, which stands for no stored file.
    const XarFile* file = nullptr;
    // Counted from the heap's start; set for files only, and not written out for folders.
    std::uint64_t offset = 0;
    // The map sorts by name, so the caller's order is kept separately. Each name here has its
    // entry in the map.
    QList<QString> order;
    std::map<QString, TocNode> children;
};

// Writes one entry and then recurses into its children inside the same element. The counter is
// passed by reference so that ids stay unique over the whole tree: a folder takes its id before
// what it holds, for example 1 for a folder, 2 and 3 for its files and 4 for the next top-level
// entry. The node must have its file set, so the root cannot be passed.
void writeNode(QXmlStreamWriter& xml, const QString& name, const TocNode& node, int& nextId)
{
    xml.writeStartElement(QStringLiteral("file"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(nextId++));
    const XarFile& file = *node.file;
    if (!file.folder) {
        // The hash is raw bytes; the table holds it as hexadecimal text.
        const QByteArray digest = sha1(file.data).toHex();
        xml.writeStartElement(QStringLiteral("data"));
        xml.writeTextElement(QStringLiteral("length"), QString::number(file.data.size()));
        xml.writeTextElement(QStringLiteral("offset"), QString::number(node.offset));
        xml.writeTextElement(QStringLiteral("size"), QString::number(file.data.size()));
        // An empty element closes itself, yet the attribute written next still attaches to it.
        // That is why no end element follows.
        xml.writeEmptyElement(QStringLiteral("encoding"));
        xml.writeAttribute(QStringLiteral("style"), QStringLiteral("application/octet-stream"));
        // Files are stored unencoded, so the extracted and the archived bytes are the same and one
        // digest serves both.
        for (const char* element : {"extracted-checksum", "archived-checksum"}) {
            xml.writeStartElement(QLatin1String(element));
            xml.writeAttribute(QStringLiteral("style"), QStringLiteral("sha1"));
            xml.writeCharacters(QString::fromLatin1(digest));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // Keeps the permission bits, with setuid, setgid and sticky, and drops file type bits. The
    // value is written in octal behind a zero: 0100644 becomes "0644".
    xml.writeTextElement(QStringLiteral("mode"), QStringLiteral("0%1").arg(file.mode & 07777, 0, 8));
    xml.writeTextElement(QStringLiteral("uid"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("user"), QStringLiteral("root"));
    xml.writeTextElement(QStringLiteral("gid"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("group"), QStringLiteral("wheel"));
    xml.writeTextElement(QStringLiteral("mtime"), timeText(file.modified));
    xml.writeTextElement(QStringLiteral("name"), name);
    xml.writeTextElement(QStringLiteral("type"), file.folder ? QStringLiteral("directory") : QStringLiteral("file"));
    for (const QString& child : node.order)
        writeNode(xml, child, node.children.at(child), nextId);
    xml.writeEndElement();
}

Expected<QByteArray> deflateAll(const QByteArray& plain)
{
    // On input to compress2 this is the room available, on return the bytes used. Starting from
    // compressBound leaves enough room for input that does not shrink.
    uLongf length = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(length), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(plain.constData()),
                  uLong(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return unexpected(QStringLiteral("the table of contents could not be compressed"));
    out.truncate(qsizetype(length));
    return out;
}

// Exactly `expected` bytes out of a zlib stream, or nothing.
std::optional<QByteArray> inflateExactly(QByteArrayView compressed, std::uint64_t expected)
{
    // The whole result is allocated before anything is inflated, so the caller has to bound the
    // expected size first; read does so with kMaxTableBytes.
    QByteArray out(qsizetype(expected), '\0');
    uLongf length = uLongf(expected);
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                  reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size()));
    // A stream that holds more than expected makes uncompress report an error, while a shorter one
    // succeeds with a smaller length. Both tests are needed to catch both cases.
    if (status != Z_OK || length != expected)
        return std::nullopt;
    return out;
}

} // namespace

// Makes three passes: the first builds the tree and assigns offsets, the second writes the table,
// the last appends the data. A folder has to be listed before its contents, and the first problem
// found is returned instead of an archive. The result is built whole in memory.
Expected<QByteArray> writeXar(const QList<XarFile>& files, const std::optional<XarSigning>& signing, const QDateTime& created)
{
    TocNode root;
    // The first file starts behind the digest and the reserved signature: at 20 unsigned, or at 20
    // + 256 = 276 with a 256-byte signature.
    std::uint64_t heapOffset = kChecksumSize + (signing ? std::uint64_t(signing->signatureSize) : 0);
    for (const XarFile& file : files) {
        // Descends from the root for each path. Pointers to nodes stay valid while siblings are
        // added, since std::map does not move its elements.
        TocNode* parent = &root;
        const QStringList parts = file.path.split(QLatin1Char('/'));
        // Stops before the last part, which is the entry's own name. For "Sample.pkg/Payload" it
        // looks up "Sample.pkg" only, and that must already be there as a folder.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const auto found = parent->children.find(parts[i]);
            if (found == parent->children.end() || !found->second.file || !found->second.file->folder)
                return unexpected(QStringLiteral("\"%1\" comes before its folder").arg(file.path));
            parent = &found->second;
        }
        const QString& name = parts.last();
        // Refuses a path that is empty or ends in a slash, both of which leave an empty last part,
        // and a second entry with the same name in one folder.
        if (name.isEmpty() || parent->children.count(name))
            return unexpected(QStringLiteral("\"%1\" cannot be stored").arg(file.path));
        TocNode& node = parent->children[name];
        parent->order.append(name);
        node.file = &file;
        if (!file.folder) {
            // Offsets follow the order of the list, not of the tree. The loop that appends the
            // data at the end must walk the same list and skip folders in the same way, or the
            // table would point at the wrong bytes.
            node.offset = heapOffset;
            heapOffset += std::uint64_t(file.data.size());
        }
    }

    QByteArray tocText;
    QXmlStreamWriter xml(&tocText);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("xar"));
    xml.writeStartElement(QStringLiteral("toc"));
    xml.writeStartElement(QStringLiteral("checksum"));
    xml.writeAttribute(QStringLiteral("style"), QStringLiteral("sha1"));
    xml.writeTextElement(QStringLiteral("offset"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("size"), QString::number(kChecksumSize));
    xml.writeEndElement();
    // Unlike the files' modification times, this one is written without a trailing Z, although it
    // is UTC as well.
    xml.writeTextElement(QStringLiteral("creation-time"), created.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    if (signing) {
        xml.writeStartElement(QStringLiteral("signature"));
        xml.writeAttribute(QStringLiteral("style"), QStringLiteral("RSA"));
        // The signature's place and size go into the table before it exists, because it signs a
        // digest of this very table.
        xml.writeTextElement(QStringLiteral("offset"), QString::number(kChecksumSize));
        xml.writeTextElement(QStringLiteral("size"), QString::number(signing->signatureSize));
        xml.writeStartElement(QStringLiteral("KeyInfo"));
        // Called after the element is started, so the namespace is declared on KeyInfo and covers
        // the certificates inside it.
        xml.writeDefaultNamespace(kXmlDsig);
        xml.writeStartElement(QStringLiteral("X509Data"));
        for (const QByteArray& certificate : signing->certificates)
            xml.writeTextElement(QStringLiteral("X509Certificate"), QString::fromLatin1(certificate.toBase64()));
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
        // Written as seconds with three decimals: a stamp at 2001-01-02 00:00 UTC becomes
        // "86400.000".
        if (signing->timestamp)
            xml.writeTextElement(QStringLiteral("signature-creation-time"),
                                 QString::number(double(kReferenceDate.msecsTo(signing->timestamp->toUTC())) / 1000.0, 'f', 3));
    }
    // The root has no file of its own, so its children are written from here instead of passing
    // the root to writeNode.
    int nextId = 1;
    for (const QString& name : root.order)
        writeNode(xml, name, root.children.at(name), nextId);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();

    const Expected<QByteArray> compressed = deflateAll(tocText);
    if (!compressed)
        return compressed;
    // Taken over the compressed bytes, exactly as they are stored. Compressing the text again
    // later could yield other bytes, so the same buffer is both digested and appended.
    const QByteArray digest = sha1(*compressed);

    QByteArray out;
    // The order and widths of these writes are the layout that read expects at offsets 0, 4, 6, 8,
    // 16 and 24.
    putU32(out, kMagic);
    putU16(out, kXarHeaderSize);
    putU16(out, 1);
    putU64(out, std::uint64_t(compressed->size()));
    putU64(out, std::uint64_t(tocText.size()));
    putU32(out, 1);
    out.append(*compressed);
    out.append(digest);
    if (signing) {
        const Expected<QByteArray> signature = signing->sign(digest);
        if (!signature)
            return signature;
        // The offsets of the files are already fixed in the digested table. A signature of another
        // length would shift the data away from them, and correcting the table would change the
        // digest that was signed.
        if (signature->size() != signing->signatureSize)
            return unexpected(QStringLiteral("the signature takes %1 bytes, not the %2 reserved")
                                  .arg(signature->size()).arg(signing->signatureSize));
        out.append(*signature);
    }
    for (const XarFile& file : files) {
        if (!file.folder)
            out.append(file.data);
    }
    return out;
}

namespace {

// Reads a decimal number with surrounding white space allowed. Text that is empty, negative or too
// large for 64 bits clears the flag and gives 0, so callers look at the flag before they use the
// value.
std::uint64_t number(const QString& text, bool& ok)
{
    return text.trimmed().toULongLong(&ok);
}

// Walks the table once, front to back, and collects what read needs. Each helper is entered on a
// start element and on success leaves with that element consumed, which keeps the loops in step
// with the nesting. It judges form only; whether the ranges lie in the heap is for the caller to
// test.
class TocParser {
public:
    TocParser(const QByteArray& toc) : m_xml(toc) {}

    // Set when run returns false; the other results are then incomplete.
    QString error;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> checksum; // offset, size
    QString checksumStyle;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> signature;
    QString signatureStyle;
    QList<QByteArray> certificates;
    std::optional<QDateTime> signatureTime;
    QList<XarEntry> entries;

    // Must be called once, before the results are read. Elements of the table that it does not
    // know are skipped whole.
    bool run()
    {
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("xar"))
            return fail(QStringLiteral("the table of contents has no <xar> element"));
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("toc"))
            return fail(QStringLiteral("the table of contents has no <toc> element"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("checksum")) {
                // Attributes belong to the current start element and are gone once the reader
                // moves on, so the style is taken before the range is read.
                checksumStyle = m_xml.attributes().value(QLatin1String("style")).toString();
                if (!readRange(checksum))
                    return false;
            } else if (m_xml.name() == QLatin1String("signature")) {
                signatureStyle = m_xml.attributes().value(QLatin1String("style")).toString();
                if (!readSignature())
                    return false;
            } else if (m_xml.name() == QLatin1String("signature-creation-time")) {
                bool number = false;
                const double seconds = m_xml.readElementText().trimmed().toDouble(&number);
                // A time that is no number, or lies beyond any calendar, is no stamp.
                if (number && seconds > -1e11 && seconds < 1e11)
                    signatureTime = kReferenceDate.addMSecs(qint64(seconds * 1000.0));
            } else if (m_xml.name() == QLatin1String("file")) {
                if (!readFile(QString(), 0))
                    return false;
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // The loop ends both at the closing tag and on broken XML, and only this test tells them
        // apart.
        if (m_xml.hasError())
            return fail(QStringLiteral("the table of contents is not well-formed XML: ") + m_xml.errorString());
        return true;
    }

private:
    // Returns false so that callers can fail and leave in one statement. The first reason recorded
    // is kept.
    bool fail(const QString& reason)
    {
        if (error.isEmpty())
            error = reason;
        return false;
    }

    // Shared by the checksum and the signature. Offset and size may come in either order, and both
    // are required; the range is assigned only when both were read, so a failure leaves it as it
    // was.
    bool readRange(std::optional<std::pair<std::uint64_t, std::uint64_t>>& range)
    {
        std::optional<std::uint64_t> offset, size;
        while (m_xml.readNextStartElement()) {
            bool ok = false;
            if (m_xml.name() == QLatin1String("offset")) {
                offset = number(m_xml.readElementText(), ok);
            } else if (m_xml.name() == QLatin1String("size")) {
                size = number(m_xml.readElementText(), ok);
            } else {
                const QString element = m_xml.name().toString();
                // Certificates are gathered while the range is being read, since KeyInfo sits
                // beside the offset and size.
                if (element == QLatin1String("KeyInfo"))
                    readKeyInfo();
                else
                    m_xml.skipCurrentElement();
                continue;
            }
            if (!ok)
                return fail(QStringLiteral("a checksum or signature has an offset or size that is no number"));
        }
        if (!offset || !size)
            return fail(QStringLiteral("a checksum or signature lacks its offset or size"));
        range = std::make_pair(*offset, *size);
        return true;
    }

    bool readSignature() { return readRange(signature); }

    void readKeyInfo()
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("X509Data")) {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == QLatin1String("X509Certificate"))
                        certificates.append(QByteArray::fromBase64(m_xml.readElementText().toLatin1()));
                    else
                        m_xml.skipCurrentElement();
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    // Appends an entry for this file and, by recursion, those for what it holds, so a folder comes
    // before its contents in the list. Paths are built from the inside out: with C in B in A, C is
    // first "C", becomes "B/C" when B ends and "A/B/C" when A ends.
    bool readFile(const QString& parent, int depth)
    {
        // Top-level files have depth 0, so 65 is the first depth refused. This bounds the
        // recursion.
        if (depth > 64)
            return fail(QStringLiteral("files nest more than 64 deep"));
        XarEntry entry;
        QString name;
        // Keeps the place by index, as the recursive calls append to the list and may move its
        // elements.
        const qsizetype at = entries.size();
        entries.append(entry);
        bool ok = true;
        while (m_xml.readNextStartElement()) {
            const auto element = m_xml.name();
            if (element == QLatin1String("name")) {
                name = m_xml.readElementText();
            } else if (element == QLatin1String("type")) {
                entry.type = m_xml.readElementText().trimmed();
            } else if (element == QLatin1String("mode")) {
                entry.mode = std::uint32_t(m_xml.readElementText().trimmed().toUInt(&ok, 8));
            } else if (element == QLatin1String("data")) {
                if (!readData(entry))
                    return false;
            } else if (element == QLatin1String("file")) {
                // Children may come before the name: their paths are completed below.
                if (!readFile(QString(), depth + 1))
                    return false;
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // Names are joined with slashes into paths, so a name that is empty, refers to the same or
        // the parent folder, or holds a slash itself would make a path that does not match the
        // nesting.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
            return fail(QStringLiteral("a file has the name \"%1\"").arg(name));
        entry.path = parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
        // The entries behind this one are precisely its descendants, because its siblings are read
        // only after it returns.
        for (qsizetype i = at + 1; i < entries.size(); ++i)
            entries[i].path = entry.path + QLatin1Char('/') + entries[i].path;
        // Replaces the placeholder appended at the start, now that name, type and data are known.
        entries[at] = entry;
        return true;
    }

    // Fills in the stored range, sizes and checksums. Elements that are absent leave the defaults:
    // 0 for the numbers, empty for the encoding and digests.
    bool readData(XarEntry& entry)
    {
        while (m_xml.readNextStartElement()) {
            bool ok = true;
            const auto element = m_xml.name();
            if (element == QLatin1String("offset"))
                entry.offset = number(m_xml.readElementText(), ok);
            else if (element == QLatin1String("length"))
                entry.length = number(m_xml.readElementText(), ok);
            else if (element == QLatin1String("size"))
                entry.size = number(m_xml.readElementText(), ok);
            else if (element == QLatin1String("encoding")) {
                // Reading an attribute does not move the reader, so the element still has to be
                // skipped.
                entry.encoding = m_xml.attributes().value(QLatin1String("style")).toString();
                m_xml.skipCurrentElement();
            } else if (element == QLatin1String("extracted-checksum")) {
                const bool isSha1 = m_xml.attributes().value(QLatin1String("style")) == QLatin1String("sha1");
                // The text is read even when the style is not SHA-1, to consume the element. The
                // digest then stays empty, as if none had been given.
                const QByteArray hex = m_xml.readElementText().trimmed().toLatin1();
                if (isSha1)
                    entry.extractedSha1 = QByteArray::fromHex(hex);
            } else if (element == QLatin1String("archived-checksum")) {
                const bool isSha1 = m_xml.attributes().value(QLatin1String("style")) == QLatin1String("sha1");
                const QByteArray hex = m_xml.readElementText().trimmed().toLatin1();
                if (isSha1)
                    entry.archivedSha1 = QByteArray::fromHex(hex);
            } else {
                m_xml.skipCurrentElement();
            }
            if (!ok)
                return fail(QStringLiteral("a file's data has an offset, length or size that is no number"));
        }
        return true;
    }

    QXmlStreamReader m_xml;
};

} // namespace

// The order matters: the lengths are bounded before anything is sliced or allocated, and the table
// is parsed before its digest is compared, because the table itself names the digest's place. On
// success the digest, ranges and certificates have been copied out; file data has not been looked
// at.
Expected<XarArchive> XarArchive::read(QByteArrayView bytes)
{
    const auto magic = readU32(bytes, 0);
    if (!magic || *magic != kMagic)
        return unexpected(QStringLiteral("not a xar archive"));
    const auto headerSize = readU16(bytes, 4);
    const auto version = readU16(bytes, 6);
    const auto compressedLength = readU64(bytes, 8);
    const auto plainLength = readU64(bytes, 16);
    const auto algorithm = readU32(bytes, 24);
    // The algorithm is the header's last field, at bytes 24 to 27. If it can be read, so can the
    // fields before it, which is why they are dereferenced below without tests of their own.
    if (!algorithm)
        return unexpected(QStringLiteral("the xar header is cut short"));
    // A larger header is accepted, and the table is then taken from where the stated size ends
    // rather than from byte 28.
    if (*headerSize < kXarHeaderSize)
        return unexpected(QStringLiteral("the xar header size %1 is below 28").arg(*headerSize));
    if (*version != 1)
        return unexpected(QStringLiteral("xar version %1 is not 1").arg(*version));
    if (*algorithm != 1)
        return unexpected(QStringLiteral("checksum algorithm %1 is not SHA-1").arg(*algorithm));
    if (!fits(*headerSize, *compressedLength, std::uint64_t(bytes.size())))
        return unexpected(QStringLiteral("the table of contents extends past the end of the file"));
    // This length decides how much inflateExactly allocates, so it is capped first, at 64 MiB.
    if (*plainLength > kMaxTableBytes)
        return unexpected(QStringLiteral("the table of contents claims %1 bytes").arg(*plainLength));

    XarArchive archive;
    archive.m_bytes = bytes;
    archive.m_compressedToc = bytes.sliced(*headerSize, qsizetype(*compressedLength)).toByteArray();
    // Offsets in the table count from here. With a 28-byte header and 1,000 compressed bytes, the
    // heap starts at 1,028.
    archive.m_heapStart = *headerSize + *compressedLength;
    const auto toc = inflateExactly(archive.m_compressedToc, *plainLength);
    if (!toc) {
        // The table names where its checksum lies, so a table that does not
        // inflate cannot say; where writers put it (the heap's first 20
        // bytes) tells a damaged table from one that was never whole.
        const QByteArrayView stored = bytes.sliced(qsizetype(archive.m_heapStart));
        if (stored.size() >= kChecksumSize && stored.first(kChecksumSize) != sha1(archive.m_compressedToc))
            return unexpected(QStringLiteral("the table of contents does not match its checksum"));
        return unexpected(QStringLiteral("the table of contents does not inflate to %1 bytes").arg(*plainLength));
    }
    archive.m_toc = *toc;

    TocParser parser(archive.m_toc);
    if (!parser.run())
        return unexpected(parser.error);
    if (!parser.checksum)
        return unexpected(QStringLiteral("the table of contents names no checksum"));
    if (parser.checksumStyle != QLatin1String("sha1") || parser.checksum->second != kChecksumSize)
        return unexpected(QStringLiteral("the table's checksum is not a 20-byte SHA-1"));
    const std::uint64_t heapSize = std::uint64_t(bytes.size()) - archive.m_heapStart;
    if (!fits(parser.checksum->first, parser.checksum->second, heapSize))
        return unexpected(QStringLiteral("the table's checksum lies outside the heap"));
    archive.m_checksum = bytes.sliced(qsizetype(archive.m_heapStart + parser.checksum->first), kChecksumSize).toByteArray();
    if (archive.m_checksum != sha1(archive.m_compressedToc))
        return unexpected(QStringLiteral("the table of contents does not match its checksum"));
    if (parser.signature) {
        if (!fits(parser.signature->first, parser.signature->second, heapSize))
            return unexpected(QStringLiteral("the signature lies outside the heap"));
        // isSigned tells a signed archive by its signature bytes not being empty, so an empty
        // signature would otherwise pass for none at all.
        if (parser.signature->second == 0)
            return unexpected(QStringLiteral("the signature is empty"));
        // The bytes are only copied out here, together with the certificates and the time; they
        // are not verified against the digest.
        archive.m_signature =
            bytes.sliced(qsizetype(archive.m_heapStart + parser.signature->first), qsizetype(parser.signature->second)).toByteArray();
        archive.m_certificates = parser.certificates;
        archive.m_signatureTime = parser.signatureTime;
    }
    archive.m_entries = parser.entries;
    return archive;
}

// Compares whole paths, case included, and returns the first match or null. The pointer goes into
// the archive's own list and is valid only as long as that list is.
const XarEntry* XarArchive::find(const QString& path) const
{
    for (const XarEntry& entry : m_entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

// What a reader carries between calls. Plain files are handed on as views of the archive's bytes,
// encoded ones by way of the buffer.
struct XarReader::State {
    QString path;
    QByteArrayView stored;
    std::uint64_t size = 0;
    QByteArray expectedSha1;
    bool encoded = false;
    bool done = false;
    // Bytes handed on so far. It never exceeds the stated size, so the subtraction in next cannot
    // wrap.
    std::uint64_t given = 0;
    // How much of the stored data has been handed on, or for an encoded file passed to zlib.
    qsizetype storedAt = 0;
    // zlib's internal state points back at this structure, so it must not change its address once
    // initialized. Keeping the state behind a pointer lets the reader itself be moved.
    z_stream zlib {};
    // Set only after inflateInit succeeds, so that the destructor does not end a stream that was
    // never begun.
    bool zlibOpen = false;
    QByteArray buffer;
    QCryptographicHash digest{QCryptographicHash::Sha1};

    ~State()
    {
        if (zlibOpen)
            inflateEnd(&zlib);
    }

    Unexpected<QString> wrongSize() const
    {
        return unexpected(QStringLiteral("\"%1\" does not inflate to %2 bytes").arg(path).arg(size));
    }

    // The end of the file: it must be whole and match its checksum.
    Expected<QByteArrayView> ended()
    {
        // Catches a file that ends early; one that runs over is stopped in next.
        if (given != size)
            return wrongSize();
        // Without a stated digest, the size is the only thing checked.
        if (!expectedSha1.isEmpty() && digest.result() != expectedSha1)
            return unexpected(QStringLiteral("\"%1\" does not match its checksum").arg(path));
        // Later calls return the empty piece at once instead of running the checks again.
        done = true;
        return QByteArrayView();
    }

    // An empty piece means the end, so the checks in ended run before one is returned. An
    // unencoded file of 600 KiB comes as pieces of 256, 256 and 88 KiB, then the empty one.
    Expected<QByteArrayView> next()
    {
        if (done)
            return QByteArrayView();
        constexpr qsizetype kPiece = 256 * 1024;
        QByteArrayView piece;
        if (!encoded) {
            if (storedAt == stored.size())
                return ended();
            piece = stored.sliced(storedAt, std::min(kPiece, stored.size() - storedAt));
            storedAt += piece.size();
        } else {
            // Allocated at the first call and overwritten by the later ones, which is why a piece
            // is valid only until the next call.
            if (buffer.isEmpty())
                buffer.resize(kPiece);
            zlib.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zlib.avail_out = uInt(buffer.size());
            int status = Z_OK;
            // Inflates until some bytes come out or the stream ends.
            while (zlib.avail_out == uInt(buffer.size())) {
                // Feeds more only when zlib has used up what it had, since replacing the input
                // earlier would lose the remainder.
                if (zlib.avail_in == 0 && storedAt < stored.size()) {
                    const qsizetype take = std::min(kPiece, stored.size() - storedAt);
                    // The cast is needed because zlib declares its input pointer without const;
                    // inflate only reads through it.
                    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data() + storedAt));
                    zlib.avail_in = uInt(take);
                    storedAt += take;
                }
                status = inflate(&zlib, Z_NO_FLUSH);
                if (status == Z_STREAM_END)
                    break;
                // Input that has run out with room left in the buffer, and no end of stream, means
                // the stream was cut short. Any status other than Z_OK ends the reading as well.
                if (status != Z_OK || (zlib.avail_in == 0 && storedAt == stored.size() && zlib.avail_out != 0))
                    return wrongSize();
            }
            // What was written is the buffer less the room left: with 262,000 of 262,144 bytes
            // still free, the piece has 144.
            piece = QByteArrayView(buffer.constData(), buffer.size() - qsizetype(zlib.avail_out));
            if (piece.isEmpty())
                return ended();
            // The last bytes came together with the end of the stream. Marking the input as used
            // up feeds nothing further; the next call meets the end again, gets no output and goes
            // on to the final checks.
            if (status == Z_STREAM_END)
                storedAt = stored.size();
        }
        // Nothing past the stated size is handed on.
        if (std::uint64_t(piece.size()) > size - given)
            return wrongSize();
        given += std::uint64_t(piece.size());
        digest.addData(piece);
        return piece;
    }
};

XarReader::XarReader(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Defaulted here rather than in the class because destroying or replacing the pointer needs the
// complete State.
XarReader::XarReader(XarReader&&) noexcept = default;
XarReader& XarReader::operator=(XarReader&&) noexcept = default;
XarReader::~XarReader() = default;

// A reader that has been moved from holds no state and must not be asked for more.
Expected<QByteArrayView> XarReader::next() { return m_state->next(); }

// Reads and drops the remaining pieces, for a caller that needs the verdict but not the bytes.
// Calling it again after success succeeds at once.
Expected<void> XarReader::finish()
{
    for (;;) {
        const auto piece = next();
        if (!piece)
            return unexpected(piece.error());
        if (piece->isEmpty())
            return {};
    }
}

// Prepares a reader without reading any content, so a damaged file still opens and fails later, in
// next. The entry's strings and digest are copied, and only the stored bytes are viewed.
Expected<XarReader> XarArchive::open(const XarEntry& entry) const
{
    const std::uint64_t heapSize = std::uint64_t(m_bytes.size()) - m_heapStart;
    if (!fits(entry.offset, entry.length, heapSize))
        return unexpected(QStringLiteral("the data of \"%1\" lies outside the heap").arg(entry.path));
    auto state = std::make_unique<XarReader::State>();
    state->path = entry.path;
    state->stored = m_bytes.sliced(qsizetype(m_heapStart + entry.offset), qsizetype(entry.length));
    state->size = entry.size;
    state->expectedSha1 = entry.extractedSha1;
    if (entry.encoding.isEmpty() || entry.encoding == QLatin1String("application/octet-stream")) {
        // Without an encoding the stored and the extracted bytes are the same, so the two sizes
        // have to agree.
        if (entry.size != entry.length)
            return unexpected(QStringLiteral("\"%1\" is stored with %2 bytes for %3").arg(entry.path).arg(entry.length).arg(entry.size));
    } else if (entry.encoding == QLatin1String("application/x-gzip")) {
        // zlib inflates 1,032 times its input at most.
        if (entry.size > entry.length * 1032 + 64)
            return unexpected(QStringLiteral("\"%1\" claims %2 bytes from %3").arg(entry.path).arg(entry.size).arg(entry.length));
        // Despite the encoding's name, inflateInit expects a zlib stream, not one with a gzip
        // header.
        if (inflateInit(&state->zlib) != Z_OK)
            return unexpected(QStringLiteral("\"%1\" cannot be inflated").arg(entry.path));
        state->zlibOpen = true;
        state->encoded = true;
    } else {
        return unexpected(QStringLiteral("\"%1\" has the encoding %2").arg(entry.path, entry.encoding));
    }
    return XarReader(std::move(state));
}

// Hashes the bytes as they lie in the heap, without inflating them. This uses the archived digest,
// whereas a reader compares the extracted one.
Expected<void> XarArchive::checkStored(const XarEntry& entry) const
{
    const std::uint64_t heapSize = std::uint64_t(m_bytes.size()) - m_heapStart;
    if (!fits(entry.offset, entry.length, heapSize))
        return unexpected(QStringLiteral("the data of \"%1\" lies outside the heap").arg(entry.path));
    if (entry.archivedSha1.isEmpty())
        return unexpected(QStringLiteral("\"%1\" states no archived checksum").arg(entry.path));
    const QByteArrayView stored = m_bytes.sliced(qsizetype(m_heapStart + entry.offset), qsizetype(entry.length));
    if (sha1(stored) != entry.archivedSha1)
        return unexpected(QStringLiteral("\"%1\" does not match its archived checksum").arg(entry.path));
    return {};
}

Expected<QByteArray> XarArchive::data(const XarEntry& entry, std::uint64_t most) const
{
    const auto tooLarge = [&] { return unexpected(QStringLiteral("\"%1\" is larger than %2 bytes").arg(entry.path).arg(most)); };
    // Rests on the size the table states, so an oversized file is refused without opening a
    // reader.
    if (entry.size > most)
        return tooLarge();
    auto reader = open(entry);
    if (!reader)
        return unexpected(reader.error());
    // Grows with the bytes that actually arrive instead of being reserved from the stated size.
    // Each piece is copied in before the next call reuses the reader's buffer.
    QByteArray plain;
    try {
        for (;;) {
            const auto piece = reader->next();
            if (!piece)
                return unexpected(piece.error());
            if (piece->isEmpty())
                return plain;
            // The reader hands on nothing past the stated size, held to the
            // bound above; this keeps the bound should either change.
            if (std::uint64_t(piece->size()) > most - std::uint64_t(plain.size()))
                return tooLarge();
            plain.append(*piece);
        }
    } catch (const std::bad_alloc&) {
        return unexpected(QStringLiteral("\"%1\" needs more memory than there is: %2 bytes").arg(entry.path).arg(entry.size));
    }
}

} // namespace kx::archive
