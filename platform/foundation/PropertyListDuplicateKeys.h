// The keys that a property list holds more than once in one dictionary, by
// their path. The reader keeps the last value of such a key, so whatever
// writes the list back drops the others: a reader of a user's list names
// them first.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace kx::ns {

// Each key held twice or more, once, by its path from the root
// ("codesigning.team", "bundleContents[2].path"), XML and binary alike, in
// the order of PropertyListSerialization::duplicateKeyEntries. Empty for a
// list without such keys and for data that does not read (the reader tells
// that).
QStringList duplicateKeys(const QByteArray& bytes);

} // namespace kx::ns
