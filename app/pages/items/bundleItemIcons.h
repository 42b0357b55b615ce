// The workspace's file icons for the document's bundle items: what the rows
// and icon items show for an added file. Installed at GUI start-up (and by
// tests); the console helper installs none.
#pragma once

namespace bundleItemIcons {

void install();

} // namespace bundleItemIcons
