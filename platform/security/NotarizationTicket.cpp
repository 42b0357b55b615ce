#include "platform/security/NotarizationTicket.h"

#include "platform/core/BeneathRoot.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/security/CmsReader.h"
#include "platform/security/DiskImageTrailer.h"
#include "platform/security/OpenSslHandles.h"
#include "platform/security/StaticCode.h"
#include "platform/security/SuperBlob.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/cms.h>
#include <openssl/err.h>

namespace kx::codesign {

namespace {

constexpr qsizetype kMaxTicketSize = 1024 * 1024;

QString ticketFile(const StaticCode& code)
{
    return QDir(code.sealRoot()).filePath(QStringLiteral("CodeResources"));
}

constexpr qsizetype kPackageTrailerSize = 16;

// The file `name` in the folder `folder`, held, given `bytes` in one rename
// from a new file beside it (keeping its mode), so a reader never sees half a
// ticket and a link at the name is replaced as the link, never written through.
Expected<void> replaceIn(const QString& folder, const QString& name, QByteArrayView bytes)
{
    auto held = BeneathRoot::open(folder);
    if (!held)
        return unexpected(held.error());
    return held->replaceFile(name, bytes);
}

// The file the code was read from: a link at its name is followed as the read
// followed it, so the ticket goes into the code that was read and the link
// stays a link.
QFileInfo readFrom(const QString& path)
{
    const QFileInfo named(path);
    return QFileInfo(named.isSymLink() && !named.canonicalFilePath().isEmpty() ? named.canonicalFilePath()
                                                                               : named.absoluteFilePath());
}

std::uint32_t bigEndian32(QByteArrayView bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void appendBigEndian32(QByteArray& bytes, std::uint32_t value)
{
    bytes.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

} // namespace

bool NotarizationTicket::isPackage(QByteArrayView bytes)
{
    return bytes.size() >= 28 && bytes.first(4) == QByteArrayView("xar!");
}

std::optional<QByteArray> NotarizationTicket::packageDigest(QByteArrayView bytes)
{
    if (!isPackage(bytes))
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint64_t headerSize = std::uint64_t(p[4]) << 8 | p[5];
    std::uint64_t tableSize = 0;
    for (int i = 8; i < 16; ++i)
        tableSize = tableSize << 8 | p[i];
    if (headerSize < 28 || headerSize > std::uint64_t(bytes.size()) || tableSize > std::uint64_t(bytes.size()) - headerSize)
        return std::nullopt;
    return QCryptographicHash::hash(bytes.sliced(qsizetype(headerSize), qsizetype(tableSize)), QCryptographicHash::Sha1);
}

std::optional<QByteArray> NotarizationTicket::stapledToPackage(QByteArrayView bytes)
{
    if (!isPackage(bytes) || bytes.size() < kPackageTrailerSize + 28)
        return std::nullopt;
    const QByteArrayView trailer = bytes.last(kPackageTrailerSize);
    if (trailer.first(4) != QByteArrayView("t8lr") || bigEndian32(trailer, 4) != 1 || bigEndian32(trailer, 8) != 1)
        return std::nullopt;
    const std::uint32_t length = bigEndian32(trailer, 12);
    if (length == 0 || length > kMaxTicketSize || length > std::uint64_t(bytes.size() - kPackageTrailerSize - 28))
        return std::nullopt;
    return bytes.sliced(bytes.size() - kPackageTrailerSize - length, length).toByteArray();
}

QByteArrayView NotarizationTicket::withoutTicket(QByteArrayView bytes)
{
    const std::optional<QByteArray> ticket = stapledToPackage(bytes);
    return ticket ? bytes.first(bytes.size() - kPackageTrailerSize - ticket->size()) : bytes;
}

Expected<QByteArray> NotarizationTicket::sign(const QList<QByteArray>& cdhashes, const QDateTime& issued,
                                              const security::Identity& notary,
                                              const QList<security::Certificate>& issuers)
{
    if (notary.isNull())
        return unexpected(QStringLiteral("no notary identity"));
    QList<ns::Ref<ns::Object>> list;
    for (const QByteArray& hash : cdhashes)
        list.append(ns::Data::make(hash));
    const ns::Ref<ns::Dictionary> content = ns::Dictionary::make({
        {QStringLiteral("cdhashes"), ns::Array::make(list)},
        // To the second, as an XML date holds it.
        {QStringLiteral("issued"), ns::Date::withTimeIntervalSince1970(double(issued.toSecsSinceEpoch()))},
        {QStringLiteral("version"), ns::Number::withInt(1)},
    });
    auto xml = ns::PropertyListSerialization::dataWithPropertyList(content.get(), ns::PropertyListFormat::XML);
    if (!xml)
        return unexpected(QStringLiteral("the ticket's content cannot be written"));
    STACK_OF(X509)* chain = sk_X509_new_null();
    for (const security::Certificate& issuer : issuers)
        sk_X509_push(chain, issuer.x509());
    BIO* data = BIO_new_mem_buf(xml->constData(), int(xml->size()));
    CMS_ContentInfo* cms = CMS_sign(notary.certificate().x509(), notary.privateKey(), chain, data, CMS_BINARY | CMS_NOSMIMECAP);
    BIO_free(data);
    sk_X509_free(chain);
    if (!cms) {
        ERR_clear_error();
        return unexpected(QStringLiteral("the ticket cannot be signed"));
    }
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    CMS_ContentInfo_free(cms);
    if (length <= 0)
        return unexpected(QStringLiteral("the ticket cannot be encoded"));
    QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return bytes;
}

Expected<NotarizationTicket> NotarizationTicket::read(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxTicketSize)
        return unexpected(QStringLiteral("the ticket is empty or too large"));
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &cursor, long(bytes.size()));
    if (!cms) {
        ERR_clear_error();
        return unexpected(QStringLiteral("the ticket cannot be decoded"));
    }
    const security::Owned<CMS_ContentInfo, CMS_ContentInfo_free> guard(cms);
    if (OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed)
        return unexpected(QStringLiteral("the ticket is not signed data"));
    BIO* out = BIO_new(BIO_s_mem());
    const int verified = CMS_verify(cms, nullptr, nullptr, nullptr, out, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    QByteArray content;
    if (verified == 1) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        content = QByteArray(data, int(length));
    }
    BIO_free(out);
    if (verified != 1) {
        ERR_clear_error();
        return unexpected(QStringLiteral("the ticket's signature does not verify"));
    }
    STACK_OF(X509)* signers = CMS_get0_signers(cms);
    if (!signers || sk_X509_num(signers) != 1) {
        sk_X509_free(signers);
        return unexpected(QStringLiteral("the ticket does not have exactly one signer"));
    }
    const security::Certificate signer = security::Certificate::fromX509(sk_X509_value(signers, 0));
    sk_X509_free(signers);
    QList<security::Certificate> others;
    if (STACK_OF(X509)* certs = CMS_get1_certs(cms)) {
        for (int i = 0; i < sk_X509_num(certs); ++i) {
            const security::Certificate certificate = security::Certificate::fromX509(sk_X509_value(certs, i));
            if (!certificate.isEqual(signer))
                others.append(certificate);
        }
        sk_X509_pop_free(certs, X509_free);
    }
    ERR_clear_error();
    if (!signer.hasExtendedKeyUsage(kNotaryKeyUsageOid))
        return unexpected(QStringLiteral("the ticket is not signed by a notary"));

