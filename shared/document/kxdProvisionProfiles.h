// The document's provisioning profiles: one profile file name per
// distribution channel and the set of channels that use a profile. The
// document keeps the stored form under its settings key "profiles". This
// holds what the document itself needs (construction, the back-link and the
// stored form); copying, finding and installing profile files belong to the
// application-model side of the class.
#pragma once

#include "platform/foundation/Dictionary.h"

#include <QString>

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

protected:
    kx::ns::Ref<kx::ns::Dictionary> mNSDictionaryValue;
    std::weak_ptr<kestrixDocument> mparent;
    QString profileNameDeveloperID;
    QString profileNameAppStoreSubmission;
    QString profileNameInternalRelease;
};
