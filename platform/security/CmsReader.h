// Reads the CMS signature of a code signature (the payload of the 0xFADE0B01
// wrapper in slot 0x10000): a detached SignedData over the slot-0
// CodeDirectory. It gives the certificates, the signer's stated signing time,
// the cdhash list and per-directory hashes the signer recorded, and the time
// of an RFC 3161 time-stamp token held as an unsigned attribute, and checks
// the signature over given content and the certificate chain against the
// emulated Mac's anchors (the system roots keychain and the user's
// "trustRoot" settings).
//
// The bytes come from outside: every length and count is checked by OpenSSL's
// DER decoder, and nothing here trusts an attribute before it decoded.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Certificate.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

typedef struct CMS_ContentInfo_st CMS_ContentInfo;
typedef struct pkcs7_st PKCS7;

namespace kx::codesign {

// The outcome of building the signer's chain to an anchor.
struct CmsChain {
    QList<security::Certificate> certificates;   // leaf first, anchor last when reached
    bool trusted = false;
    bool systemAnchor = false;                     // anchored in the system roots keychain
    QString problem;                               // why it is not trusted
    bool expired = false;                          // the problem is a certificate past its end
};

class CmsReader {
public:
    struct AgileHash {
        QString digestOid;     // dotted
        QByteArray hash;
    };

    // A DER ContentInfo holding SignedData with exactly one signer.
    static Expected<CmsReader> parse(QByteArrayView der);
    // The cdhash list attribute's plist: a dictionary whose "cdhashes" holds
    // data values; nothing when it is not one.
    static std::optional<QList<QByteArray>> readCdhashList(const QByteArray& plist);

    // Every certificate the CMS carries, the signer's first, then its issuers
    // in chain order, then any others in the order stored.
    const QList<security::Certificate>& certificates() const { return m_certificates; }
    const security::Certificate& signer() const { return m_signer; }
    // The signingTime signed attribute: what the signer says, not proven.
    const std::optional<QDateTime>& signingTime() const { return m_signingTime; }
    // The genTime of the time-stamp token, when one is attached and readable.
    const std::optional<QDateTime>& timestamp() const { return m_timestamp; }
    bool hasTimestampToken() const { return !m_timestampToken.isEmpty(); }
    // 1.2.840.113635.100.9.1: the truncated cdhashes, one per CodeDirectory.
    const QList<QByteArray>& cdhashes() const { return m_cdhashes; }
    bool hasCdhashList() const { return m_hasCdhashList; }
    // 1.2.840.113635.100.9.2: full hashes, one per CodeDirectory.
    const QList<AgileHash>& agileHashes() const { return m_agileHashes; }
    // The messageDigest signed attribute.
    const QByteArray& messageDigest() const { return m_messageDigest; }
    // The digest algorithm of the signer, dotted.
    const QString& digestOid() const { return m_digestOid; }

    // Checks the signature over the signed attributes and that messageDigest
    // is the digest of `content` (the slot-0 CodeDirectory blob).
    Expected<void> verifyContent(QByteArrayView content) const;
    // Checks the time-stamp token: its own signature, and that its message
    // imprint is the hash of this signer's signature value. Succeeds when
    // there is no token.
    Expected<void> verifyTimestamp() const;
    // Builds the signer's chain through the carried certificates to an anchor,
    // judged at `moment`.
    CmsChain chain(const QDateTime& moment) const;

private:
    std::shared_ptr<CMS_ContentInfo> m_cms;
    security::Certificate m_signer;
    QList<security::Certificate> m_certificates;
    std::optional<QDateTime> m_signingTime;
    std::optional<QDateTime> m_timestamp;
    QByteArray m_timestampToken;
    std::shared_ptr<PKCS7> m_token;   // the decoded token; null when it does not decode
    QList<security::Certificate> m_tokenCertificates;   // when decoded apart from the token
    QList<QByteArray> m_cdhashes;
    bool m_hasCdhashList = false;
    QList<AgileHash> m_agileHashes;
    QByteArray m_messageDigest;
    QString m_digestOid;
    QByteArray m_signatureValue;
};

// The anchors the emulated Mac trusts for code: the system roots (less those
// the user denied) and the certificates the user set to "trustRoot". The
// second list says which of them are system roots.
struct CodeAnchors {
    QList<security::Certificate> anchors;
    QList<security::Certificate> systemRoots;
    QList<security::Certificate> denied;
    static CodeAnchors current();

    // One check: while a scope lives, current() answers every chain it judges
    // (on any thread) from one reading of the anchors, made at its first
    // question. A deep check judges a chain per nested item, and telling
    // whether the anchors' files have changed costs a read of them all.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    friend CmsChain buildChain(const security::Certificate&, const QList<security::Certificate>&, const QDateTime&);
    // The same, and which reading of a live scope it is (0: none is live).
    static CodeAnchors current(std::uint64_t& reading);
    static CodeAnchors readCurrent();
};

// Builds and judges the chain of `leaf` through `intermediates` at `moment`.
// While an anchors scope lives, the same certificates at the same second
// are judged once.
CmsChain buildChain(const security::Certificate& leaf, const QList<security::Certificate>& intermediates,
                    const QDateTime& moment);

// UTC of an ASN.1 time (UTCTime or GeneralizedTime); invalid when unreadable.
QDateTime asn1TimeToDateTime(const void* asn1Time);

} // namespace kx::codesign
