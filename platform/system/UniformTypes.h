// Uniform type identifiers: the registry of the file kinds this system knows, by
// identifier, with their file-name extensions, what they conform to and the
// description the Finder shows. An extension nobody declares gets a dynamic
// identifier ("dyn.…") that conforms to public.data and has no description, the
// way macOS answers.
//
// Identifiers compare without regard to letter case. The kind of an existing
// item (`typeOfFile`) comes from what it is on disk: a symbolic link, one of our
// alias files, a folder whose extension names a bundle or package type, a file
// whose extension is declared, an executable without a declared extension.
#pragma once

#include <QString>
#include <QStringList>

namespace kx::system::uti {

// The preferred identifier for a file-name extension (without the dot; letter
// case does not matter). Never empty: unknown extensions give a dyn. identifier.
QString identifierForExtension(const QString& extension);

// The description of a type ("Application", "Unix Executable File"); empty for
// dynamic and unknown identifiers.
QString description(const QString& identifier);

// The type's preferred extension without the dot; empty when it has none. A
// dynamic identifier made from an extension gives that extension back.
QString preferredExtension(const QString& identifier);

// True when `identifier` is `parent` or conforms to it through the declared
// tree (public.item ← public.data ← public.executable ← public.unix-executable …).
bool conformsTo(const QString& identifier, const QString& parent);

// Every type the identifier conforms to, itself first, each once.
QStringList conformance(const QString& identifier);

bool isDynamic(const QString& identifier);
bool isDeclared(const QString& identifier);

// The type of an existing item, read without following a symbolic link at the
// end of the path; empty when the item cannot be examined.
QString typeOfFile(const QString& path);

} // namespace kx::system::uti
