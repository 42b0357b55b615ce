// The handler ranks of the document types in an Info.plist: the types the
// application itself exports (identifiers and their file-name extensions)
// are collected into a lookup table, then every document type without a rank
// gets "Owner" when it names one of them, "None" for the role "None", else
// "Alternate".
#pragma once

#include "helper/edits/EditRun.h"

#include "platform/core/Dictionary.h"

namespace Foundation {
class NSMutableDictionary;
}

namespace kxhelper::edits {

// Adds the identifiers of "UTExportedTypeDeclarations" and their extensions
// to `table` (keys compare without letter case; each value is the declaring
// identifier). Reads the Info.plist only.
void propertyList_exportedUTIs(kx::Dictionary& table, const Foundation::NSMutableDictionary& plist);

// Writes "LSHandlerRank" into each entry of "CFBundleDocumentTypes" that has
// none, in place, with one "plist" line each. The entries must be mutable.
void propertyList_docTypes(const EditRun& run, const kx::Dictionary& table, Foundation::NSMutableDictionary& plist);

} // namespace kxhelper::edits
