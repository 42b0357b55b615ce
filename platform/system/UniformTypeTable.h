// The declarations behind the type registry (UniformTypes.h), kept apart from
// the code that answers questions about them.
#pragma once

namespace kx::system::uti {

enum class TypeKind {
    Abstract,   // never the type of an item on disk by itself (public.item, public.data)
    File,       // a regular file with one of the extensions
    Folder,     // a folder with one of the extensions (bundles, packages)
};

struct TypeDeclaration {
    const char* identifier;
    const char* description;
    const char* conformsTo;   // identifiers separated by blanks
    const char* extensions;   // separated by blanks, the preferred one first
    TypeKind kind;
};

// All declarations; the list ends with an entry whose identifier is null.
const TypeDeclaration* typeDeclarations();

} // namespace kx::system::uti
