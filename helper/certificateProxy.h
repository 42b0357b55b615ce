// The helper's certificate proxy: the text-only record of the certificate
// that fills a signing role, with its status and status text. The console
// program has no colours, icons or tool tips, and leaves the keychain name
// and the expiry date of the proxy empty.
#pragma once

#include "shared/signing/SecCertificate.h"
#include "shared/signing/certificateProxy.h"

#include <QString>

#include <memory>

namespace kxhelper {

class certificateProxy {
public:
    using certificateStatus = ::certificateProxy::certificateStatus;

    virtual ~certificateProxy() = default;

    QString subjectSummary;
    QString displayName;
    QString statusMessage;
    QString onKeychain;       // not filled in the helper
    QString serialNumber;
    QString shortName;
    QString teamID;

    qint64 status() const { return mstatus; }
    // Values 0 to 5 also set their status text ("Valid until" for a valid
    // certificate); any other value is only stored.
    void setStatus(qint64 value);

    static std::shared_ptr<certificateProxy> createFromCert(const Security::SecCertificateRef& certificate,
                                                            const QString& name);
    static std::shared_ptr<certificateProxy> notInstalled(const QString& name);
    static std::shared_ptr<certificateProxy> createFromSubjectSummary(const QString& subjectSummary);

    // Serial number, summary and status text joined.
    virtual QString hash() const;
    virtual QString sha1FingerPrint() const;

private:
    qint64 mstatus = ::certificateProxy::statusValid;
};

} // namespace kxhelper
