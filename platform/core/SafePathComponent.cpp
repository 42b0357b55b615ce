/*
 * Copies a name character by character, replacing those that cannot stand in a single path
 * component.
 */
#include "platform/core/SafePathComponent.h"

namespace kx {

namespace {

bool breaksComponent(const QString& text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QChar(u'\0'));
}

} // namespace

QString safePathComponent(const QString& name, const QString& replacement)
{
    const QString stand =
        replacement.isEmpty() || breaksComponent(replacement) ? QStringLiteral("_") : replacement;
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QChar(u'\0'))
            result += stand;
        else
            result += c;
    }
    // Checked after the replacing, which can itself produce such a name: "/" with the replacement
    // "." gives ".", returned as "_".
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("_");
    return result;
}

} // namespace kx
