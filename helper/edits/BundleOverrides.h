// Turns the document's per-item choices for existing items of the bundle
// (sign with the main or inherited entitlements, do not sign, ignore,
// delete, delete for one channel) into overrides, adds them to the run's
// list after those of the imported items, and applies the whole list to the
// scan database. Logs the result under "hv.applyoverrides" with the time
// since the helper started, then the result's further lines.
#pragma once

#include "helper/edits/EditRun.h"

#include <optional>

namespace kxhelper::edits {

void applyBundleModifications(const EditRun& run);

// The override that a document entry's action value asks for on the given
// channel; none for values that ask for nothing here.
std::optional<BundleOverride> overrideForModification(const QString& path, quint64 options, quint64 channel);

} // namespace kxhelper::edits
