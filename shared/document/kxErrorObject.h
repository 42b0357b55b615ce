// An error report: a message record with a numeric code and advice on how to
// resolve it. The helper prints these as "!KXEO" lines; the GUI's engine
// runner reads them back with fromString.
#pragma once

#include "shared/document/kxMessageObject.h"
#include "shared/protocol/HelperLineFormat.h"

#include "platform/foundation/Error.h"

class kxErrorObject : public kxMessageObject {
public:
    static inline const QString kLineTag = helperline::kErrorRecordTag;
    // The types of the records that say the application is not signed or did
    // not pass the check of its signature: the code-signing help page and the
    // verification's own type.
    static inline const QString kCodeSigningHelpType = QStringLiteral("troubleshooting/issuesCodeSigning.html");
    static inline const QString kVerificationType = QStringLiteral("codeSigningIssues");

    kxErrorObject(const QString& type, const QString& message, const QString& filePath);
    kxErrorObject(qint64 code, const QString& type, const QString& message, const QString& resolution,
                  const QString& filePath);

    // Keys in the order code, message, type, resolution, filePath; resolution
    // and filePath only when not blank.
    kx::JSONItem JSONItem() const override;
    QString lineTag() const override { return kLineTag; }
    // Opens the help page named by `type` (the GUI registers the viewer).
    void showHelp() const;
    QString typeName() const { return {}; }

    static std::shared_ptr<kxErrorObject> fromString(const QString& line, QString& error);
    static std::shared_ptr<kxErrorObject> fromJSONItem(const kx::JSONItem& item);
    // Code, localized description and recovery suggestion of a system error;
    // raises kx::NilObjectException for none.
    static std::shared_ptr<kxErrorObject> fromNSError(const kx::ns::Error* error, const QString& type,
                                                      const QString& filePath);
    // Makes a record and prints it; when a line writer is registered (the
    // helper) it also sets reportedErrors.
    static void printError(qint64 code, const QString& type, const QString& message, const QString& resolution,
                           const QString& filePath);

    // Whether this run printed an error record; the helper reads it at the end.
    static bool reportedErrors;
    // Whether one of them said the application is not signed or not verified:
    // such an application is not packed or submitted.
    static bool reportedNotSignedOrNotVerified;

    // A code other than 0 with one of the two types above: the application is
    // not signed, not signed as the document asks (its entitlements could not
    // be written) or did not pass its check. The helper ends such a run with
    // status 0 like any other; its other records (a profile, the Info.plist,
    // permissions) leave a signed application that may still be packed.
    bool saysNotSignedOrNotVerified() const;

    qint64 code = -1;
    QString resolution;
};
