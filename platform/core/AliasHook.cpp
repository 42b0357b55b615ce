#include "platform/core/AliasHook.h"

namespace kx {

namespace {

AliasReader& installed()
{
    static AliasReader reader;
    return reader;
}

} // namespace

void setAliasReader(AliasReader reader)
{
    installed() = std::move(reader);
}

std::optional<QString> readAlias(const QString& path)
{
    const AliasReader& reader = installed();
    return reader ? reader(path) : std::nullopt;
}

} // namespace kx
