// JSON files written and read whole. A save goes through the atomic pair, so a
// reader never sees half a file; failures come back as one line of text.
#pragma once

#include "shared/kit/AtomicSave.h"

#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"

#include <QString>

namespace Tarnkit {

// Saves the item's text (compact or expanded, as `compact` says; the flag
// stays set on the item) at `place`, its folder held where the place was
// chosen or made (a state place's folder, a chosen file's). True when the
// file was replaced; false with `error` set otherwise, and then nothing of
// the attempt is left behind. The file keeps the Finder's hidden-extension
// flag it had. `error` is untouched on success. A none item or place raises
// kx::NilObjectException.
bool writeToFile(const kx::JSONItem& item, const SavePlace& place, QString& error, bool compact);

// The file's JSON (text that is empty after trimming white space gives an
// empty object), or none with `error` set.
kx::JSONItem OpenAsJSONItem(const kx::FileItem& file, QString& error);

} // namespace Tarnkit
