#include "platform/ui/kernel/TypeNames.h"

namespace kx::ui {

namespace {

TypeNames::Resolver& installed()
{
    static TypeNames::Resolver resolver;
    return resolver;
}

} // namespace

void TypeNames::setResolver(Resolver resolver)
{
    installed() = std::move(resolver);
}

ResolvedType TypeNames::resolve(const QString& name)
{
    if (name == QStringLiteral("????"))
        return ResolvedType{{}, {}, true};
    if (installed())
        return installed()(name);
    return ResolvedType{{name}, {}, false};
}

} // namespace kx::ui
