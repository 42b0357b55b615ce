// The helper's reading of a project document: the shared opening in the
// console program's build. The helper reads the package the GUI saved and
// never writes it, so it skips what only matters for saving or showing the
// document: the packing section, and the program-version gate of "appInfo"
// (a document saved by a newer GUI opens like any other). A document without
// a "cleaning" section has empty architecture lists, and one without
// "submission" has no submission section.
#pragma once

#include "shared/document/kestrixDocument.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

namespace kxhelper {

// kestrixDocument::createWithFile in the helper's build: the document of the
// package, or null with the reason in `message` (set on failure, never
// cleared). When the settings file cannot be read the document comes back
// with its defaults, locked, and the reason in `message`. A value of the
// wrong kind under a section's key raises kx::TypeMismatchException.
std::shared_ptr<kestrixDocument> documentWithFile(const kx::FileItem& file, QString& message);

} // namespace kxhelper
