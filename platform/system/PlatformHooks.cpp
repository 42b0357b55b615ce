#include "platform/system/PlatformHooks.h"

#include "platform/core/AliasHook.h"
#include "platform/system/AliasFile.h"

namespace kx::system {

void installPlatformHooks()
{
    // An alias that no longer resolves answers its own path: the item stays
    // an alias after resolution, which is how callers tell a broken one.
    kx::setAliasReader([](const QString& path) -> std::optional<QString> {
        if (!AliasFile::isAlias(path))
            return std::nullopt;
        const auto target = AliasFile::resolve(path);
        return target ? *target : path;
    });
}

} // namespace kx::system
