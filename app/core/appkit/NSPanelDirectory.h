// The folder a file panel opens in, read and set by message, for every
// panel wrapper alike.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Object.h"

#include <QString>

namespace NSPanelDirectory {

// The panel's directory URL as a file item; a null item when it has none.
kx::FileItem get(kx::ns::Object* panel);

// Points the panel at `folder` when it exists. A folder that cannot be made
// into a URL leaves the panel as it was and writes `failureMessage` to the
// system log.
void set(kx::ns::Object* panel, const kx::FileItem& folder, const QString& failureMessage);

} // namespace NSPanelDirectory