    auto plist = ns::PropertyListSerialization::propertyListWithData(content);
    const auto dictionary = plist ? ns::refCast<ns::Dictionary>(*plist) : nullptr;
    const auto list = dictionary ? ns::refCast<ns::Array>(dictionary->objectForKey(QStringLiteral("cdhashes"))) : nullptr;
    const auto issued = dictionary ? ns::refCast<ns::Date>(dictionary->objectForKey(QStringLiteral("issued"))) : nullptr;
    if (!list || !issued)
        return unexpected(QStringLiteral("the ticket's content cannot be read"));
    NotarizationTicket ticket;
    ticket.issued = issued->toDateTime();
    for (std::uint64_t i = 0; i < list->count(); ++i) {
        const auto hash = ns::refCast<ns::Data>(list->objectAtIndex(i));
        if (!hash)
            return unexpected(QStringLiteral("the ticket's content cannot be read"));
        ticket.cdhashes.append(hash->bytes());
    }
    const CmsChain chain = buildChain(signer, others, ticket.issued);
    if (!chain.trusted || !chain.systemAnchor)
        return unexpected(QStringLiteral("the ticket's notary is not trusted: %1").arg(chain.problem.isEmpty() ? QStringLiteral("no system root") : chain.problem));
    return ticket;
}

bool NotarizationTicket::covers(const QByteArray& cdhash) const
{
    for (const QByteArray& hash : cdhashes)
        if (!cdhash.isEmpty() && hash == cdhash.left(hash.size()) && hash.size() >= 20)
            return true;
    return false;
}

std::optional<QByteArray> NotarizationTicket::stapled(const StaticCode& code)
{
    if (code.kind() == CodeKind::Bundle) {
        QFile file(ticketFile(code));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.read(kMaxTicketSize + 1);
    }
    if (code.kind() == CodeKind::Generic && isPackage(code.bytes()))
        return stapledToPackage(code.bytes());
    if (code.kind() == CodeKind::DiskImage && !code.pieces().isEmpty() && code.pieces().first().signature) {
        if (std::optional<QByteArray> blob = code.pieces().first().signature->superBlob().blob(kTicketSlot)) {
            auto payload = unwrapBlob(*blob);
            if (payload && !payload->isEmpty())
                return *payload;
        }
    }
    return std::nullopt;
}

CodeCheck NotarizationTicket::checkStapled(const StaticCode& code)
{
    const std::optional<QByteArray> bytes = stapled(code);
    if (!bytes)
        return CodeCheck::failure(errSecCSUnsigned, QStringLiteral("no ticket is stapled"));
    auto ticket = read(*bytes);
    if (!ticket)
        return CodeCheck::failure(errSecCSSignatureFailed, ticket.error());
    QList<QByteArray> hashes = code.allCdhashes();
    if (code.kind() == CodeKind::Generic)
        if (std::optional<QByteArray> digest = packageDigest(code.bytes()))
            hashes.append(*digest);
    for (const QByteArray& hash : hashes)
        if (ticket->covers(hash))
            return CodeCheck::passed();
    return CodeCheck::failure(errSecCSSignatureFailed, QStringLiteral("the ticket is for other code"));
}

Expected<void> NotarizationTicket::staple(const QString& path, const QByteArray& ticket)
{
    auto code = StaticCode::createWithPath(path);
    if (!code)
        return unexpected(code.error().message());
    if (code->kind() == CodeKind::Bundle) {
        if (auto written = replaceIn(code->sealRoot(), QStringLiteral("CodeResources"), ticket); !written)
            return unexpected(QStringLiteral("the ticket cannot be written: %1").arg(written.error()));
        return {};
    }
    if (code->kind() == CodeKind::Generic && isPackage(code->bytes())) {
        QByteArray bytes = withoutTicket(code->bytes()).toByteArray();
        bytes.append(ticket).append("t8lr");
        appendBigEndian32(bytes, 1);
        appendBigEndian32(bytes, 1);
        appendBigEndian32(bytes, std::uint32_t(ticket.size()));
        const QFileInfo package = readFrom(code->path());
        if (auto written = replaceIn(package.absolutePath(), package.fileName(), bytes); !written)
            return unexpected(QStringLiteral("the ticket cannot be written: %1").arg(written.error()));
        return {};
    }
    if (code->kind() != CodeKind::DiskImage)
        return unexpected(QStringLiteral("only bundles, disk images and installer packages take a stapled ticket"));
    if (code->pieces().isEmpty() || !code->pieces().first().signature)
        return unexpected(QStringLiteral("the disk image is not signed"));
    const QByteArray& trailer = code->diskImageTrailer();
    const std::uint64_t offset = DiskImageTrailer::signatureOffsetField(trailer);
    const std::uint64_t size = DiskImageTrailer::signatureLengthField(trailer);
    SuperBlob blobs = code->pieces().first().signature->superBlob();
    blobs.setBlob(kTicketSlot, wrapBlob(ticket));
    QByteArray written = blobs.serialize();
    if (std::uint64_t(written.size()) > size)
        return unexpected(QStringLiteral("the ticket does not fit in the room the image's signature reserved"));
    written.append(qsizetype(size) - written.size(), '\0');
    // Written into the image where it stands, in the room its signature holds.
    const QFileInfo image = readFrom(code->path());
    auto folder = BeneathRoot::open(image.absolutePath());
    auto file = folder ? folder->openFileToEdit(image.fileName())
                       : Expected<std::unique_ptr<QFile>>(unexpected(folder.error()));
    if (!file)
        return unexpected(QStringLiteral("the ticket cannot be written: %1").arg(file.error()));
    if (!(*file)->seek(qint64(offset)) || (*file)->write(written) != written.size())
        return unexpected(QStringLiteral("the ticket cannot be written: %1").arg((*file)->errorString()));
    return {};
}

} // namespace kx::codesign
