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

    qint64 code = -1;
    QString resolution;
};
