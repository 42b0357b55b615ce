/*
 * Judges an item's place from the text of its path alone, without reading the disk. The last field
 * gives the extension, the two before it the parent and grandparent folders, and the first rule
 * that applies decides: version folder, Library folder, extension, then the general list.
 */
#include "helper/checks/NestedCodePlacement.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"

#include <QStringList>

namespace kxhelper::checks {

namespace {

// The place texts name the folders between double quotes, as users read them.
// The general list names only three of the six folders it accepts.
const QString kLibraryPlace = QStringLiteral("\"Automator\", \"Spotlight\", \"LoginItems\", \"LaunchServices\"");
const QString kFrameworkPlace = QStringLiteral("\"Frameworks\"");
const QString kXPCPlace = QStringLiteral("\"XPCServices\"");
const QString kPlugInPlace = QStringLiteral("\"PlugIns\"");
const QString kCodePlace = QStringLiteral("\"MacOS\", \"Helpers\" or \"Frameworks\"");

bool isOneOf(const QString& folder, const QStringList& accepted)
{
    for (const QString& name : accepted) {
        if (Tarnkit::sameText(folder, name))
            return true;
    }
    return false;
}

} // namespace

QString misplacedCodePlace(const QString& relativePath)
{
    const QStringList fields = relativePath.split(QLatin1Char('/'));
    const qsizetype count = fields.size();
    // split gives at least one field, even for an empty path. A trailing "/" would make the name
    // empty and shift the item itself into the parent's place.
    const QString name = fields.last();
    // A field before the first one counts as empty.
    const QString parent = count >= 2 ? fields.at(count - 2) : QString();
    const QString grandparent = count >= 3 ? fields.at(count - 3) : QString();

    // "X.framework/Versions/A/tool" stops here, but "X.framework/Versions/A/Resources/tool" has
    // the grandparent "A" and goes on to the general list, which refuses Resources.
    if (Tarnkit::sameText(grandparent, QStringLiteral("Versions")))
        return {};

    // Comes before the extension rules, so "Library/Spotlight/X.plugin" is accepted although its
    // parent is not PlugIns.
    if (Tarnkit::sameText(grandparent, QStringLiteral("Library"))) {
        static const QStringList library{QStringLiteral("Automator"), QStringLiteral("Spotlight"),
                                         QStringLiteral("LoginItems"), QStringLiteral("LaunchServices")};
        return isOneOf(parent, library) ? QString() : kLibraryPlace;
    }

    const QString extension = Tarnkit::nameExtension(name);
    if (Tarnkit::sameText(extension, QStringLiteral("framework")))
        return isOneOf(parent, {QStringLiteral("Frameworks")}) ? QString() : kFrameworkPlace;
    if (Tarnkit::sameText(extension, QStringLiteral("xpc")))
        return isOneOf(parent, {QStringLiteral("XPCServices")}) ? QString() : kXPCPlace;
    if (Tarnkit::sameText(extension, QStringLiteral("plugin")))
        return isOneOf(parent, {QStringLiteral("PlugIns")}) ? QString() : kPlugInPlace;

    // Reached only by items without one of the three extensions above: an .xpc in Helpers has
    // already been refused.
    static const QStringList code{QStringLiteral("Frameworks"), QStringLiteral("PlugIns"), QStringLiteral("MacOS"),
                                  QStringLiteral("XPCServices"), QStringLiteral("Helpers"), QStringLiteral("Library")};
    return isOneOf(parent, code) ? QString() : kCodePlace;
}

} // namespace kxhelper::checks
