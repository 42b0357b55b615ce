// The keys that an XML property list holds more than once in one dictionary.
// The reader keeps the last value of such a key, so whatever writes the list
// back drops the others: a reader of a user's list names them first.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace kx::ns {

// Each key held twice or more, once, in the order of the file, by its path
// from the root ("codesigning.team", "bundleContents[2].path"). Empty for a
// list without such keys, for one in the binary format and for text that is
// no well-formed XML (the reader tells that).
QStringList duplicateKeys(const QByteArray& bytes);

} // namespace kx::ns
