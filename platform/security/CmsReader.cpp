/*
 * Reads a detached CMS signature, checks it against content and against its time-stamp token, and
 * judges certificate chains against the anchors found in the keychains and trust settings.
 * CmsReader::parse() comes first: it picks the signer, orders the certificates and stores the
 * attributes and token that the verify methods and chain() work from. The verify methods check
 * signatures and digests only; whether a certificate is trusted is decided by buildChain().
 * Process-wide stores, each behind its own mutex, save repeated work: decoded certificates, the
 * last anchor reading, and the reading and judged chains shared while a CodeAnchors::Scope lives.
 */
#include "platform/security/CmsReader.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/security/DerParts.h"
#include "platform/security/Keychain.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/OpenSslHandles.h"
#include "platform/security/TrustSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QTimeZone>
#include <openssl/asn1.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <optional>

namespace kx::codesign {

namespace {

// Signed attribute whose octet string is a property list, read by readCdhashList().
constexpr const char* kCdhashListOid = "1.2.840.113635.100.9.1";
// Signed attribute with one value for each hash, a sequence of the digest's OID and the hash
// bytes.
constexpr const char* kAgileHashesOid = "1.2.840.113635.100.9.2";

// Reports the oldest error in this thread's queue, the first thing that went wrong, and empties
// the queue so that a later failure is not explained by a stale one.
QString lastOpenSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (!code)
        return QStringLiteral("unknown reason");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

QString objectText(const ASN1_OBJECT* object)
{
    char text[128];
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    // A text that does not fit is given up, since a shortened OID would name something else.
    if (length <= 0 || length >= int(sizeof text))
        return {};
    return QString::fromLatin1(text, length);
}

QByteArray stringBytes(const ASN1_STRING* string)
{
    if (!string)
        return {};
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(string)), ASN1_STRING_length(string));
}

using security::Owned;
namespace der = security::der;

// The BIO reads the caller's memory in place, so the bytes must outlive it.
Owned<BIO, BIO_free> memoryBio(QByteArrayView bytes)
{
    return Owned<BIO, BIO_free>(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// The list as signers write it, one layout to the byte, read without the
// general reader: it is in every signature, and that reader's checks of the
// XML cost more than the rest of reading a CMS. Nothing when the text
// differs from that layout in any byte or holds base64 in another form than
// its one canonical spelling; the general reader takes it then.
std::optional<QList<QByteArray>> readCanonicalCdhashList(QByteArrayView plist)
{
    constexpr QByteArrayView head("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                  "<plist version=\"1.0\">\n<dict>\n\t<key>cdhashes</key>\n\t<array>\n");
    constexpr QByteArrayView tail("\t</array>\n</dict>\n</plist>\n");
    constexpr QByteArrayView open("\t\t<data>\n\t\t");
    constexpr QByteArrayView close("\n\t\t</data>\n");
    // The size test keeps head and tail from overlapping in a short text. A text of exactly head
    // and tail is a valid list of no hashes, which is a different answer from nothing.
    if (plist.size() < head.size() + tail.size() || !plist.startsWith(head) || !plist.endsWith(tail))
        return std::nullopt;
    QByteArrayView rest = plist.sliced(head.size(), plist.size() - head.size() - tail.size());
    QList<QByteArray> hashes;
    while (!rest.isEmpty()) {
        if (!rest.startsWith(open))
            return std::nullopt;
        rest = rest.sliced(open.size());
        const qsizetype end = rest.indexOf(close);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView text = rest.first(end);
        // Line breaks and tabs are outside this set, so a hash wrapped over several lines is left
        // to the general reader.
        for (const char c : text)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '='))
                return std::nullopt;
        const QByteArray::FromBase64Result decoded
            = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
        // Encoding again finds spellings that are not canonical: "QQ==" and "QR==" both stand for
        // the byte 41, but only the first is what toBase64() writes.
        if (!decoded || decoded.decoded.toBase64() != text)
            return std::nullopt;
        hashes.append(decoded.decoded);
        rest = rest.sliced(end + close.size());
    }
    return hashes;
}

} // namespace

// Tries the fixed layout first; a refusal there says nothing about whether the list is valid, only
// that the general reader must look at it. Nothing is returned when neither way finds a dictionary
// with an array of data under "cdhashes".
std::optional<QList<QByteArray>> CmsReader::readCdhashList(const QByteArray& plist)
{
    if (std::optional<QList<QByteArray>> canonical = readCanonicalCdhashList(plist))
        return canonical;
    auto read = ns::PropertyListSerialization::propertyListWithData(plist);
    if (!read)
        return std::nullopt;
    const auto dictionary = ns::refCast<ns::Dictionary>(*read);
    if (!dictionary)
        return std::nullopt;
    const auto list = ns::refCast<ns::Array>(dictionary->objectForKey(QStringLiteral("cdhashes")));
    if (!list)
        return std::nullopt;
    QList<QByteArray> hashes;
    for (std::uint64_t i = 0; i < list->count(); ++i) {
        const auto data = ns::refCast<ns::Data>(list->objectAtIndex(i));
        // One item of another type fails the whole list. Dropping it silently would hide from the
        // caller that the signature covers something unread.
        if (!data)
            return std::nullopt;
        hashes.append(data->bytes());
    }
    return hashes;
}

