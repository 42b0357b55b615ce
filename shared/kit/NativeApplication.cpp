/*
 * Builds one application object on first use and hands out that same object from then on; it is
 * never deleted.
 */
#include "shared/kit/NativeApplication.h"

namespace AppKit {

Application::Application() : Object(objectClass()) {}

const kx::ns::Class* Application::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSApplication"), kx::ns::Class::NSObject());
    return cls;
}

Application* Application::sharedApplication()
{
    static Application* const instance = new Application();
    return instance;
}

} // namespace AppKit
