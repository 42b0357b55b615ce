// The helper's developer team: the same roles, filing rules and stored text
// as the GUI's, filled with the helper's proxies. It never registers on the
// notification bus, and update() posts nothing.
#pragma once

#include "helper/certificateProxy.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/SecCertificate.h"

#include <QList>
#include <QString>

#include <memory>

namespace kxhelper {

class codesigningTeam : public twNotificationListener {
public:
    // Five not-installed proxies named by the certificate kinds.
    codesigningTeam();

    QString ID;
    QString name;
    std::shared_ptr<certificateProxy> developerIDApplication;
    std::shared_ptr<certificateProxy> developerIDInstaller;
    std::shared_ptr<certificateProxy> appStoreApplication;
    std::shared_ptr<certificateProxy> appStoreInstaller;
    std::shared_ptr<certificateProxy> appStoreDebugging;
    QList<std::shared_ptr<certificateProxy>> appStoreInstallers;
    bool appStoreInstallersHasDuplicates = false;

    virtual void update();
    virtual void setCert(const Security::SecCertificateRef& certificate);
    virtual QString toString() const;
    static std::shared_ptr<codesigningTeam> createFromString(const QString& text, QString& errorText);

    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
};

} // namespace kxhelper
