// The keychain services the document calls: making and rebuilding teams and
// finding a certificate by its label. The keychain layer registers them at
// start-up in both programs. Without them no team can be made or rebuilt and
// no certificate is found: the calls answer nil with a reason.
#pragma once

#include "shared/document/DocumentCertificate.h"
#include "shared/document/DocumentSigningTeam.h"

#include <memory>

class DocumentSigningServices {
public:
    virtual ~DocumentSigningServices() = default;

    // A new team with empty name and identifier.
    virtual std::shared_ptr<DocumentSigningTeam> newTeam() = 0;
    // The team of stored text, with its roles filled; nil with the reason in
    // `error` for text that is no JSON object or lacks "name" or "ID".
    virtual std::shared_ptr<DocumentSigningTeam> createFromString(const QString& text, QString& error) = 0;
    // The same team, but one that does not listen on the notification bus
    // (a worker's copy of the document reads it). Services whose teams never
    // listen keep this default.
    virtual std::shared_ptr<DocumentSigningTeam> createQuietFromString(const QString& text, QString& error)
    {
        return createFromString(text, error);
    }
    // The first certificate of the keychain search list with this label;
    // nil, with the keychain's message in `error` when its query failed.
    virtual std::shared_ptr<DocumentCertificate> certificateNamed(const QString& label, QString& error) = 0;

    // nullptr removes the services (tests).
    static void registerServices(std::shared_ptr<DocumentSigningServices> services);
    // The registered services, or nil.
    static DocumentSigningServices* services();
};
