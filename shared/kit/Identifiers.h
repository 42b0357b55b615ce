// New unique identifiers for documents, accounts and collected files.
#pragma once

#include <QString>

namespace Tarnkit {

// A new random UUID in its canonical text form: 36 characters, upper-case
// hexadecimal digits in groups of 8-4-4-4-12.
QString UUIDCreate();

} // namespace Tarnkit
