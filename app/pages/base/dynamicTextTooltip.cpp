/*
 * Builds the help tag from a fixed token list and the field's text as the document's replacer
 * returns it. The list is made once and shared; the replaced text is computed on every call, so it
 * follows the document.
 */
#include "app/pages/base/dynamicTextTooltip.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"

#include "platform/core/RuntimeException.h"

#include <QStringList>

namespace dynamicTextTooltip {

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference. Its samples are constants, not values of the open document.
const QString& tokenList()
{
    // The runs of tabs and blanks line the samples up in the tooltip's font.
    static const QString list = QStringList{
        QStringLiteral("$(bundleArch)\t\t\t= i386, x86_64, Intel (32 & 64-Bit), arm64 or UB (arm & Intel)"),
        QStringLiteral("$(bundleID)\t\t\t= Bundle Identifier"),
        QStringLiteral("$(bundleName)\t\t\t= App Name"),
        QStringLiteral("$(bundleVersion)\t\t= 512"),
        QStringLiteral("$(bundleVerString)\t  \t= 1.0.2"),
        QStringLiteral("$(minOS)") + QString(26, QLatin1Char(' ')) + QStringLiteral("\t= Minimum macOS version"),
        QStringLiteral("$(channel)\t\t\t= \"Website\" or \"App Store\""),
        QStringLiteral("$(publisher)") + QString(23, QLatin1Char(' ')) + QStringLiteral("\t= Publisher Name"),
        QStringLiteral("$(certDeveloperName)\t= Name from signing identity"),
        QStringLiteral("$(certTeamID)\t\t\t= Team ID from signing identity"),
        QStringLiteral("$(dateYear)\t\t\t= Current year\t"),
    }.join(QLatin1Char('\n'));
    return list;
}

QString forText(const QString& text, kestrixDocument& document)
{
    // Checked before the replacer is used below, so a document without one raises instead of
    // dereferencing null.
    if (!document.textReplacer)
        throw kx::NilObjectException(QStringLiteral("dynamicTextTooltip: the document has no token replacer"));
    return QStringLiteral("This field supports dynamic text\n") + tokenList() + QStringLiteral("\n\n")
        + document.textReplacer->replace(text, QString());
}

} // namespace dynamicTextTooltip
