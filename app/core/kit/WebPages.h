// Loading a local page into the HTML viewer with read access to a folder:
// the page reads every file under the folder and nothing outside it.
#pragma once

#include "platform/core/FileItem.h"

namespace kx::ui {
class HTMLViewer;
}

namespace Tarnkit {

void loadPageWithAccessToFolder(kx::ui::HTMLViewer& viewer, const kx::FileItem& page, const kx::FileItem& folder);

} // namespace Tarnkit
