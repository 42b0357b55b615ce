// Rewrites the versions that the main executable of the application being
// processed records in every architecture slice: the minimum macOS and SDK
// versions of its version command (from the document's SDK replacement) and
// its source version (from -CFBundleVersion). Edits are made in place; each
// outcome is logged under "updateMach-O".
#pragma once

#include "helper/edits/EditRun.h"

#include <QString>

namespace kxhelper::edits {

void executableMachO(const EditRun& run);

// The source-version number of a version text: its first five "."-fields as
// A×2^40 + B×2^30 + C×2^20 + D×2^10 + E, each field's leading whole number
// (0 when none). Fields are not masked, so a large one carries upward.
quint64 sourceVersionValue(const QString& version);

} // namespace kxhelper::edits
