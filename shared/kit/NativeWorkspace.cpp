#include "shared/kit/NativeWorkspace.h"

#include "platform/system/Workspace.h"

namespace AppKit {

Workspace::Workspace() : Object(objectClass()) {}

const kx::ns::Class* Workspace::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSWorkspace"), kx::ns::Class::NSObject());
    return cls;
}

Workspace* Workspace::sharedWorkspace()
{
    static Workspace* const instance = new Workspace();
    return instance;
}

kx::ns::Ref<kx::ns::Url> Workspace::URLForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const
{
    if (bundleIdentifier.isEmpty())
        return nullptr;
    const QString path = kx::system::workspace::applicationForBundleIdentifier(bundleIdentifier);
    if (path.isEmpty())
        return nullptr;
    return kx::ns::Url::fileURLWithPath(path, true);
}

} // namespace AppKit
