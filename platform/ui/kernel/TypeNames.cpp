#include "platform/ui/kernel/TypeNames.h"

namespace kx::ui {

namespace {

TypeNames::Resolver& installedResolver()
{
    static TypeNames::Resolver resolver;
    return resolver;
}

} // namespace

void TypeNames::setResolver(Resolver resolver)
{
    installedResolver() = std::move(resolver);
}

ResolvedType TypeNames::resolve(const QString& name)
{
    if (name == QStringLiteral("????"))
        return ResolvedType{{}, {}, true};
    if (installedResolver())
        return installedResolver()(name);
    return ResolvedType{{name}, {}, false};
}

} // namespace kx::ui
