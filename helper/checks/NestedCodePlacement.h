// Where macOS expects nested code inside a bundle. The folder that holds an item
// decides: frameworks belong in Frameworks, XPC services in XPCServices,
// plug-ins in PlugIns, other code in one of the folders the loader and the
// signature checks look in. Below a Library folder only the folders of
// Automator actions, Spotlight importers, login items and launch services are
// accepted; items inside a framework's version folder are never tested.
#pragma once

#include <QString>

namespace kxhelper::checks {

// The place text of the "Should be in <place/>" warning for the item at the
// relative path (letter case ignored throughout); empty when the item is
// where it belongs or is not tested.
QString misplacedCodePlace(const QString& relativePath);

} // namespace kxhelper::checks
