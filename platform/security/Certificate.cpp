/*
 * Decodes X.509 certificates with OpenSSL and answers questions about them: encodings and digest,
 * serial, names, dates, key and extensions. A certificate enters as bytes, a file or an existing
 * X509; the first two ways keep the exact bytes that were decoded, and der() prefers those, with
 * pem() and sha1() built on it. The helpers at the top turn ASN.1 values into Qt values and into
 * the label/type/value dictionaries that copyValues() assembles. A null certificate is a legal
 * state: the accessors answer it with an empty value, false or null before any OpenSSL call is
 * made.
 */
#include "platform/security/Certificate.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/SecurityConstants.h"

#include <QFile>
#include <QTimeZone>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace kx::security {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of certificate dates.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Gives dotted numbers, as the last argument 1 asks, and not OpenSSL's name for the object.
// OBJ_obj2txt returns the length the whole text needs even when it had to cut it, so a text of 128
// characters or more comes back empty instead of as a shortened OID that could pass for another.
QString oidText(const ASN1_OBJECT* object)
{
    char buffer[128];
    const int length = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return length > 0 && length < int(sizeof buffer) ? QString::fromLatin1(buffer, length) : QString();
}

// Brings whichever ASN.1 string type the value has to UTF-8. OpenSSL allocates the converted
// buffer, so it is copied and then released here; a negative length means nothing was converted.
QString asn1Text(const ASN1_STRING* string)
{
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, string);
    if (length < 0)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

QDateTime fromAsn1Time(const ASN1_TIME* time)
{
    std::tm parts{};
    // The null test matters: ASN1_TIME_to_tm takes a null time to mean the current time, so a
    // missing date would otherwise read as now.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    // A tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January 2024.
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString attributeText(const X509_NAME* name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    int last = index;
    // The last attribute of the kind wins. Each search starts after the position given, so with
    // common names at positions 2 and 4 the loop goes 2, 4, then gets -1 and stops with 4.
    for (int next = index; (next = X509_NAME_get_index_by_NID(name, nid, next)) >= 0;)
        last = next;
    return asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, last)));
}

// The common shape of every value. Both labels carry the same text; nothing is translated here.
ns::Ref<ns::Dictionary> entry(const QString& label, const QString& type, const ns::Ref<ns::Object>& value)
{
    return ns::Dictionary::make({
        {QStringLiteral("label"), ns::String::make(label)},
        {QStringLiteral("localized label"), ns::String::make(label)},
        {QStringLiteral("type"), ns::String::make(type)},
        {QStringLiteral("value"), value},
    });
}

ns::Ref<ns::Dictionary> textItem(const QString& label, const QString& text)
{
    return entry(label, QStringLiteral("string"), ns::String::make(text));
}

// One item for each attribute in the name's own order, labelled by its dotted OID. Being a list,
// it keeps an attribute that occurs twice as two items.
ns::Ref<ns::Dictionary> nameEntry(const QString& label, const X509_NAME* name)
{
    QList<ns::Ref<ns::Object>> items;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* attribute = X509_NAME_get_entry(name, i);
        items.append(textItem(oidText(X509_NAME_ENTRY_get_object(attribute)),
                              asn1Text(X509_NAME_ENTRY_get_data(attribute))));
    }
    return entry(label, QStringLiteral("section"), ns::Array::make(items));
}

ns::Ref<ns::Dictionary> dateEntry(const QString& label, const QDateTime& moment)
{
    // Midnight UTC of 2001-01-02 is 978393600 seconds after 1970, so it is stored as 86400; dates
    // before 2001 come out negative.
    const double seconds = double(moment.toSecsSinceEpoch()) - kSecondsFrom1970To2001;
    return entry(label, QStringLiteral("date"), ns::Number::withDouble(seconds));
}

QString hexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QByteArray bytesOf(const ASN1_OCTET_STRING* string)
{
    // Copies by explicit length, so zero bytes inside survive and the caller may free the decoded
    // structure straight afterwards.
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(string)), ASN1_STRING_length(string));
}

