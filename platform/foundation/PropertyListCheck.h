// Checks made on property-list bytes before libplist sees them. libplist 2.2
// takes a 32-bit length, recurses without a depth limit (in its binary reader
// and when freeing a tree) and re-reads a binary object once per reference to
// it, so a small file whose arrays refer to each other many times expands
// without bound. These checks refuse what it cannot read safely, with one
// reason naming the place.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace kx::ns::plistcheck {

// Larger inputs are refused before parsing (property lists of this system are
// a few megabytes at most: Info.plists, profiles, tool output, documents).
inline constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;
// Nesting of arrays and dictionaries allowed, when reading and writing.
inline constexpr int kMaxDepth = 512;
// Objects a binary property list may expand to when shared objects are counted
// once per reference.
inline constexpr std::uint64_t kMaxExpandedObjects = 8'000'000;

bool isBinary(QByteArrayView bytes);
Expected<void> checkSize(QByteArrayView bytes);
// Trailer, offset table, object references, nesting and expanded size.
Expected<void> checkBinary(QByteArrayView bytes);
// Well-formed XML whose elements nest no deeper than the limit allows, each
// integer, real, date and data text in the form macOS reads, and no key
// without a value. A refusal names the line (after `fileName` where given),
// the text and the key it lies under. `bytes` are UTF-8 (xmlInUtf8).
Expected<void> checkXml(QByteArrayView bytes, const QString& fileName = {});
// The XML of a property list in UTF-8, as the checks and libplist read it:
// decoded from the encoding its byte-order mark names, else its declaration
// (UTF-8 when it names none), the mark dropped and the declaration made to
// name UTF-8 where it named another. An encoding that cannot be decoded is
// refused by its name. `encoding` receives the name read.
Expected<QByteArray> xmlInUtf8(QByteArrayView bytes, QString* encoding = nullptr);

} // namespace kx::ns::plistcheck