namespace {

// ---- certificates decoded once ----
//
// Every signature of a bundle carries the same few certificates (and its
// time-stamp token the authority's), and decoding a certificate's key is by
// far the dearest step of reading a signature; in this crypto library it also
// serialises threads on a global lock. So the SignedData is decoded without
// its certificates, and each certificate once per process, by its bytes.

// Splits a SignedData ContentInfo (CMS or PKCS #7, one shape) into the same
// structure without its certificates and the certificates' bytes. False when
// it has no certificates or another shape: the caller decodes it whole.
bool splitCertificates(QByteArrayView bytes, QByteArray& stripped, QList<QByteArray>& certificates)
{
    const auto info = der::take(bytes);   // what follows it is not looked at
    const auto data = info ? der::signedData(info->whole) : std::nullopt;
    if (!data)
        return false;
    QByteArray kept;
    bool found = false;
    for (const der::Element& field : data->fields) {
        // 0xa0 is the context tag [0], which holds the certificates in SignedData. Only the first
        // such field is taken out; the other fields, revocation lists included, are kept in their
        // order.
        if (field.tag == 0xa0 && !found) {
            found = true;
            const auto list = der::elements(field.content);
            if (!list)
                return false;
            for (const der::Element& certificate : *list) {
                if (certificate.tag != 0x30)
                    return false;   // attribute certificates and the like: decoded whole
                certificates.append(certificate.whole.toByteArray());
            }
        } else {
            kept.append(field.whole);
        }
    }
    // Without certificates there is nothing to share. `certificates` may be partly filled when an
    // earlier test returned false, so its content counts only after true.
    if (!found || certificates.isEmpty())
        return false;
    // Builds the nesting again from the inside out, as the shorter content changes each enclosing
    // length: a sequence of the fields, inside [0], after the content type, inside the outer
    // sequence. The signer's signature does not cover the certificates field, so it still
    // verifies.
    stripped = der::element(0x30, data->type.whole.toByteArray() + der::element(0xa0, der::element(0x30, kept)));
    return true;
}

// Looks a certificate up by its exact bytes and decodes it on a miss. Two threads may decode the
// same one at once; the second insert then merely replaces an equal entry.
std::optional<security::Certificate> decodedOnce(const QByteArray& der)
{
    // Kept past static destruction, as the anchors are.
    struct Cache {
        QMutex lock;
        QHash<QByteArray, security::Certificate> certificates;
    };
    static Cache* const cache = new Cache;
    {
        QMutexLocker locker(&cache->lock);
        const auto found = cache->certificates.constFind(der);
        if (found != cache->certificates.cend())
            return *found;
    }
    // Done without holding the lock, so a slow decode does not block lookups of other
    // certificates. Failures are not remembered and are tried again next time.
    auto decoded = security::Certificate::fromData(der);
    if (!decoded)
        return std::nullopt;
    QMutexLocker locker(&cache->lock);
    // Keeps the map from growing without end in a long-lived process. Certificates already handed
    // out stay valid, as each copy shares ownership of its X509.
    if (cache->certificates.size() >= 512)
        cache->certificates.clear();
    cache->certificates.insert(der, *decoded);
    return *decoded;
}

// The certificates of `der`, each decoded once, and `der` without them; or
// nothing, and `der` is to be decoded whole.
std::optional<QList<security::Certificate>> carriedCertificates(QByteArrayView der, QByteArray& stripped)
{
    QList<QByteArray> parts;
    if (!splitCertificates(der, stripped, parts))
        return std::nullopt;
    QList<security::Certificate> certificates;
    for (const QByteArray& part : std::as_const(parts)) {
        std::optional<security::Certificate> certificate = decodedOnce(part);
        // One certificate that does not decode gives up the whole split. `stripped` is already
        // filled by then, so callers must go by the result and not by that argument.
        if (!certificate)
            return std::nullopt;
        certificates.append(*certificate);
    }
    return certificates;
}

// Frees the list only: the certificates stay their owners'.
void freeList(STACK_OF(X509) * list)
{
    sk_X509_free(list);
}

// The stack borrows the pointers and takes no references, so the list passed in must outlive it.
Owned<STACK_OF(X509), freeList> stackOf(const QList<security::Certificate>& certificates)
{
    Owned<STACK_OF(X509), freeList> stack(sk_X509_new_null());
    if (stack)
        for (const security::Certificate& certificate : certificates)
            sk_X509_push(stack.get(), certificate.x509());
    return stack;
}

} // namespace

