// The xar container of flat installer packages. A 28-byte big-endian header
// ("xar!", header size, version 1, the table of contents' compressed and
// plain lengths, checksum algorithm 1 = SHA-1) is followed by the table of
// contents, XML compressed with zlib, and then the heap. The heap begins with
// the SHA-1 of the compressed table of contents (the table's <checksum>
// names it); a signed container reserves the signature's room right after it
// (the table's <signature style="RSA">, with the certificate chain, leaf
// first, in its KeyInfo), so the table can be written, and digested, before
// the signature exists. The signature is PKCS#1 v1.5 over that SHA-1 digest.
//
// Files are stored as they are (encoding application/octet-stream); the
// reader also takes zlib-encoded files (application/x-gzip), which other
// writers make.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kx::archive {

struct XarFile {
    QString path; // "Distribution", "Sample.pkg/Payload"; folders are listed before what they hold
    bool folder = false;
    QByteArray data;
    std::uint32_t mode = 0644;
    QDateTime modified;
};

struct XarSigning {
    qsizetype signatureSize = 256;       // the key's modulus in bytes
    QList<QByteArray> certificates;      // DER, leaf first
    // Signs the SHA-1 digest of the compressed table of contents.
    std::function<Expected<QByteArray>(const QByteArray& digest)> sign;
    // A stamped signature records its time ("signature-creation-time",
    // seconds since 2001-01-01 UTC) in the signed table of contents.
    std::optional<QDateTime> timestamp;
};

Expected<QByteArray> writeXar(const QList<XarFile>& files, const std::optional<XarSigning>& signing, const QDateTime& created);

struct XarEntry {
    QString path;
    QString type; // "file", "directory", "symlink"
    std::uint64_t offset = 0; // in the heap
    std::uint64_t length = 0; // stored bytes
    std::uint64_t size = 0;   // extracted bytes
    QString encoding;
    QByteArray extractedSha1; // raw bytes; empty when not given
    QByteArray archivedSha1;  // of the stored bytes, raw; empty when not given
    std::uint32_t mode = 0;
};

// A file's extracted bytes a piece at a time, inflated as they are asked
// for: an encoded file costs a buffer, never its whole size in memory. What
// comes out is checked against the size the table states as it comes, and
// against the checksum at the end, so a damaged file is refused only when it
// has been read through (the caller stages what it writes meanwhile).
class XarReader {
public:
    XarReader(XarReader&&) noexcept;
    XarReader& operator=(XarReader&&) noexcept;
    ~XarReader();

    // The next bytes, valid until the next call; empty once the file has been
    // read whole and found as the table states it.
    Expected<QByteArrayView> next();
    // Reads what is left and checks it.
    Expected<void> finish();

private:
    friend class XarArchive;
    struct State;
    explicit XarReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

class XarArchive {
public:
    static constexpr std::uint64_t kMaxTableBytes = 64u << 20;

    // Checks the header, the table of contents and its checksum; file data is
    // checked when read. `bytes` must outlive the archive.
    static Expected<XarArchive> read(QByteArrayView bytes);

    const QByteArray& tableOfContents() const { return m_toc; }
    const QByteArray& compressedTableOfContents() const { return m_compressedToc; }
    const QByteArray& tableChecksum() const { return m_checksum; }
    const QList<XarEntry>& entries() const { return m_entries; }
    const XarEntry* find(const QString& path) const;

    bool isSigned() const { return !m_signature.isEmpty(); }
    const QByteArray& signature() const { return m_signature; }
    const QList<QByteArray>& certificates() const { return m_certificates; }
    // When the signature was stamped; none for an unstamped or unsigned archive.
    const std::optional<QDateTime>& signatureTime() const { return m_signatureTime; }

    // A file's extracted bytes, held whole and checked against its length,
    // size and checksum. The caller names the most it takes: a file that
    // states more is refused, by its name, before anything is inflated, and
    // one that inflates past it as soon as it does, so reading costs no more
    // than `most`. Memory that runs out is a refusal with its reason.
    Expected<QByteArray> data(const XarEntry& entry, std::uint64_t most) const;
    // The same a piece at a time; the archive's bytes must outlive the reader.
    Expected<XarReader> open(const XarEntry& entry) const;
    // Whether a file's stored bytes lie in the heap and match its archived
    // checksum: work bounded by what the archive holds, however much they
    // inflate to. A file that states no archived checksum is refused.
    Expected<void> checkStored(const XarEntry& entry) const;

private:
    QByteArrayView m_bytes;
    std::uint64_t m_heapStart = 0;
    QByteArray m_compressedToc;
    QByteArray m_toc;
    QByteArray m_checksum;
    QByteArray m_signature;
    QList<QByteArray> m_certificates;
    std::optional<QDateTime> m_signatureTime;
    QList<XarEntry> m_entries;
};

} // namespace kx::archive
