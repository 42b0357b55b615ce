/*
 * Registers the NSHelpManager class once, on first use, and gives that class to each manager
 * constructed.
 */
#include "shared/kit/HelpManager.h"

namespace AppKit {

HelpManager::HelpManager() : Object(objectClass()) {}

const kx::ns::Class* HelpManager::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSHelpManager"), kx::ns::Class::NSObject());
    return cls;
}

} // namespace AppKit
