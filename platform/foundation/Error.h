// NSError: a domain, a code and a user-information dictionary whose
// "NSLocalizedDescription" is the text callers show.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"

namespace kx::ns {

class Error : public Object {
public:
    static inline const QString kCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
    static inline const QString kPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");
    static inline const QString kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
    // Codes of the Cocoa domain that the property-list and file code use.
    static constexpr std::int64_t kFileNoSuchFileError = 4;
    static constexpr std::int64_t kFileReadUnknownError = 256;
    static constexpr std::int64_t kFileReadNoSuchFileError = 260;
    static constexpr std::int64_t kFileReadUnsupportedSchemeError = 262;
    static constexpr std::int64_t kFileReadTooLargeError = 263;
    static constexpr std::int64_t kFileWriteUnknownError = 512;
    static constexpr std::int64_t kPropertyListReadCorruptError = 3840;
    static constexpr std::int64_t kPropertyListWriteInvalidError = 3851;

    static Ref<Error> make(const QString& domain, std::int64_t code, const Ref<Dictionary>& userInfo = nullptr);
    // The common case: a readable description.
    static Ref<Error> make(const QString& domain, std::int64_t code, const QString& description);

    // The error Cocoa gives for an item that is not there, naming the item by
    // the last component of `path`; without a path, the nameless form.
    static Ref<Error> noSuchFile(const QString& path);
    // Its text alone, for callers that keep only the description.
    static QString noSuchFileDescription(const QString& name);
    // A failed system call on an item, in the POSIX domain with the system's text.
    static Ref<Error> posix(int errorNumber);

    const QString& domain() const { return m_domain; }
    std::int64_t code() const { return m_code; }
    Ref<Dictionary> userInfo() const { return m_userInfo; }
    QString localizedDescription() const;

    QString description() const override;

private:
    Error(QString domain, std::int64_t code, Ref<Dictionary> userInfo);
    QString m_domain;
    std::int64_t m_code;
    Ref<Dictionary> m_userInfo;
};

} // namespace kx::ns