QDateTime asn1TimeToDateTime(const void* asn1Time)
{
    const auto* time = static_cast<const ASN1_TIME*>(asn1Time);
    std::tm parts{};
    // ASN1_TIME_to_tm reads a null time as the current time, so null is refused first: an absent
    // time must not turn into now.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

// Decodes the signature and refuses what the later checks cannot work with: anything but detached
// SignedData over plain data, with exactly one signer whose certificate is carried. Signing time,
// message digest and time-stamp are optional and stay unset when missing or unreadable. The two
// hash attributes may be missing too, but when present they must be readable. Nothing is verified
// here; that is left to verifyContent() and verifyTimestamp().
Expected<CmsReader> CmsReader::parse(QByteArrayView der)
{
    if (der.isEmpty())
        return unexpected(QStringLiteral("the CMS signature is empty"));
    // The limit of 16 MiB also keeps the size well within the integer types OpenSSL takes.
    if (der.size() > 16 * 1024 * 1024)
        return unexpected(QStringLiteral("the CMS signature is too large"));
    QByteArray stripped;
    const std::optional<QList<security::Certificate>> carriedOnce = carriedCertificates(der, stripped);
    const QByteArrayView decoded = carriedOnce ? QByteArrayView(stripped) : der;
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(decoded.data());
    CMS_ContentInfo* raw = d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(decoded.size()));
    if (!raw)
        return unexpected(QStringLiteral("the CMS signature cannot be decoded: %1").arg(lastOpenSslError()));
    CmsReader reader;
    // The reader owns the structure before the first check, so each early return below frees it.
    reader.m_cms.reset(raw, CMS_ContentInfo_free);
    if (OBJ_obj2nid(CMS_get0_type(raw)) != NID_pkcs7_signed)
        return unexpected(QStringLiteral("the CMS signature is not SignedData"));
    if (OBJ_obj2nid(CMS_get0_eContentType(raw)) != NID_pkcs7_data)
        return unexpected(QStringLiteral("the CMS signature does not sign plain data"));
    // Embedded content is refused: what was signed must be the bytes given to verifyContent(), not
    // a copy travelling in the signature.
    if (ASN1_OCTET_STRING** content = CMS_get0_content(raw); content && *content)
        return unexpected(QStringLiteral("the CMS signature is not detached"));

    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(raw);
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1)
        return unexpected(QStringLiteral("the CMS signature does not have exactly one signer"));
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, 0);

    // The carried certificates; the signer is the one its identifier names.
    QList<security::Certificate> carried = carriedOnce.value_or(QList<security::Certificate>());
    // Only when the certificates were not split off. CMS_get1_certs hands out references of its
    // own; fromX509() takes another for each certificate, so the list and its references can go at
    // once.
    if (STACK_OF(X509)* certs = carriedOnce ? nullptr : CMS_get1_certs(raw)) {
        for (int i = 0; i < sk_X509_num(certs); ++i)
            carried.append(security::Certificate::fromX509(sk_X509_value(certs, i)));
        sk_X509_pop_free(certs, X509_free);
    }
    for (const security::Certificate& certificate : std::as_const(carried)) {
        // Zero means the certificate matches the identifier in the signer info. That is a match of
        // identity only; verifyContent() shows whether its key made the signature.
        if (CMS_SignerInfo_cert_cmp(si, certificate.x509()) == 0) {
            reader.m_signer = certificate;
            break;
        }
    }
    ERR_clear_error();
    if (reader.m_signer.isNull())
        return unexpected(QStringLiteral("the CMS signature does not carry its signer's certificate"));

    // Leaf first, then each issuer found among the carried certificates.
    QList<security::Certificate> rest = carried;
    security::Certificate current = reader.m_signer;
    // Carried as root, leaf, intermediate, they end up as leaf, intermediate, root. Each round
    // takes the current certificate and any duplicates of it out of `rest`, so certificates that
    // name each other as issuer cannot keep the loop running. chain() relies on the signer being
    // first.
    while (!current.isNull()) {
        reader.m_certificates.append(current);
        rest.removeIf([&](const security::Certificate& c) { return c.isEqual(current); });
        security::Certificate issuer;
        if (!current.isSelfIssued()) {
            for (const security::Certificate& candidate : std::as_const(rest))
                if (X509_check_issued(candidate.x509(), current.x509()) == X509_V_OK) {
                    issuer = candidate;
                    break;
                }
        }
        current = issuer;
    }
    // Certificates outside this line are kept at the end, since they may still help to build a
    // chain.
    reader.m_certificates.append(rest);

    X509_ALGOR* digestAlgorithm = nullptr;
    // These pointers belong to the CMS structure, so the text is copied out and nothing is freed.
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digestAlgorithm, nullptr);
    if (digestAlgorithm) {
        const ASN1_OBJECT* object = nullptr;
        X509_ALGOR_get0(&object, nullptr, nullptr, digestAlgorithm);
        reader.m_digestOid = objectText(object);
    }
    reader.m_signatureValue = stringBytes(CMS_SignerInfo_get0_signature(si));

    if (const int at = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1); at >= 0) {
        X509_ATTRIBUTE* attribute = CMS_signed_get_attr(si, at);
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        // The type says which member of the union is set, so it is tested before the value is
        // used. The same holds for the attributes below.
        if (value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME)) {
            const QDateTime when = asn1TimeToDateTime(value->value.asn1_string);
            if (when.isValid())
                reader.m_signingTime = when;
        }
    }
    if (const int at = CMS_signed_get_attr_by_NID(si, NID_pkcs9_messageDigest, -1); at >= 0) {
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(si, at), 0);
        if (value && value->type == V_ASN1_OCTET_STRING)
            reader.m_messageDigest = stringBytes(value->value.octet_string);
    }

    // Both objects are allocated here and freed by hand on each way out, so an early return added
    // before they are released at the end must free them too.
    ASN1_OBJECT* listOid = OBJ_txt2obj(kCdhashListOid, 1);
    ASN1_OBJECT* agileOid = OBJ_txt2obj(kAgileHashesOid, 1);
    if (const int at = listOid ? CMS_signed_get_attr_by_OBJ(si, listOid, -1) : -1; at >= 0) {
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(si, at), 0);
        std::optional<QList<QByteArray>> hashes;
        if (value && value->type == V_ASN1_OCTET_STRING)
            hashes = readCdhashList(stringBytes(value->value.octet_string));
        if (!hashes) {
            ASN1_OBJECT_free(listOid);
            ASN1_OBJECT_free(agileOid);
            return unexpected(QStringLiteral("the CMS signature's cdhash list cannot be read"));
        }
        reader.m_cdhashes = *hashes;
        // Tells a signature with an empty list from one that has no list.
        reader.m_hasCdhashList = true;
    }
    if (const int at = agileOid ? CMS_signed_get_attr_by_OBJ(si, agileOid, -1) : -1; at >= 0) {
        X509_ATTRIBUTE* attribute = CMS_signed_get_attr(si, at);
        // All values are read here, while the other attributes are read from their first value
        // only. A single malformed value refuses the signature.
        for (int i = 0; i < X509_ATTRIBUTE_count(attribute); ++i) {
            const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, i);
            bool read = false;
            if (value && value->type == V_ASN1_SEQUENCE) {
                // For a sequence, ASN1_TYPE keeps the whole encoding with tag and length, so these
                // bytes can be decoded as they are. The time-stamp token below is taken the same
                // way.
                const QByteArray der = stringBytes(value->value.sequence);
                const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
                if (STACK_OF(ASN1_TYPE)* items = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, der.size())) {
                    if (sk_ASN1_TYPE_num(items) == 2) {
                        const ASN1_TYPE* oid = sk_ASN1_TYPE_value(items, 0);
                        const ASN1_TYPE* hash = sk_ASN1_TYPE_value(items, 1);
                        if (oid->type == V_ASN1_OBJECT && hash->type == V_ASN1_OCTET_STRING) {
                            reader.m_agileHashes.append({objectText(oid->value.object), stringBytes(hash->value.octet_string)});
                            read = true;
                        }
                    }
                    sk_ASN1_TYPE_pop_free(items, ASN1_TYPE_free);
                }
            }
            if (!read) {
                ASN1_OBJECT_free(listOid);
                ASN1_OBJECT_free(agileOid);
                return unexpected(QStringLiteral("the CMS signature's hash list cannot be read"));
            }
        }
    }
    ASN1_OBJECT_free(listOid);
    ASN1_OBJECT_free(agileOid);

    // The token sits among the unsigned attributes because it is made over the finished signature
    // value, which could not cover it.
    if (const int at = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1); at >= 0) {
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(si, at), 0);
        if (value && value->type == V_ASN1_SEQUENCE) {
            reader.m_timestampToken = stringBytes(value->value.sequence);
            // Decoded once, and its certificates apart: they cost far more to
            // decode than anything else here, and verifyTimestamp() needs it again.
            QByteArray strippedToken;
            const std::optional<QList<security::Certificate>> tokenCertificates
                = carriedCertificates(reader.m_timestampToken, strippedToken);
            const QByteArray& tokenBytes = tokenCertificates ? strippedToken : reader.m_timestampToken;
            reader.m_tokenCertificates = tokenCertificates.value_or(QList<security::Certificate>());
            const unsigned char* p = reinterpret_cast<const unsigned char*>(tokenBytes.constData());
            // A token that does not decode is no error yet. Its bytes stay in m_timestampToken
            // while m_token remains null, and verifyTimestamp() reports that combination.
            if (PKCS7* token = d2i_PKCS7(nullptr, &p, tokenBytes.size())) {
                reader.m_token.reset(token, PKCS7_free);
                if (TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(token)) {
                    const QDateTime when = asn1TimeToDateTime(TS_TST_INFO_get_time(info));
                    if (when.isValid())
                        reader.m_timestamp = when;
                    TS_TST_INFO_free(info);
                }
            }
        }
    }
    // Drops errors left by the optional steps above, so that the next failure does not report one
    // of them.
    ERR_clear_error();
    return reader;
}