// Describes one extension. A known kind that decodes returns its own entry; one that does not
// breaks out of the switch to the raw form at the end. Each break comes before anything is added
// to `items`, so the raw form never holds half of a decoded one. What X509V3_EXT_d2i returns is
// owned here and must be freed on the way out.
ns::Ref<ns::Dictionary> extensionEntry(X509_EXTENSION* extension)
{
    const ASN1_OBJECT* object = X509_EXTENSION_get_object(extension);
    const int nid = OBJ_obj2nid(object);
    const QString critical = X509_EXTENSION_get_critical(extension) ? QStringLiteral("Yes") : QStringLiteral("No");
    QList<ns::Ref<ns::Object>> items{textItem(QStringLiteral("Critical"), critical)};

    switch (nid) {
    case NID_basic_constraints: {
        auto* constraints = static_cast<BASIC_CONSTRAINTS*>(X509V3_EXT_d2i(extension));
        if (!constraints)
            break;
        items.append(textItem(QStringLiteral("Certificate Authority"),
                              constraints->ca ? QStringLiteral("Yes") : QStringLiteral("No")));
        // A null pathlen means no limit was given, which differs from a limit of 0; only the
        // latter gets an item.
        if (constraints->pathlen)
            items.append(textItem(QStringLiteral("Path Length Constraint"),
                                  QString::number(ASN1_INTEGER_get(constraints->pathlen))));
        BASIC_CONSTRAINTS_free(constraints);
        return entry(QStringLiteral("Basic Constraints"), QStringLiteral("section"), ns::Array::make(items));
    }
    case NID_subject_key_identifier: {
        auto* identifier = static_cast<ASN1_OCTET_STRING*>(X509V3_EXT_d2i(extension));
        if (!identifier)
            break;
        items.append(entry(QStringLiteral("Key Identifier"), QStringLiteral("data"), ns::Data::make(bytesOf(identifier))));
        ASN1_OCTET_STRING_free(identifier);
        return entry(QStringLiteral("Subject Key Identifier"), QStringLiteral("section"), ns::Array::make(items));
    }
    case NID_authority_key_identifier: {
        auto* identifier = static_cast<AUTHORITY_KEYID*>(X509V3_EXT_d2i(extension));
        if (!identifier)
            break;
        // The key identifier is optional in this extension, so the section may hold the Critical
        // item alone.
        if (identifier->keyid)
            items.append(entry(QStringLiteral("Key Identifier"), QStringLiteral("data"),
                               ns::Data::make(bytesOf(identifier->keyid))));
        AUTHORITY_KEYID_free(identifier);
        return entry(QStringLiteral("Authority Key Identifier"), QStringLiteral("section"), ns::Array::make(items));
    }
    case NID_ext_key_usage: {
        // The value is the list of purposes as the content bytes of their OIDs.
        auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509V3_EXT_d2i(extension));
        if (!usages)
            break;
        QList<ns::Ref<ns::Object>> purposes;
        for (int i = 0; i < sk_ASN1_OBJECT_num(usages); ++i) {
            const ASN1_OBJECT* purpose = sk_ASN1_OBJECT_value(usages, i);
            // Content bytes only, without tag and length: 1.3.6.1.5.5.7.3.3 becomes 2B 06 01 05 05
            // 07 03 03.
            purposes.append(ns::Data::make(QByteArray(reinterpret_cast<const char*>(OBJ_get0_data(purpose)),
                                                      int(OBJ_length(purpose)))));
        }
        sk_ASN1_OBJECT_pop_free(usages, ASN1_OBJECT_free);
        return entry(QStringLiteral("Extended Key Usage"), QStringLiteral("array"), ns::Array::make(purposes));
    }
    case NID_key_usage: {
        auto* bits = static_cast<ASN1_BIT_STRING*>(X509V3_EXT_d2i(extension));
        if (!bits)
            break;
        // ASN.1 bit n becomes the mask's bit of value 2 to the n. Digital signature (bit 0) and
        // certificate signing (bit 5) together give 1 + 32 = 33. Bits beyond the end of the string
        // read as 0.
        std::uint32_t mask = 0;
        for (int bit = 0; bit < 16; ++bit)
            if (ASN1_BIT_STRING_get_bit(bits, bit))
                mask |= 1u << bit;
        ASN1_BIT_STRING_free(bits);
        return entry(QStringLiteral("Key Usage"), QStringLiteral("number"), ns::Number::withUnsignedInt(mask));
    }
    default:
        break;
    }
    // Extensions we do not decode (the platform's marker extensions among
    // them) keep their raw contents under their OID.
    items.append(entry(QStringLiteral("Data"), QStringLiteral("data"), ns::Data::make(bytesOf(X509_EXTENSION_get_data(extension)))));
    return entry(oidText(object), QStringLiteral("section"), ns::Array::make(items));
}

} // namespace

