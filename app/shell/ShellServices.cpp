#include "app/shell/ShellServices.h"

namespace shell {

namespace {
ShellServices g_services;
}

ShellServices& services()
{
    return g_services;
}

void resetServices()
{
    g_services = ShellServices{};
}

} // namespace shell