// Checks the signer's signature and that the content has the digest it names. Success says nothing
// about trust in the signer; that is the business of chain().
Expected<void> CmsReader::verifyContent(QByteArrayView content) const
{
    Owned<BIO, BIO_free> data = memoryBio(content);
    if (!data)
        return unexpected(QStringLiteral("out of memory"));
    // The carried certificates are given apart: they were decoded apart.
    const auto certificates = stackOf(m_certificates);
    // CMS_BINARY hashes the content byte for byte, without rewriting line ends as for mail text.
    // CMS_NO_SIGNER_CERT_VERIFY leaves out the chain check, which is why no store is passed.
    const int verified = CMS_verify(m_cms.get(), certificates.get(), nullptr, data.get(), nullptr,
                                    CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    if (verified != 1)
        return unexpected(QStringLiteral("the CMS signature does not verify: %1").arg(lastOpenSslError()));
    return {};
}

// Ties the token to this signature and then checks the token's own signature. A signature without
// a token succeeds, so success alone does not mean that there is a time-stamp.
Expected<void> CmsReader::verifyTimestamp() const
{
    if (m_timestampToken.isEmpty())
        return {};
    PKCS7* token = m_token.get();
    if (!token)
        return unexpected(QStringLiteral("the time-stamp token cannot be decoded"));
    TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(token);
    if (!info)
        return unexpected(QStringLiteral("the time-stamp token holds no time-stamp"));
    // PKCS7_to_TS_TST_INFO decodes a new object on each call; the guard frees it on all the
    // returns below.
    const Owned<TS_TST_INFO, TS_TST_INFO_free> infoGuard(info);
    if (!m_timestamp)
        return unexpected(QStringLiteral("the time-stamp token has no readable time"));

    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(info);
    X509_ALGOR* algorithm = TS_MSG_IMPRINT_get_algo(imprint);
    const ASN1_OBJECT* object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    // The token itself names the digest of its imprint, which need not be the one the signer used.
    const EVP_MD* md = EVP_get_digestbyobj(object);
    if (!md)
        return unexpected(QStringLiteral("the time-stamp token uses an unknown digest"));
    unsigned char expected[EVP_MAX_MD_SIZE];
    unsigned int expectedLength = 0;
    if (EVP_Digest(m_signatureValue.constData(), m_signatureValue.size(), expected, &expectedLength, md, nullptr) != 1)
        return unexpected(QStringLiteral("the time-stamp imprint cannot be computed"));
    // The imprint must be the digest of this signature's value. Without this comparison a genuine
    // token made for some other signature would pass the signature check below.
    if (stringBytes(TS_MSG_IMPRINT_get_msg(imprint)) != QByteArray(reinterpret_cast<const char*>(expected), int(expectedLength)))
        return unexpected(QStringLiteral("the time-stamp token is for another signature"));

    // The token's own signature over its content; its chain is judged like the signer's.
    Owned<BIO, BIO_free> out(BIO_new(BIO_s_null()));
    const auto certificates = stackOf(m_tokenCertificates);
    // The content is inside the token, so no separate data is passed, and the null BIO swallows
    // the output. PKCS7_NOVERIFY leaves the chain unjudged.
    if (PKCS7_verify(token, certificates.get(), nullptr, nullptr, out.get(), PKCS7_NOVERIFY) != 1)
        return unexpected(QStringLiteral("the time-stamp token's signature does not verify: %1").arg(lastOpenSslError()));
    ERR_clear_error();
    return {};
}

// The signer is the first entry of m_certificates, so it is left out of the intermediates. A
// reader that never parsed has a null signer, which buildChain() answers with a problem text.
CmsChain CmsReader::chain(const QDateTime& moment) const
{
    return buildChain(m_signer, m_certificates.mid(1), moment);
}

namespace {

// Everything the anchors are read from, as bytes: the trust settings and the
// name and contents of every file of the keychain folders, in order.
QByteArray anchorSourcesFingerprint(const QStringList& keychainFolders)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto addFile = [&](const QString& path) {
        hash.addData(QFile::encodeName(path));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // The marker bytes keep cases apart that would hash alike: 1 goes before the contents
            // of a readable file, even an empty one, 0 stands for a file that cannot be opened,
            // and 2 begins a folder.
            hash.addData(QByteArrayView("\1", 1));
            hash.addData(&file);
        } else {
            hash.addData(QByteArrayView("\0", 1));
        }
    };
    addFile(security::TrustSettings::file());
    for (const QString& folder : keychainFolders) {
        hash.addData(QByteArrayView("\2", 1));
        hash.addData(QFile::encodeName(folder));
        const QDir dir(folder);
        // Sorted by name, so an unchanged folder gives the same hash each time. Hidden files are
        // included, and adding, removing or renaming a file changes the result.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            addFile(dir.filePath(name));
    }
    return hash.result();
}

