// The outcome of a code-signing check: a status code of the system's
// code-signing layer (0 when the check passed), the lines the command-line
// tools print after the first ("file modified: /abs/path", "In architecture:
// arm64", "In subcomponent: /abs/path"), a precise reason for logs and tests,
// and the nested code validated on the way (for --deep's progress lines).
#pragma once

#include "platform/security/StaticCodeStatus.h"

#include <QString>
#include <QStringList>

namespace kx::codesign {

struct CodeCheck {
    OSStatus status = 0;
    QStringList details;
    QString reason;
    QStringList validatedNested;

    bool ok() const { return status == 0; }
    // The system's text for the status ("a sealed resource is missing or invalid").
    QString message() const { return statusText(status); }

    static CodeCheck passed() { return {}; }
    static CodeCheck failure(OSStatus status, QString reason = {}, QStringList details = {})
    {
        CodeCheck check;
        check.status = status;
        check.reason = std::move(reason);
        check.details = std::move(details);
        return check;
    }
};

} // namespace kx::codesign
