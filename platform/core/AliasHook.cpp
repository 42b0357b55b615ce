/*
 * Keeps one process-wide reader in a function-local static, built on first use; installing another
 * replaces it, and no lock guards it.
 */
#include "platform/core/AliasHook.h"

namespace kx {

namespace {

AliasReader& installedReader()
{
    static AliasReader reader;
    return reader;
}

} // namespace

void setAliasReader(AliasReader reader)
{
    installedReader() = std::move(reader);
}

std::optional<QString> readAlias(const QString& path)
{
    const AliasReader& reader = installedReader();
    return reader ? reader(path) : std::nullopt;
}

} // namespace kx