// Sorts certificates into anchors and denied ones. A system root is an anchor unless its setting
// is Deny; a keychain certificate is one only when its setting is TrustRoot. A keychain
// certificate with any other setting, or none, lands in no list and can serve a chain only if it
// is passed as an intermediate.
CodeAnchors readAnchors(const QList<security::Keychain>& keychains)
{
    CodeAnchors result;
    const QHash<QString, security::TrustSettings::Setting> settings = security::TrustSettings::all();
    const auto settingOf = [&](const security::Certificate& c) {
        // Settings are looked up by the upper-case hexadecimal SHA-1 of the certificate; one
        // without a record counts as Unspecified.
        return settings.value(QString::fromLatin1(c.sha1().toHex().toUpper()), security::TrustSettings::Setting::Unspecified);
    };
    QList<security::Certificate> roots;
    security::Keychain(security::KeychainSearchList::systemRootsPath()).certificates(roots);
    for (const security::Certificate& root : std::as_const(roots)) {
        if (settingOf(root) == security::TrustSettings::Setting::Deny) {
            result.denied.append(root);
            continue;
        }
        result.anchors.append(root);
        // Kept in a second list so that judgeChain() can tell a chain ending at a system root from
        // one ending at a certificate the user trusts.
        result.systemRoots.append(root);
    }
    for (const security::Keychain& keychain : keychains) {
        QList<security::Certificate> certificates;
        keychain.certificates(certificates);
        for (const security::Certificate& certificate : std::as_const(certificates)) {
            const auto setting = settingOf(certificate);
            if (setting == security::TrustSettings::Setting::TrustRoot)
                result.anchors.append(certificate);
            else if (setting == security::TrustSettings::Setting::Deny)
                result.denied.append(certificate);
        }
    }
    return result;
}

} // namespace

