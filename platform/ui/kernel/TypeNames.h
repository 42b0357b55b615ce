// Turns the type names a program gives panels and drop targets ("????", a
// uniform type identifier, or a file-type name the program registered) into
// the identifiers and extensions they stand for. The program registers its
// file-type registry as the resolver at start-up; without one a name stands
// for itself as a type identifier.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kx::ui {

struct ResolvedType {
    QStringList identifiers;   // uniform type identifiers
    QStringList extensions;    // without the dot
    bool any = false;          // "????": every file
};

class TypeNames {
public:
    using Resolver = std::function<ResolvedType(const QString& name)>;
    static void setResolver(Resolver resolver);
    // The resolver's answer; "????" is any file whatever the resolver says.
    static ResolvedType resolve(const QString& name);
};

} // namespace kx::ui
