// How a document remembers its package: a reference that, where the platform
// offers one, follows the package when it is moved or renamed. The GUI's file
// helpers register such references; without them a reference keeps the path
// it was made with.
#pragma once

#include "platform/core/FileItem.h"

#include <functional>
#include <memory>

class DocumentFileReference {
public:
    virtual ~DocumentFileReference() = default;
    // A new item for the reference's current path; none when that is empty.
    virtual kx::FileItem folderitemValue() const = 0;

    // A reference to `file`; with `pathOnly` false and an existing file it
    // follows moves where the registered maker can. Raises
    // kx::NilObjectException for a none file.
    static std::shared_ptr<DocumentFileReference> make(const kx::FileItem& file, bool pathOnly);

    using Maker = std::function<std::shared_ptr<DocumentFileReference>(const kx::FileItem& file, bool pathOnly)>;
    // An empty function puts back the path-only references.
    static void setMaker(Maker maker);
};
