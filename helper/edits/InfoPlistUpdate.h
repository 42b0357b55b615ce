// Brings the Info.plist of the application being processed into line with
// the document: the application's own dictionary with, laid over it in this
// order, the document's template (tokens replaced), the help-book keys of the
// contents import, the command line's values, the document's version pair
// and a few default keys; then the document types' handler ranks and, for
// the App Store, a shortened minimum system and the encryption declaration.
// Logged under "plist". A scan run logs what it would change and keeps the
// application as it is.
#pragma once

#include "helper/edits/EditRun.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

namespace kxhelper::edits {

void propertyListUpdate(const EditRun& run);

// A copy in which every array and dictionary, however deep, is new and
// mutable; other objects are shared. Nil gives nil.
kx::ns::Ref<kx::ns::Object> deepMutableCopy(const kx::ns::Object* object);

} // namespace kxhelper::edits
