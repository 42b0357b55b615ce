// The document's signing settings: the channels that get the App Sandbox and
// the hardened runtime, the signing team, extra codesign options, iCloud and
// general option bits, and the entitlements of nested executables. Every
// setting is a key of the section's dictionary (the document's "codesigning").
#pragma once

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSigningTeam.h"

#include <memory>

class kxdCodeSigning : public DocumentDictionary {
public:
    enum inheritedEntitlementsModeValue : qint64 {
        automatic = 0,
        inheritancePlus = 1,
        inheritance = 2,
        mainEntitlements = 3,
        none = 5,
    };

    // Option bits of hardenRuntime beside its channel bits.
    static constexpr quint64 kHardenRuntimeOffWhenDebugging = 4;
    static constexpr quint64 kHardenRuntimeWithoutEntitlements = 16;

    // Option bits of generalOptions. Stored documents hold these values.
    // Codesign chooses the certificate by its name, not by its fingerprint.
    static constexpr quint64 kGeneralOptionUseCertificateName = 1;
    // The plain files of the bundle's Contents/MacOS are signed too.
    static constexpr quint64 kGeneralOptionSignNonExecutables = 2;
    // The entitlements for the framework's script engine, for Electron and
    // for the framework's HTML viewer are not added automatically.
    static constexpr quint64 kGeneralOptionNoScriptEngineEntitlements = 4;
    static constexpr quint64 kGeneralOptionNoElectronEntitlements = 8;
    static constexpr quint64 kGeneralOptionNoHTMLViewerEntitlements = 16;
    // An App Store application run in debug mode is signed for the internal
    // channel (set in a new section).
    static constexpr quint64 kGeneralOptionDeveloperChannelForDebugging = 32;

    // Wraps a stored dictionary as it is; with none, a new one holding
    // appSandbox 10, hardenRuntime 1 and generalOptions 32.
    explicit kxdCodeSigning(kx::ns::Object* handle = nullptr);

    quint64 appSandbox() const { return quint64(integerValue(DocumentSettingsKeys::Codesigning::kAppSandbox.key)); }
    void setAppSandbox(quint64 value) { setUnsigned32Rule(DocumentSettingsKeys::Codesigning::kAppSandbox.key, value); }
    quint64 hardenRuntime() const
    {
        return quint64(integerValue(DocumentSettingsKeys::Codesigning::kHardenRuntime.key));
    }
    void setHardenRuntime(quint64 value)
    {
        setUnsigned32Rule(DocumentSettingsKeys::Codesigning::kHardenRuntime.key, value);
    }
    QString additional() const { return textValue(DocumentSettingsKeys::Codesigning::kAdditional.key); }
    void setAdditional(const QString& text) { setTextRule(DocumentSettingsKeys::Codesigning::kAdditional.key, text); }
    qint64 iCloud() const { return integerValue(DocumentSettingsKeys::Codesigning::kICloud.key); }
    void setICloud(qint64 value) { setInteger64Rule(DocumentSettingsKeys::Codesigning::kICloud.key, value); }
    qint64 generalOptions() const { return integerValue(DocumentSettingsKeys::Codesigning::kGeneralOptions.key); }
    void setGeneralOptions(qint64 value)
    {
        setUnsigned32Rule(DocumentSettingsKeys::Codesigning::kGeneralOptions.key, quint64(value));
    }
    qint64 inheritedEntitlements() const
    {
        return integerValue(DocumentSettingsKeys::Codesigning::kInheritedEntitlements.key);
    }
    void setInheritedEntitlements(qint64 value)
    {
        setInteger64Rule(DocumentSettingsKeys::Codesigning::kInheritedEntitlements.key, value);
    }

    // The team rebuilt from its stored text on first read and kept; nil when
    // none is stored or it cannot be rebuilt (logged, and tried again on the
    // next read).
    std::shared_ptr<DocumentSigningTeam> team();
    // Nil removes "team"; a team stores its text form.
    void setTeam(const std::shared_ptr<DocumentSigningTeam>& team);
    // From now on the team is rebuilt in its quiet form, which does not
    // listen on the bus (a document copy read by a worker thread).
    void useQuietTeam() { m_quietTeam = true; }

private:
    std::shared_ptr<DocumentSigningTeam> m_team;
    bool m_quietTeam = false;
};
