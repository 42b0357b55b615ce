// One X.509 certificate, as the keychain layer hands it out: a shared,
// immutable handle on the parsed certificate plus the keychain folder it was
// found in (empty when it came from elsewhere). Copies share the certificate.
//
// A certificate read from bytes keeps them: OpenSSL re-encodes everything
// outside the signed part, and takes encodings it writes differently (long
// lengths, constructed strings, indefinite lengths) or not readably at all (a
// constructed end-of-contents as algorithm parameters). Its DER, PEM and
// SHA-1 are of the bytes as read, the certificate others hold and hash.
//
// The values dictionary (copyValues) has the shape the Mac's certificate
// values have: keys are OID texts (see keyID), each entry a dictionary with
// "label", "localized label", "type" and "value"; names and extensions give
// a list of item dictionaries of the same shape.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Dictionary.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

typedef struct x509_st X509;

namespace kx::security {

class Certificate {
public:
    Certificate() = default;   // none

    // DER, or PEM holding one certificate (the first is taken).
    static Expected<Certificate> fromData(const QByteArray& bytes);
    static Expected<Certificate> fromFile(const QString& path);
    // Takes a reference of its own on the given certificate.
    static Certificate fromX509(X509* certificate, const QString& keychainPath = {});

    bool isNull() const { return !m_x509; }
    explicit operator bool() const { return !isNull(); }
    X509* x509() const { return m_x509.get(); }

    // The bytes it was read from (without what followed them); OpenSSL's
    // encoding for one that was handed in as an X509.
    QByteArray der() const;
    QByteArray pem() const;
    QByteArray sha1() const;          // 20 bytes of the DER's digest
    // The content bytes of the serial's DER integer, a leading 00 included.
    QByteArray serialNumberData() const;
    // The serial's one text form: decimal for exactly 4 or 8 content bytes
    // (read as an unsigned big-endian number), otherwise upper-case
    // hexadecimal of all content bytes. Serials are keys between
    // certificates and the records made from them, so there is no other form.
    QString serialNumberText() const;
    static QString serialNumberText(const QByteArray& contentBytes);
    // The subject's common name, else its e-mail address, organisation,
    // organisational unit, or first attribute: what the keychain shows.
    QString subjectSummary() const;
    QString longDescription() const { return subjectSummary(); }
    // The keychain label of a certificate is its subject summary.
    QString label() const { return subjectSummary(); }
    QDateTime notBefore() const;      // UTC; invalid when unreadable
    QDateTime notAfter() const;
    bool isSelfIssued() const;
    bool hasPublicKey() const;
    // Whether the extended key usage lists the purpose of that dotted OID
    // ("1.3.6.1.5.5.7.3.3"); false without the extension.
    bool hasExtendedKeyUsage(const char* oid) const;

    // The keychain folder holding this copy; empty when it is in no keychain.
    const QString& keychainPath() const { return m_keychainPath; }
    Certificate inKeychain(const QString& keychainPath) const;

    // All values, in the certificate's order; nil for a null certificate.
    ns::Ref<ns::Dictionary> copyValues() const;

    // Same encoded certificate.
    bool isEqual(const Certificate& other) const;

private:
    std::shared_ptr<X509> m_x509;
    QByteArray m_der;   // as read; empty when handed in as an X509
    QString m_keychainPath;
};

} // namespace kx::security
