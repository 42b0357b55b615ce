// The form a feed document must have before its items are tested: the types of
// the keys the engine reads, the date-times and system versions it parses,
// and the expanded size that must come with an archive size. A document that
// is valid JSON but of another shape is refused as a whole, with a text that
// names the key (and the item, counted from 1).
#pragma once

#include "platform/core/JSONItem.h"

#include <QString>

#include <array>
#include <optional>

namespace UpdateFeedShape {

// The checks of the top level run in the engine's order of tests, so these
// only look at the type of a key that is present.
std::optional<QString> checkBundleIdentifier(const kx::JSONItem& document);
std::optional<QString> checkFormat(const kx::JSONItem& document);
std::optional<QString> checkItems(const kx::JSONItem& document);
// Every item of "items" (a list, checked above).
std::optional<QString> checkItem(const kx::Variant& item, int position);

// "YYYY-MM-DD HH:MM:SS" read as GMT: seconds since 1904 on the GMT clock.
std::optional<double> gmtSeconds(const QString& text);

// "major[.minor[.patch]]" with decimal parts.
std::optional<std::array<qint64, 3>> systemVersion(const QString& text);

} // namespace UpdateFeedShape