namespace {

// The reading of the anchors the live scopes share.
struct ScopedAnchors {
    QMutex lock;
    // Counts the live Scope objects of all threads; the shared reading is dropped when it falls to
    // 0.
    int scopes = 0;
    std::optional<CodeAnchors> anchors;
    // Grows and is never reset, so a number taken in an earlier scope cannot match a later
    // reading. It is 1 after the first, leaving 0 free to mean "not a shared reading".
    std::uint64_t reading = 0;   // numbers the readings made for scopes; that of `anchors`
    // Chains judged against `anchors`, by their certificates and moment: a
    // deep check judges the same few certificates for every nested item, and
    // a judgement is a function of those, the moment and the anchors alone.
    QHash<QByteArray, CmsChain> chains;
};

ScopedAnchors& scopedAnchors()
{
    // Kept past static destruction, as the cache below.
    static ScopedAnchors* const shared = new ScopedAnchors;
    return *shared;
}

} // namespace

// Scopes may nest or overlap across threads. Opening one reads nothing; the first call to
// current() does.
CodeAnchors::Scope::Scope()
{
    ScopedAnchors& shared = scopedAnchors();
    QMutexLocker locker(&shared.lock);
    ++shared.scopes;
}

CodeAnchors::Scope::~Scope()
{
    ScopedAnchors& shared = scopedAnchors();
    QMutexLocker locker(&shared.lock);
    // Only the last scope to end clears the store. The next scope then reads the anchors again and
    // sees settings changed in between.
    if (--shared.scopes == 0) {
        shared.anchors.reset();
        shared.chains.clear();
    }
}

