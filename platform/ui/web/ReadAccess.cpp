/*
 * Decides for each request whether it goes ahead. interceptRequest hands the address to
 * allowsRequest, which judges files by the granted folder and other addresses by the local-only
 * flag and their scheme; PageScheme calls allows directly for the files it serves. The folder and
 * the flag are read and written under m_lock, held just for the copy, so paths are resolved
 * outside it.
 */
#include "platform/ui/web/ReadAccess.h"

#include "platform/ui/web/PageScheme.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

namespace kx::ui::web {

ReadAccess::ReadAccess(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

void ReadAccess::grant(const QString& folder)
{
    // Empty is kept apart because canonicalPath would turn it into the current directory, limiting
    // reads where no limit is meant.
    const QString canonical = folder.isEmpty() ? QString() : canonicalPath(folder);
    QMutexLocker locker(&m_lock);
    m_folder = canonical;
}

QString ReadAccess::grantedFolder() const
{
    QMutexLocker locker(&m_lock);
    return m_folder;
}

bool ReadAccess::allows(const QString& path) const
{
    const QString folder = grantedFolder();
    if (folder.isEmpty())
        return true;
    return isInside(canonicalPath(path), folder);
}

// With /a/link pointing to /b and no file new.txt there, /a/link/new.txt fails at first; the next
// pass resolves /a/link, and the result is /b/new.txt.
QString ReadAccess::canonicalPath(const QString& path)
{
    QString rest;
    QString current = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    // Walk up to the first part that exists; what does not exist cannot be
    // a link, so the rest is appended as written.
    while (true) {
        const QFileInfo info(current);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        const QString parent = info.path();
        // The root is its own parent; without this test the loop would not end there.
        if (parent == current)
            return QDir::cleanPath(current + QLatin1Char('/') + rest);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        current = parent;
    }
}

bool ReadAccess::isInside(const QString& canonicalFile, const QString& canonicalFolder)
{
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty())
        return false;
    if (canonicalFile == canonicalFolder)
        return true;
    // The slash keeps a granted /a/b from matching /a/bc; the root already ends with one.
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    return canonicalFile.startsWith(prefix);
}

void ReadAccess::setLocalOnly(bool localOnly)
{
    QMutexLocker lock(&m_lock);
    m_localOnly = localOnly;
}

bool ReadAccess::localOnly() const
{
    QMutexLocker lock(&m_lock);
    return m_localOnly;
}

bool ReadAccess::allowsRequest(const QUrl& url) const
{
    // The folder rule holds for files whether or not local-only is set.
    if (url.isLocalFile())
        return allows(url.toLocalFile());
    if (!localOnly())
        return true;
    // Page scheme requests pass here because PageScheme checks their files itself; "about" lets
    // blank pages load.
    const QString scheme = url.scheme().toLower();
    return scheme == QString::fromLatin1(PageScheme::schemeName()) || scheme == QLatin1String("data")
           || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

void ReadAccess::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!allowsRequest(info.requestUrl()))
        info.block(true);
}

} // namespace kx::ui::web
