/*
 * Resolves link destinations and tests for containment purely on path text, without touching the
 * disk or following further links.
 */
#include "helper/checks/LinkDestination.h"

#include "shared/kit/LetterCase.h"

#include <QStringList>

namespace kxhelper::checks {

namespace {

void applyFields(QStringList& resolved, const QStringList& fields)
{
    for (const QString& field : fields) {
        if (field.isEmpty() || field == QLatin1String("."))
            continue;
        // At the root ".." has nothing to remove, so "/../a" gives "/a".
        if (field == QLatin1String("..")) {
            if (!resolved.isEmpty())
                resolved.removeLast();
            continue;
        }
        resolved.append(field);
    }
}

} // namespace

QString resolveLinkDestination(const QString& linkFullPath, const QString& destination)
{
    QStringList resolved;
    // An absolute destination starts from an empty list, a relative one from the link's folder.
    if (!destination.startsWith(QLatin1Char('/'))) {
        QStringList base = linkFullPath.split(QLatin1Char('/'));
        base.removeLast();   // the link's own name
        applyFields(resolved, base);
    }
    applyFields(resolved, destination.split(QLatin1Char('/')));
    return QLatin1Char('/') + resolved.join(QLatin1Char('/'));
}

bool liesInsideScan(const QString& path, const QString& rootPath, const QString& rootName, bool rootIsFolder)
{
    if (!rootIsFolder)
        return Tarnkit::startsWithText(path, rootPath);
    const QString root = rootPath + rootName;
    // The added slash keeps "/Apps/Foo.app2" from counting as inside "/Apps/Foo.app".
    return Tarnkit::sameText(path, root) || Tarnkit::startsWithText(path, root + QLatin1Char('/'));
}

} // namespace kxhelper::checks
