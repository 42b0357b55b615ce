// The source version that a Mach-O file records in its LC_SOURCE_VERSION load
// command, as otool prints it (trailing zero fields dropped: "1.2.3").
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace Xcodecheck {

// Runs "otool -l" on the item; the "version" line of the first
// LC_SOURCE_VERSION block gives the answer. Empty when otool fails or the
// file records none; "Not Found" for a none item.
QString toolVersion(const kx::FileItem& item);
// The same answer from the output of "otool -l" run elsewhere.
QString sourceVersionInOtoolOutput(const QString& output);

} // namespace Xcodecheck
