// One keychain certificate as the rest of the program asks about it: names,
// team, serial number, validity, key identifiers, fingerprint and keychain
// (SecCertificate.cpp); its kind, code-signing status and status bits
// (SecCertificateStatus.cpp); and its trust evaluation under the basic X.509
// policy (SecCertificateTrust.cpp).
//
// Values come from the certificate's values dictionary, fetched once and
// held; most answers are also kept in the object once read, and a kept text
// counts as unread while it is empty. One object is used by one thread at a
// time, because its readers fill those caches without a lock.
//
// An object without a certificate (handle() is null) answers from whatever
// was put into its caches: the sample makers do that.
#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Dictionary.h"
#include "platform/core/LocalizedText.h"
#include "platform/foundation/Dictionary.h"
#include "platform/security/Certificate.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Security {

class SecCertificate {
public:
    enum certificateKind : qint64 {
        root = 1,                 // an authority whose key identifiers are equal
        intermediate = 2,         // any other authority
        leaf = 3,                 // basic constraints say it is no authority
        noBasicConstraints = 4,
    };

    // Status bits behind status, isDuplicate and hasPrivateKey.
    enum StatusBit : qint64 {
        bitWorkedOut = 1,
        bitUnusable = 2,
        bitNotYetValid = 4,
        bitExpired = 8,
        bitMissingPrivateKey = 16,
        bitDuplicate = 32,
        bitDateMissing = 64,
        bitAuthorityInvalid = 128,
        bitExpiring = 256,
        bitMissing = 512,
        bitSample = 1024,
    };

    explicit SecCertificate(kx::security::Certificate certificate = {});
    virtual ~SecCertificate() = default;
    SecCertificate(const SecCertificate&) = delete;
    SecCertificate& operator=(const SecCertificate&) = delete;

    // The certificate held; null for a sample.
    const kx::security::Certificate& handle() const { return m_certificate; }
    bool hasHandle() const { return !m_certificate.isNull(); }

    // Text of the latest failure of a platform call made by this object.
    QString lastError;
    // The keychain a keychain walk found it in; empty otherwise.
    QString onKeychain;

    // --- Value readers ---
    // The entry stored under the Security constant named `key`, as a
    // framework dictionary whose "value" is a plain value or an array of
    // item dictionaries; null when there is none.
    kx::Dictionary getValue(const QString& key);
    // The "value" (as text; data keeps its bytes as Latin-1 characters) of
    // the entry's first item whose "label" equals `label`. Raises
    // NilObjectException for a null entry.
    QString extractValue(const kx::Dictionary& entry, const QString& label);
    // The same search on the certificate's own entry; `value` is written only
    // when an item matched.
    bool getNSStringValue(const QString& key, const QString& label, QString& value);
    // The entry itself, owned by the values dictionary; null when none.
    const kx::ns::Dictionary* getNSObject(const QString& key);

    virtual QString allkeys();
    virtual int typeInfo();
    // 20 bytes; empty without a certificate.
    virtual QByteArray SHA1fingerPrint();
    virtual QString getKeychainPath();
    virtual QString getKeychainName();

    QString issuedBy();
    QString issuedByOrganization();
    QString subjectOrganization();
    QString subjectOrganizationalUnit();
    QString subjectUserID();
    QString subjectOrganizationFull();
    QString subjectSummary();
    QString longDescription();
    QString authorityKeyIdentifier();
    QString subjectKeyIdentifier();
    QString keyUsage();
    QString serialNumber();
    std::optional<kx::DateTime> expiryDate();
    std::optional<kx::DateTime> startDate();
    bool hasPublicKey();

    // --- Kind, status and messages ---
    certificateKind kind();
    // 0 not a leaf, 1 no code-signing usage, 2 team signing, 3 development.
    int codesignStatus();
    qint64 status();
    void setStatus(qint64 value);
    bool usable();
    bool isDuplicate();
    void setIsDuplicate(bool value);
    bool hasPrivateKey() const;
    void setHasPrivateKey(bool value);
    QString statusMessage();
    QString shortName();
    bool isAppStore();
    virtual void startDateTest();

    static std::shared_ptr<SecCertificate> fakeIt(const QString& type, const QString& name, const QString& teamID,
                                                  int days, const QString& issuer, const QString& issuerOrganization,
                                                  certificateKind kind, const QString& userID);
    static std::shared_ptr<SecCertificate> fakeWithLongName(const QString& subjectSummary, bool missing, int days);

