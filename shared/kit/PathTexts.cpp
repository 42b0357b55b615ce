#include "shared/kit/PathTexts.h"

#include "shared/kit/LetterCase.h"

#include "platform/core/RememberedValues.h"
#include "platform/system/StandardFolders.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace Tarnkit {

namespace {

struct HomeCache {
    QMutex mutex;
    std::optional<QString> home;
};

HomeCache& homeCache()
{
    static HomeCache* const cache = [] {
        auto* made = new HomeCache;
        kx::remembered::onForget([made] {
            QMutexLocker lock(&made->mutex);
            made->home.reset();
        });
        return made;
    }();
    return *cache;
}

// Read once and kept: the checking thread asks as the interface does.
QString homeFolder()
{
    HomeCache& cache = homeCache();
    QMutexLocker lock(&cache.mutex);
    if (!cache.home) {
        QString path = kx::system::folders::home();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        cache.home = path;
    }
    return *cache.home;
}

} // namespace

QString shortpath(const QString& path)
{
    const QString home = homeFolder();
    // A home folder of "/" would turn every path into "~…"; it stands for nothing.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (sameText(path, home))
        return QStringLiteral("~");
    if (path.size() > home.size() && path.at(home.size()) == QLatin1Char('/')
        && sameText(path.left(home.size()), home))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString prettyPath(const QString& path)
{
    QString text = shortpath(path);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    text.replace(QLatin1Char(':'), QLatin1Char('/'));
    if (startsWithText(text, QStringLiteral("/Volumes/")))
        text.remove(0, 9);
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    text.replace(QLatin1Char('/'), QStringLiteral(" \u2023 "));
    return text;
}

QString pathRemoveAncestors(const QString& path, const QString& ancestor)
{
    if (ancestor.isEmpty() || ancestor.size() > path.size())
        return path;
    if (!sameText(path.left(ancestor.size()), ancestor))
        return path;
    return path.mid(ancestor.size());
}

} // namespace Tarnkit