CodeAnchors CodeAnchors::current()
{
    std::uint64_t reading = 0;
    return current(reading);
}

// Returns the anchors and, in `reading`, the number of the shared reading they come from. That
// number is 0 when no scope is live, which tells buildChain() not to share its judgement.
CodeAnchors CodeAnchors::current(std::uint64_t& reading)
{
    ScopedAnchors& shared = scopedAnchors();
    reading = 0;
    {
        QMutexLocker locker(&shared.lock);
        if (shared.scopes > 0 && shared.anchors) {
            reading = shared.reading;
            return *shared.anchors;
        }
    }
    // Reading touches files, so it happens without the lock. Two threads may both get here; the
    // one that stores first wins and the other's reading is thrown away.
    CodeAnchors read = readCurrent();
    QMutexLocker locker(&shared.lock);
    // Tested again, as the last scope may have ended while the files were read, and no scope may
    // have been live to begin with.
    if (shared.scopes == 0)
        return read;
    // Every question of the scope is answered from one reading, the first stored.
    if (!shared.anchors) {
        shared.anchors = std::move(read);
        // Judgements belong to one set of anchors, so they go before a new set takes effect.
        shared.chains.clear();
        ++shared.reading;
    }
    reading = shared.reading;
    return *shared.anchors;
}

// Gathers the keychains of the search list and the system keychain, and answers from the cache as
// long as the bytes behind them are unchanged.
CodeAnchors CodeAnchors::readCurrent()
{
    QList<security::Keychain> keychains;
    security::KeychainSearchList::copy(keychains);
    keychains.append(security::Keychain(security::KeychainSearchList::systemKeychainPath()));
    QStringList folders{security::KeychainSearchList::systemRootsPath()};
    for (const security::Keychain& keychain : std::as_const(keychains))
        folders.append(keychain.path());

    // Reading the anchors decodes every certificate and key of those folders,
    // and one signing or check judges a chain per signed item: they are read
    // again only when a file they come from has changed. Reading the files'
    // bytes is cheap beside decoding them, and unlike times and sizes it
    // cannot miss a change.
    // Kept past static destruction: certificates freed after the crypto
    // library's own clean-up at exit would reach freed tables.
    struct Cache {
        QMutex lock;
        QByteArray fingerprint;
        std::optional<CodeAnchors> anchors;
    };
    static Cache* const cache = new Cache;
    // Taken before the anchors are read. If a file changes in between, the stored fingerprint is
    // that of the old bytes, the next call finds a difference and reads again. Taken afterwards,
    // it could match the new files while old anchors were kept.
    const QByteArray fingerprint = anchorSourcesFingerprint(folders);
    {
        QMutexLocker locker(&cache->lock);
        if (cache->anchors && cache->fingerprint == fingerprint)
            return *cache->anchors;
    }
    CodeAnchors result = readAnchors(keychains);
    QMutexLocker locker(&cache->lock);
    cache->fingerprint = fingerprint;
    cache->anchors = result;
    return result;
}

namespace {

// The certificates' bytes, each after its length, and the moment's second:
// all a judgement reads besides the anchors.
QByteArray chainKey(const security::Certificate& leaf, const QList<security::Certificate>& intermediates,
                    const QDateTime& moment)
{
    QByteArray key;
    const auto addNumber = [&key](qint64 number) {
        // Eight bytes, highest first: 300 becomes 00 00 00 00 00 00 01 2C. With such a length
        // before each certificate, AB followed by C cannot give the same key as A followed by BC.
        for (int shift = 56; shift >= 0; shift -= 8)
            key.append(char((number >> shift) & 0xff));
    };
    addNumber(moment.toSecsSinceEpoch());
    const auto addCertificate = [&](const security::Certificate& certificate) {
        const QByteArray der = certificate.der();
        addNumber(der.size());
        key.append(der);
    };
    addCertificate(leaf);
    // Order counts: the same intermediates in another order make a different key, which costs one
    // more judgement but never gives a wrong one.
    for (const security::Certificate& certificate : intermediates)
        addCertificate(certificate);
    return key;
}

} // namespace

