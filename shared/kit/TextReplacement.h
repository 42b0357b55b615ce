// Several placeholders of a text filled in one call ("<appName>", "<x>"), for
// localisable texts, reports and log lines; and trimming by a given set of
// characters, for tool outputs whose blanks are theirs, not Unicode's.
#pragma once

#include "platform/core/Pair.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <type_traits>

namespace Tarnkit {

// Each pair in order replaces every occurrence of its left value's text by its
// right value's text (numbers in decimal form). Matching is exact: letter case
// counts. A later pair also sees what an earlier one inserted; an inserted text
// is not searched again by the pair that inserted it; an empty left text
// changes nothing.
QString replaceMultiple(const QString& source, const QList<kx::Pair>& pairs);

template <typename... Pairs>
    requires(std::is_convertible_v<Pairs, kx::Pair> && ...)
QString replaceMultiple(const QString& source, const Pairs&... pairs)
{
    return replaceMultiple(source, QList<kx::Pair>{kx::Pair(pairs)...});
}

// `text` without the characters of `characters` at either end.
QString trimmedOf(const QString& text, QStringView characters);
// The same, read where it lies.
QStringView trimmedOf(QStringView text, QStringView characters);

} // namespace Tarnkit
