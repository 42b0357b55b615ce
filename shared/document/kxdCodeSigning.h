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

    quint64 appSandbox() const { return quint64(value(DocumentSettingsKeys::Codesigning::kAppSandbox).toInt64()); }
    void setAppSandbox(quint64 value) { set(DocumentSettingsKeys::Codesigning::kAppSandbox, value); }
    quint64 hardenRuntime() const
    {
        return quint64(value(DocumentSettingsKeys::Codesigning::kHardenRuntime).toInt64());
    }
    void setHardenRuntime(quint64 value)
    {
        set(DocumentSettingsKeys::Codesigning::kHardenRuntime, value);
    }
    QString additional() const { return value(DocumentSettingsKeys::Codesigning::kAdditional).toString(); }
    void setAdditional(const QString& text) { set(DocumentSettingsKeys::Codesigning::kAdditional, text); }
    qint64 iCloud() const { return value(DocumentSettingsKeys::Codesigning::kICloud).toInt64(); }
    void setICloud(qint64 value) { set(DocumentSettingsKeys::Codesigning::kICloud, value); }
    qint64 generalOptions() const { return value(DocumentSettingsKeys::Codesigning::kGeneralOptions).toInt64(); }
    void setGeneralOptions(qint64 value)
    {
        set(DocumentSettingsKeys::Codesigning::kGeneralOptions, quint64(value));
    }
    qint64 inheritedEntitlements() const
    {
        return value(DocumentSettingsKeys::Codesigning::kInheritedEntitlements).toInt64();
    }
    void setInheritedEntitlements(qint64 value)
    {
        set(DocumentSettingsKeys::Codesigning::kInheritedEntitlements, value);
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
