// The reader of binary property lists, for data that plistcheck::checkBinary
// has passed (its trailer, offsets, references, nesting and expanded size are
// sound). It reads every string whole: one holding U+0000, which the format
// allows and libplist 2.2 cannot read (it asserts), comes back with it.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PropertyListSerialization.h"

#include <QByteArrayView>
#include <QList>

namespace kx::ns::binaryplist {

// The root object; an error names what could not be read and the key it
// lies under.
Expected<Ref<Object>> read(QByteArrayView bytes, PropertyListMutability options);

// The keys a dictionary holds more than once, as
// PropertyListSerialization::duplicateKeyEntries gives them.
QList<DuplicateKey> duplicates(QByteArrayView bytes);

} // namespace kx::ns::binaryplist
