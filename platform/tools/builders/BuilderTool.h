// What the disk-image builder tools share: the one failure line they print
// and reading a text value out of their property-list settings.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/tools/archive/ToolWordings.h"
#include "platform/tools/common/SystemTool.h"

#include <QString>

namespace kx::builders {

// Prints "<tool>: error: <reason>" on stderr; returns the exit status 1.
inline int fail(const QString& tool, const QString& reason)
{
    tools::writeErr(QString::fromUtf8(archive::wording::kBuilderFailed).arg(tool, reason));
    return 1;
}

// The string under `key`, or empty when it is missing or not a string.
inline QString text(const ns::Dictionary& dictionary, const QString& key)
{
    const auto value = ns::refCast<ns::String>(dictionary.objectForKey(key));
    return value ? value->value() : QString();
}

} // namespace kx::builders
