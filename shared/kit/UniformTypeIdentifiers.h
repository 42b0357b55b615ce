// What kind of file something is, by uniform type identifier. Identifiers
// compare without regard to letter case. The type of an existing item comes
// from the shared workspace, so the AppKit start-up must have run (else
// kx::NilObjectException); a type the system does not know is empty text.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <initializer_list>

namespace Tarnkit {

// True when one of `candidates`, taken in order, equals `identifier` or is a
// type that `identifier` conforms to; false for an empty list.
bool UTTypeConformsTo(const QString& identifier, std::initializer_list<QString> candidates);
bool UTTypeConformsTo(const QString& identifier, const QStringList& candidates);

// The type of an existing item; for a missing one the type its name's
// extension implies.
QString UTI(const kx::FileItem& item);
// The description of UTI(item), empty when the system has none.
QString UTIDescription(const kx::FileItem& item);
// The preferred type of an extension or a whole file name (cut after its last ".").
QString UTIForExtension(const QString& extensionOrName);
// The preferred extension of a type; with `shortForm`, "jpeg" gives "jpg" and
// "tiff" gives "tif".
QString UTIPreferredExtension(const QString& identifier, bool shortForm);

} // namespace Tarnkit
