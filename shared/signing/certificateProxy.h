// The displayable record of one code-signing certificate of the keychain, or
// of a signing role without one: plain copies of what the windows and the
// signing jobs read, the status (valid, expiring within 28 days, expired,
// unusable, not installed) with its text, colour and icon, and a tool tip.
// It keeps no link to the keychain certificate; a refresh makes new proxies.
//
// The console helper makes its proxies in a text-only build: no colour, icon
// or tool tip, no keychain name or expiry date, and a valid certificate's
// status text reads "Valid until <date>" where the GUI shows the date alone.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/DateTime.h"
#include "platform/core/LocalizedText.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SigningServices.h"

#include <QString>

#include <memory>
#include <optional>

class certificateProxy {
public:
    enum certificateStatus : qint64 {
        statusValid = 0,
        statusExpiring = 1,
        statusExpired = 2,
        statusMissingPrivateKey = 3,
        statusNotInstalled = 4,
        statusNoExpiryDate = 5,   // also every certificate that cannot sign
    };

    enum class Build { Application, Helper };

    virtual ~certificateProxy() = default;

    QString subjectSummary;
    QString displayName;
    QString statusMessage;
    QString onKeychain;
    QString serialNumber;
    kx::Color statusColor;
    QString shortName;
    QString helpTag;
    QString teamID;
    std::optional<kx::DateTime> expiryDate;

    qint64 status() const { return mstatus; }
    // Valid or expiring: the keychain holds its key and trusts it today, so
    // codesign can sign with it.
    bool canSign() const { return mstatus == statusValid || mstatus == statusExpiring; }
    // Values 0 to 5 also set the message, colour and icon of that status
    // (the message only, in the helper's build); any other value is only stored.
    void setStatus(qint64 value);
    const Security::ImageHandle& statusIcon() const { return mstatusIcon; }
    void setStatusIcon(Security::ImageHandle icon);

    // The proxy of a keychain certificate under the caption `name`; a
    // not-installed proxy when there is no certificate.
    static std::shared_ptr<certificateProxy> createFromCert(const Security::SecCertificateRef& certificate,
                                                            const QString& name, Build build = Build::Application);
    static std::shared_ptr<certificateProxy> notInstalled(const QString& name, Build build = Build::Application);
    // The keychain certificate labelled `subjectSummary`, under that caption.
    static std::shared_ptr<certificateProxy> createFromSubjectSummary(const QString& subjectSummary,
                                                                      Build build = Build::Application);
    static kx::Color copyInvalidColor();
    // One line on what a certificate of the summary's kind is for.
    static QString purposeFromSubjectSummary(const QString& subjectSummary);

    // Serial number, summary, status text and keychain joined: captions are
    // not part of it, so two not-installed proxies hash alike.
    virtual QString hash() const;
    // The SHA-1 fingerprint (40 hexadecimal digits) of the offered signing
    // certificate with this summary and serial number; empty when none.
    virtual QString sha1FingerPrint() const;

    static constexpr kx::LocalizedText kCaptionStatusExpired{"certificateProxy.kCaptionStatusExpired", "Expired"};
    static constexpr kx::LocalizedText kCaptionStatusExpiring{"certificateProxy.kCaptionStatusExpiring", "Expires"};
    static constexpr kx::LocalizedText kCaptionStatusMissingPrivateKey{"certificateProxy.kCaptionStatusMissingPrivateKey",
                                                                       "Missing Private Key"};
    static constexpr kx::LocalizedText kCaptionStatusNoExpiryDate{"certificateProxy.kCaptionStatusNoExpiryDate",
                                                                  "No expiry date"};
    static constexpr kx::LocalizedText kCaptionStatusNotInstalled{"certificateProxy.kCaptionStatusNotInstalled",
                                                                  "Not Installed"};
    static constexpr kx::LocalizedText kCaptionStatusValid{"certificateProxy.kCaptionStatusValid", "Valid"};

private:
    // A role without a certificate; notInstalled adds the tool tip.
    static std::shared_ptr<certificateProxy> notInstalledProxy(const QString& name, Build build);

    Build mbuild = Build::Application;
    qint64 mstatus = statusValid;
    Security::ImageHandle mstatusIcon;
};