Expected<Certificate> Certificate::fromData(const QByteArray& bytes)
{
    // The DER of the first certificate: as given, or out of its PEM block
    // (the block names PEM_read_bio_X509 takes).
    QByteArray der = bytes;
    if (bytes.contains("-----BEGIN")) {
        BIO* bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
        unsigned char* data = nullptr;
        long length = 0;
        // Blocks of other kinds, such as a private key placed first, are passed over until a
        // certificate block is found.
        const bool found = PEM_bytes_read_bio(&data, &length, nullptr, PEM_STRING_X509, bio, nullptr, nullptr) == 1;
        BIO_free(bio);
        if (!found)
            return unexpected(QStringLiteral("not an X.509 certificate"));
        der = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
        OPENSSL_free(data);
    }
    const auto* start = reinterpret_cast<const unsigned char*>(der.constData());
    const unsigned char* cursor = start;
    X509* parsed = d2i_X509(nullptr, &cursor, long(der.size()));
    if (!parsed)
        return unexpected(QStringLiteral("not an X.509 certificate"));
    Certificate certificate;
    // Hands over the one reference d2i_X509 returned; X509_free runs when the last Certificate
    // sharing it goes.
    certificate.m_x509.reset(parsed, X509_free);
    // d2i_X509 moved the cursor just past the certificate, so trailing bytes are dropped: from
    // 1200 bytes holding a certificate of 1000, the first 1000 are kept.
    certificate.m_der = der.left(cursor - start);
    return certificate;
}

Expected<Certificate> Certificate::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    auto certificate = fromData(file.readAll());
    // fromData() knows no path, so it is put in front of the message here.
    if (!certificate)
        return unexpected(QStringLiteral("%1: %2").arg(path, certificate.error()));
    return certificate;
}

// The caller keeps its own reference. A null pointer gives a null certificate that still carries
// the keychain path. No bytes are recorded, so der() has to encode this one.
Certificate Certificate::fromX509(X509* x509, const QString& keychainPath)
{
    Certificate certificate;
    // The extra reference is the one the deleter gives back; without it the caller's certificate
    // would be freed under it.
    if (x509 && X509_up_ref(x509) == 1)
        certificate.m_x509.reset(x509, X509_free);
    certificate.m_keychainPath = keychainPath;
    return certificate;
}

// Only the path differs in the copy. The parsed certificate is shared, and isEqual() takes no
// notice of the path.
Certificate Certificate::inKeychain(const QString& keychainPath) const
{
    Certificate copy = *this;
    copy.m_keychainPath = keychainPath;
    return copy;
}

