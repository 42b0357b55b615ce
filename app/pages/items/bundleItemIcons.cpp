/*
 * Supplies DocumentFileIcons with two lookups, by file path and by extension, both answered by the
 * shared NSWorkspace through one helper.
 */
#include "app/pages/items/bundleItemIcons.h"

#include "shared/document/DocumentFileIcons.h"
#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"

namespace bundleItemIcons {

namespace {

kx::ns::Ref<kx::ns::Object> workspaceIcon(const char* selector, const QString& argument)
{
    // Without a workspace the caller gets an empty reference, so the result needs a test before
    // use.
    kx::ns::Object* workspace = AppKit::NSWorkspace_sharedWorkspace();
    if (!workspace)
        return {};
    // Retained here: the workspace's icon is autoreleased.
    return kx::ns::Ref<kx::ns::Object>(kx::ns::objectFromValue(kx::ns::sendMessage(workspace, selector, {argument})));
}

} // namespace

void install()
{
    DocumentFileIcons::setProvider(
        {[](const QString& path) { return workspaceIcon("iconForFile:", path); },
         [](const QString& extension) { return workspaceIcon("iconForFileType:", extension); }});
}

} // namespace bundleItemIcons