namespace {

// Has OpenSSL build and verify a chain from the leaf to one of the anchors, then applies the
// denials. Failures are told through `problem` in the result, which always lists at least the
// leaf.
CmsChain judgeChain(const security::Certificate& leaf, const QList<security::Certificate>& intermediates,
                    const QDateTime& moment, const CodeAnchors& anchors)
{
    CmsChain result;
    X509_STORE* store = X509_STORE_new();
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    if (store && untrusted && context) {
        // The store takes references of its own, while the stack of intermediates only borrows, so
        // it is later freed without freeing its certificates.
        for (const security::Certificate& anchor : anchors.anchors)
            X509_STORE_add_cert(store, anchor.x509());
        for (const security::Certificate& certificate : intermediates)
            sk_X509_push(untrusted, certificate.x509());
        ERR_clear_error();
        if (X509_STORE_CTX_init(context, store, leaf.x509(), untrusted) == 1) {
            X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context);
            // Validity dates are judged at the given moment, not at the present time, so a
            // certificate that has expired since can still pass.
            X509_VERIFY_PARAM_set_time(parameters, time_t(moment.toSecsSinceEpoch()));
            // Lets the chain end at any certificate in the store, even one that is not
            // self-signed. A keychain certificate marked as a trusted root need not be a real
            // root.
            X509_VERIFY_PARAM_set_flags(parameters, X509_V_FLAG_PARTIAL_CHAIN);
            const int verified = X509_verify_cert(context);
            // The chain is fetched after a failure as well, so the result can show how far it got.
            if (STACK_OF(X509)* chain = X509_STORE_CTX_get1_chain(context)) {
                for (int i = 0; i < sk_X509_num(chain); ++i)
                    result.certificates.append(security::Certificate::fromX509(sk_X509_value(chain, i)));
                sk_X509_pop_free(chain, X509_free);
            }
            if (verified == 1) {
                result.trusted = true;
            } else {
                const int error = X509_STORE_CTX_get_error(context);
                result.problem = QString::fromLatin1(X509_verify_cert_error_string(error));
                // Set for this one error only; a certificate that is not valid yet, for instance,
                // is a problem but not expired.
                result.expired = error == X509_V_ERR_CERT_HAS_EXPIRED;
            }
        } else {
            result.problem = lastOpenSslError();
        }
    } else {
        result.problem = QStringLiteral("out of memory");
    }
    X509_STORE_CTX_free(context);
    sk_X509_free(untrusted);
    X509_STORE_free(store);
    ERR_clear_error();
    // When no chain came back, the leaf and all the intermediates stand in for it. This also keeps
    // the list from being empty, which last() below needs.
    if (result.certificates.isEmpty()) {
        result.certificates.append(leaf);
        result.certificates.append(intermediates);
    }
    for (const security::Certificate& member : std::as_const(result.certificates)) {
        for (const security::Certificate& denied : anchors.denied)
            if (denied.isEqual(member)) {
                // A denial overrides a successful verification, whichever member of the chain it
                // concerns. `expired` is cleared because expiry is no longer the reason given.
                result.trusted = false;
                result.problem = QStringLiteral("a certificate of the chain is denied");
                result.expired = false;
            }
    }
    const security::Certificate& last = result.certificates.last();
    for (const security::Certificate& root : anchors.systemRoots)
        if (root.isEqual(last))
            result.systemAnchor = result.trusted;
    return result;
}

} // namespace

// Judges a chain at a moment, reusing an earlier verdict where a live scope allows it. A null leaf
// is answered at once, and its result is the one case with an empty certificate list.
CmsChain buildChain(const security::Certificate& leaf, const QList<security::Certificate>& intermediates,
                    const QDateTime& moment)
{
    if (leaf.isNull()) {
        CmsChain result;
        result.problem = QStringLiteral("no signing certificate");
        return result;
    }
    std::uint64_t reading = 0;
    const CodeAnchors anchors = CodeAnchors::current(reading);
    // Outside a scope the anchors may change between calls, so the verdict is neither looked up
    // nor kept.
    if (!reading)
        return judgeChain(leaf, intermediates, moment, anchors);
    const QByteArray key = chainKey(leaf, intermediates, moment);
    ScopedAnchors& shared = scopedAnchors();
    {
        QMutexLocker locker(&shared.lock);
        // The lock was released since the anchors were fetched, so another reading may have
        // replaced them; its chains must not answer for ours.
        if (shared.reading == reading) {
            const auto found = shared.chains.constFind(key);
            if (found != shared.chains.cend())
                return *found;
        }
    }
    // Judged without the lock, so threads can work on different chains side by side. Two that
    // judge the same chain store equal results.
    CmsChain result = judgeChain(leaf, intermediates, moment, anchors);
    QMutexLocker locker(&shared.lock);
    // The number alone does not show that the scope is still open, since it stays as it was when
    // the last scope ends. Testing the anchors too keeps a late result from being stored after the
    // clean-up.
    if (shared.reading == reading && shared.anchors) {
        // Bounds the memory of a long scope. Clearing everything costs only fresh judgements.
        if (shared.chains.size() >= 4096)
            shared.chains.clear();
        shared.chains.insert(key, result);
    }
    return result;
}

} // namespace kx::codesign