QByteArray Certificate::der() const
{
    if (!m_x509)
        return {};
    if (!m_der.isEmpty())
        return m_der;
    // With a null output pointer i2d_X509 allocates the buffer itself, which then has to be
    // released with OPENSSL_free.
    unsigned char* out = nullptr;
    const int length = i2d_X509(m_x509.get(), &out);
    if (length <= 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    return bytes;
}

QByteArray Certificate::pem() const
{
    // Wraps the bytes of der() and does not let OpenSSL write the X509, which would encode it anew
    // and could change the bytes.
    const QByteArray encoded = der();
    if (encoded.isEmpty())
        return {};
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio(bio, PEM_STRING_X509, "", reinterpret_cast<const unsigned char*>(encoded.constData()), long(encoded.size()));
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO, so it is copied before the BIO is freed.
    QByteArray bytes(data, int(length));
    BIO_free(bio);
    return bytes;
}

// A null certificate gives an empty result, not the digest of no bytes. The anchor reading looks
// up trust settings by the upper-case hexadecimal of this value, so the bytes hashed here decide
// which setting applies.
QByteArray Certificate::sha1() const
{
    const QByteArray encoded = der();
    if (encoded.isEmpty())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(encoded.constData(), size_t(encoded.size()), digest, &length, EVP_sha1(), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

// Encodes the serial as a whole DER integer and cuts off its header, which keeps a leading 00 that
// a number would lose.
QByteArray Certificate::serialNumberData() const
{
    if (!m_x509)
        return {};
    unsigned char* out = nullptr;
    const int length = i2d_ASN1_INTEGER(X509_get0_serialNumber(m_x509.get()), &out);
    if (length <= 2)
        return {};
    QByteArray encoded(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    // Skip the tag and the length octets (short or long form).
    const auto first = static_cast<unsigned char>(encoded.at(1));
    int header = 2;
    // In the long form the low seven bits count the length octets that follow, so a start of 02 81
    // makes the header 2 + 1 = 3. The short form 02 03 00 A1 B2 keeps 2 and yields 00 A1 B2.
    if (first & 0x80)
        header += first & 0x7F;
    return header < encoded.size() ? encoded.mid(header) : QByteArray();
}

QString Certificate::serialNumberText() const
{
    return serialNumberText(serialNumberData());
}

QString Certificate::serialNumberText(const QByteArray& bytes)
{
    // The number of bytes chooses the form, not the value: 00 01 00 00 gives "65536", while 01 00
    // 00, with three bytes, gives "010000". Eight bytes just fill the 64-bit value.
    if (bytes.size() == 4 || bytes.size() == 8) {
        quint64 value = 0;
        for (const char byte : bytes)
            value = (value << 8) | static_cast<unsigned char>(byte);
        return QString::number(value);
    }
    return hexText(bytes);
}

QString Certificate::subjectSummary() const
{
    if (!m_x509)
        return {};
    const X509_NAME* subject = X509_get_subject_name(m_x509.get());
    for (int nid : {NID_commonName, NID_pkcs9_emailAddress, NID_organizationName, NID_organizationalUnitName}) {
        const QString text = attributeText(subject, nid);
        // An attribute that is present but empty, or cannot be converted, counts as missing and
        // the next kind is tried.
        if (!text.isEmpty())
            return text;
    }
    if (X509_NAME_entry_count(subject) > 0)
        return asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, 0)));
    return {};
}

QDateTime Certificate::notBefore() const
{
    return m_x509 ? fromAsn1Time(X509_get0_notBefore(m_x509.get())) : QDateTime();
}

QDateTime Certificate::notAfter() const
{
    return m_x509 ? fromAsn1Time(X509_get0_notAfter(m_x509.get())) : QDateTime();
}

// Compares the two names only and verifies no signature. The CMS reader stops looking for further
// issuers at such a certificate.
bool Certificate::isSelfIssued() const
{
    return m_x509 && X509_NAME_cmp(X509_get_subject_name(m_x509.get()), X509_get_issuer_name(m_x509.get())) == 0;
}

// False too when the certificate has a key that OpenSSL cannot decode.
bool Certificate::hasPublicKey() const
{
    return m_x509 && X509_get0_pubkey(m_x509.get()) != nullptr;
}

bool Certificate::hasExtendedKeyUsage(const char* oid) const
{
    if (!m_x509)
        return false;
    // The 1 admits dotted numbers only, so a name in place of an OID gives false.
    ASN1_OBJECT* wanted = OBJ_txt2obj(oid, 1);
    if (!wanted)
        return false;
    bool found = false;
    // Compared as objects, so a purpose of any length matches only itself.
    if (auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(m_x509.get(), NID_ext_key_usage, nullptr, nullptr))) {
        for (int i = 0; i < sk_ASN1_OBJECT_num(usages) && !found; ++i)
            found = OBJ_cmp(sk_ASN1_OBJECT_value(usages, i), wanted) == 0;
        EXTENDED_KEY_USAGE_free(usages);
    }
    ASN1_OBJECT_free(wanted);
    return found;
}

bool Certificate::isEqual(const Certificate& other) const
{
    // Two null certificates are not equal to each other.
    if (!m_x509 || !other.m_x509)
        return false;
    return m_x509 == other.m_x509 || X509_cmp(m_x509.get(), other.m_x509.get()) == 0;
}

// Builds the dictionary afresh on each call. The serial is hexadecimal at any length here, unlike
// in serialNumberText(): the bytes 00 01 00 00 show as "00010000".
ns::Ref<ns::Dictionary> Certificate::copyValues() const
{
    if (!m_x509)
        return nullptr;
    X509* x509 = m_x509.get();
    auto values = ns::Dictionary::makeMutable();
    values->setObject(entry(QStringLiteral("Serial Number"), QStringLiteral("string"),
                            ns::String::make(hexText(serialNumberData()))),
                      QString::fromLatin1(oid::kSerialNumber));
    values->setObject(nameEntry(QStringLiteral("Issuer Name"), X509_get_issuer_name(x509)),
                      QString::fromLatin1(oid::kIssuerName));
    const QDateTime start = notBefore();
    // A date that cannot be read gets no entry at all; converting an invalid moment would store a
    // made-up number.
    if (start.isValid())
        values->setObject(dateEntry(QStringLiteral("Not Valid Before"), start), QString::fromLatin1(oid::kValidityNotBefore));
    const QDateTime end = notAfter();
    if (end.isValid())
        values->setObject(dateEntry(QStringLiteral("Not Valid After"), end), QString::fromLatin1(oid::kValidityNotAfter));
    values->setObject(nameEntry(QStringLiteral("Subject Name"), X509_get_subject_name(x509)),
                      QString::fromLatin1(oid::kSubjectName));
    for (int i = 0; i < X509_get_ext_count(x509); ++i) {
        X509_EXTENSION* extension = X509_get_ext(x509, i);
        values->setObject(extensionEntry(extension), oidText(X509_EXTENSION_get_object(extension)));
    }
    return values;
}

} // namespace kx::security