    static constexpr kx::LocalizedText kStatusMessageAllGood{"SecCertificate.kStatusMessageAllGood", "Good"};
    static constexpr kx::LocalizedText kStatusMessageExpired{"SecCertificate.kStatusMessageExpired", "Expired"};
    static constexpr kx::LocalizedText kStatusMessageInvalid{"SecCertificate.kStatusMessageInvalid", "Unusable"};
    static constexpr kx::LocalizedText kStatusMessageAuthorityInvalid{"SecCertificate.kStatusMessageAuthorityInvalid",
                                                                      "Authority invalid"};
    static constexpr kx::LocalizedText kStatusMessageDuplicate{"SecCertificate.kStatusMessageDuplicate", "Duplicate"};
    static constexpr kx::LocalizedText kStatusMissingPrivateKey{"SecCertificate.kStatusMissingPrivateKey", "MIssing Key"};
    static constexpr kx::LocalizedText kStatusMessageExpiring{"SecCertificate.kStatusMessageExpiring", "Expiring Soon"};
    static constexpr kx::LocalizedText kPurposeMacAppStoreApplicationSigning{
        "SecCertificate.kPurposeMacAppStoreApplicationSigning", "\U0001F5A5 MAS App"};
    static constexpr kx::LocalizedText kPurposeMacAppStoreInstallerSigning{
        "SecCertificate.kPurposeMacAppStoreInstallerSigning", "\U0001F5A5 MAS Installer"};
    static constexpr kx::LocalizedText kPurposeMacDebugging{"SecCertificate.kPurposeMacDebugging", "\U0001F5A5 Debugging"};
    static constexpr kx::LocalizedText kPurposeMacWebsiteApplicationSigning{
        "SecCertificate.kPurposeMacWebsiteApplicationSigning", "\U0001F5A5 Web App"};
    static constexpr kx::LocalizedText kPurposeMacWebsiteInstallerSigning{
        "SecCertificate.kPurposeMacWebsiteInstallerSigning", "\U0001F5A5 Web Installer"};
    static constexpr kx::LocalizedText kPurposeiOSAppStoreSigning{"SecCertificate.kPurposeiOSAppStoreSigning",
                                                                  "\U0001F4F1 App Store"};
    static constexpr kx::LocalizedText kPurposeiOSDebugging{"SecCertificate.kPurposeiOSDebugging", "\U0001F4F1 Debugging"};

    // --- Trust ---
    virtual bool evalulateTrust(QString& reason);
    // At least `requiredAuthorities` certificates must stand above this one;
    // below 1 the chain is not counted.
    virtual bool evalulateTrustAndAuthority(QString& reason, qint64 requiredAuthorities);
    virtual bool evalulateCodesigningUsability(QString& reason);
    // The issuers above this certificate, nearest first, the anchor last.
    virtual QList<std::shared_ptr<SecCertificate>> authorityCertificates();
    bool isTrusted() const { return false; }

private:
    // Fetches the values dictionary while none is held.
    const kx::ns::Dictionary* values();
    QString nameAttribute(QString& cache, const char* nameKey, const QString& label);
    QString keyIdentifier(const char* key);
    std::optional<kx::DateTime> dateValue(const char* key);
    bool evaluate(QString& reason, qint64 requiredAuthorities, bool countChain);
    static std::shared_ptr<SecCertificate> sample(const QString& summary, int days);

    kx::security::Certificate m_certificate;
    kx::ns::Ref<kx::ns::Dictionary> iValues;
    std::optional<kx::DateTime> mExpiryDate;
    QString mIssuedByOrganization;
    QString mSubjectOrganizationUnit;
    QString mSubjectOrganization;
    int mIsCodesigning = 0;
    QString mSerialNumber;
    qint64 mKind = 0;
    QString mIssuedBy;
    qint64 mstatus = 0;
    QString mSubjectSummary;
    QString mSubjectuserID;
};

using SecCertificateRef = std::shared_ptr<SecCertificate>;
using SecCertificateList = QList<SecCertificateRef>;

// The issuer names of Apple's two developer authorities.
inline constexpr const char* kWWDRAuthorityName = "Apple Worldwide Developer Relations Certification Authority";
inline constexpr const char* kDeveloperIDAuthorityName = "Developer ID Certification Authority";

} // namespace Security
