// One developer team as the user picks it for an application: its name, its
// team identifier and one certificate proxy for each of five signing roles,
// filled from the keychain's offered signing certificates. The document
// stores only the name and the identifier (toString); every load fills the
// roles afresh (createFromString, update).
//
// A team listens on the notification bus from creation to destruction, so it
// is made through create(), which hands out shared ownership. A quiet team
// does not listen but still posts: a worker thread's copy of a document reads
// it, and a delivery on the main thread would change it under the worker.
// The console helper's build of a team has no bus: it neither listens nor
// posts, and fills its roles with the helper's text-only proxies.
#pragma once

#include "platform/core/LocalizedText.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/SigningRole.h"
#include "shared/signing/certificateProxy.h"

#include <QList>
#include <QString>

#include <memory>

class codesigningTeam : public twNotificationListener, public std::enable_shared_from_this<codesigningTeam> {
    struct Passkey {};

public:
    using Build = certificateProxy::Build;
    enum class Listening { onBus, quiet };

    codesigningTeam(Passkey, Build build, Listening listening = Listening::onBus);
    ~codesigningTeam() override;
    codesigningTeam(const codesigningTeam&) = delete;
    codesigningTeam& operator=(const codesigningTeam&) = delete;

    // An empty team with not-installed proxies, listening on the bus (the
    // GUI's build) unless made quiet.
    static std::shared_ptr<codesigningTeam> create(Build build = Build::Application,
                                                   Listening listening = Listening::onBus);

    QString ID;
    QString name;
    std::shared_ptr<certificateProxy> developerIDApplication;
    std::shared_ptr<certificateProxy> developerIDInstaller;
    std::shared_ptr<certificateProxy> appStoreApplication;
    std::shared_ptr<certificateProxy> appStoreInstaller;
    std::shared_ptr<certificateProxy> appStoreDebugging;
    // App Store installer proxies displaced by a later certificate of that role.
    QList<std::shared_ptr<certificateProxy>> appStoreInstallers;
    bool appStoreInstallersHasDuplicates = false;

    // Refills the roles from the keychain and posts kNotificationCertsUpdated
    // when they changed (the GUI's build).
    virtual void update();
    // Files one certificate into its role, or ignores it; does not test the
    // certificate's team. Within a role a certificate that can sign wins over
    // one that cannot, then the later one (certificates come earliest expiry
    // first): a newer certificate without its key, a distrusted one or a
    // key-less copy in another keychain never takes the place of an identity
    // that signs. Only when none can sign does the last one stay, so its
    // status says why.
    virtual void setCert(const Security::SecCertificateRef& certificate);
    // The later certificates that could not sign and so were passed over for
    // the role that `filed` holds, in list order; copies of the filed
    // certificate itself (other keychains) are not among them.
    QList<std::shared_ptr<certificateProxy>> passedOver(const std::shared_ptr<certificateProxy>& filed) const;
    // One line on a passed-over certificate: which one and why.
    static QString passedOverNote(const certificateProxy& passed);
    // {"name":…,"ID":…}, compact.
    virtual QString toString() const;
    // A team filled from its stored text, or null with `errorText` set for
    // text that is not a JSON object with "name" and "ID".
    static std::shared_ptr<codesigningTeam> createFromString(const QString& text, QString& errorText,
                                                             Build build = Build::Application,
                                                             Listening listening = Listening::onBus);

    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    static constexpr const char* kNotificationCertsUpdated = "com.tarnwell.codesigningTeam.CertsUpdated.";
    static constexpr const char* kNotificationUpdateIdentities = "com.tarnwell.identitySelector-v11.updateIdentities";

    static constexpr kx::LocalizedText kCaptionStoreAppSigning{"codesigningTeam.kCaptionStoreAppSigning",
                                                               "\uF8FF App Store"};
    static constexpr kx::LocalizedText kCaptionStoreInstallerSigning{"codesigningTeam.kCaptionStoreInstallerSigning",
                                                                     "\uF8FF Store Installer"};
    static constexpr kx::LocalizedText kCaptionStoreDebugging{"codesigningTeam.kCaptionStoreDebugging",
                                                              "Mac Developer or Apple Development Certificate"};
    static constexpr kx::LocalizedText kCaptionWebsiteAppSigning{"codesigningTeam.kCaptionWebsiteAppSigning", "Website"};
    static constexpr kx::LocalizedText kCaptionWebsiteInstaller{"codesigningTeam.kCaptionWebsiteInstaller",
                                                                "Website Installer"};

    // The five roles' hashes joined: equal for two teams whose roles say the same.
    QString rolesHash() const;

private:
    // Files `candidate` into `slot` unless the slot holds a certificate that
    // can sign and the candidate cannot.
    void file(Security::SigningRole role, std::shared_ptr<certificateProxy> candidate);

    QList<std::pair<Security::SigningRole, std::shared_ptr<certificateProxy>>> mpassedOver;

    const Build mbuild;
    const bool mlistens;
};
