// The document's provisioning profiles: one profile file name per
// distribution channel and the set of channels that use a profile. The
// document keeps the stored form under its settings key "profiles"; the
// profile files are copies in the package's "profiles" folder, one copy for
// every channel that names it.
//
// kxdProvisionProfiles.cpp holds the stored form, kxdProvisionProfilesFiles.cpp
// the copies in the package, kxdProvisionProfilesInstall.cpp the installation
// into an application. A channel value with several of the bits 1, 2 and 8 is
// taken as its lowest one wherever a name is read or written.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Dictionary.h"

#include <QString>

#include <functional>
#include <memory>

class kestrixDocument;

class kxdProvisionProfiles {
public:
    // No names, every channel (1, 2 and 8) using profiles, no stored form yet.
    kxdProvisionProfiles();
    virtual ~kxdProvisionProfiles() = default;

    // The stored form, made empty on first use and refreshed on every read:
    // the three names (a blank name's key removed) and "channels". Owned by
    // the section.
    kx::ns::Dictionary* NSDictionaryValue();
    // Takes the names and "channels" from a dictionary and keeps it (a mutable
    // copy of an immutable one). nil drops the stored form and keeps the
    // values; anything else is refused with a debug-log line.
    void setNSDictionaryValue(kx::ns::Object* value);

    // The owning document, held weakly.
    std::shared_ptr<kestrixDocument> document() const { return mparent.lock(); }
    void setDocument(const std::shared_ptr<kestrixDocument>& document) { mparent = document; }

    qint64 useProfilesWithChannels = 11;

    // --- Profile files ------------------------------------------------------
    // Localised message texts.
    static QString kErrorNoProfileSpecified();
    static QString kErrorProfilesFolderNotFound();
    // Holds "<path/>".
    static QString kErrorProfileDataIsMissing();

    // The channel's copy in the package, or none with `error` set (untouched
    // on success). A name that is not a plain file name counts as a missing copy.
    virtual kx::FileItem profileForChannel(qint64 channel, QString& error);
    // Copies `file` into the package and records it for the channel. The
    // channel's previous copy goes to the Trash once the new one is in place,
    // and only when no other channel names it; a copy another channel uses is
    // never overwritten (the new one gets a free name, "<name> 2.<ext>").
    virtual bool setProfileForChannel(const kx::FileItem& file, qint64 channel, QString& error);
    // Forgets the channel's profile; its copy goes to the Trash unless another
    // channel names it.
    virtual bool removeProfileForChannel(qint64 channel, QString& error);

    enum profileInstallationResult : qint64 { notRequired = 0, installed = 1, failed = 2 };
    // What installing would give, from the document alone.
    virtual profileInstallationResult willInstallProfileForChannel(qint64 channel, QString& error);
    // Copies the channel's profile to Contents/embedded.provisionprofile of
    // the application (mode 644, no extended attributes).
    virtual profileInstallationResult installProfileForChannelIntoApplication(qint64 channel,
                                                                              const kx::FileItem& application,
                                                                              QString& error);

    // How an input/output failure in the package is told to the user: the
    // GUI shows its file-error dialog, the helper prints a line. Without a
    // handler it goes to the log. `action` is the verb ("Create", "Copy").
    using IOFailureHandler = std::function<void(const kx::IOException& failure, const kx::FileItem& file,
                                                const QString& action, const QString& location)>;
    static void setIOFailureHandler(IOFailureHandler handler);

protected:
    // The package's "profiles" folder (aliases followed), created when asked;
    // none without a package or when it cannot be made.
    kx::FileItem profilesFolder(bool create);
    // The name recorded for the channel's lowest channel bit; empty for none.
    QString identifierForChannel(qint64 channel) const;
    // The name slot of the channel's lowest channel bit; null for none.
    QString* nameSlotForChannel(qint64 channel);
    static void reportIOFailure(const kx::IOException& failure, const kx::FileItem& file, const QString& action,
                                const QString& location);

    kx::ns::Ref<kx::ns::Dictionary> mNSDictionaryValue;
    std::weak_ptr<kestrixDocument> mparent;
    QString profileNameDeveloperID;
    QString profileNameAppStoreSubmission;
    QString profileNameInternalRelease;
};
