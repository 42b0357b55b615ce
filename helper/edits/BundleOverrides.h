// Turns the document's per-item choices for existing items of the bundle
// (sign with the main or inherited entitlements, do not sign, ignore,
// delete, delete for one channel) into overrides, adds them to the run's
// list after those of the imported items, and applies the whole list to the
// scan database. Logs the result under "hv.applyoverrides" with the time
// since the helper started, then the result's further lines.
#pragma once

#include "helper/edits/EditRun.h"

#include <memory>

namespace kxhelper::edits {

void applyBundleModifications(const EditRun& run);

// The override that a document entry's action value asks for on the given
// channel (the value is compared whole); null for values that ask for
// nothing here.
std::shared_ptr<halvaneOverride> overrideForModification(quint64 options, quint64 channel);

} // namespace kxhelper::edits
