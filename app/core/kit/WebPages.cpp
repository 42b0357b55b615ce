#include "app/core/kit/WebPages.h"

#include "platform/ui/web/HTMLViewer.h"

namespace Tarnkit {

void loadPageWithAccessToFolder(kx::ui::HTMLViewer& viewer, const kx::FileItem& page, const kx::FileItem& folder)
{
    // Like every message to a viewer without a native view yet: no effect.
    if (viewer.handle())
        viewer.loadFileWithReadAccess(page, folder);
}

} // namespace Tarnkit
