/*
 * Implements URLs in two forms: a plain one that is only its text, and a file reference that also
 * holds an open item and asks it for its path each time. The other methods go through path(), so
 * they follow a moved item without handling it specially. The calls that report errors clear the
 * error first, then check the scheme, then for an empty path, and only then ask the file system.
 */
#include "platform/foundation/Url.h"

#include "platform/foundation/String.h"
#include "platform/core/FileItem.h"
#include "platform/system/ItemHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace kx::ns {

namespace {

Ref<Error> unsupportedScheme()
{
    return Error::make(Error::kCocoaErrorDomain, Error::kFileReadUnsupportedSchemeError,
                       QStringLiteral("The file couldn\u2019t be opened because the specified URL type isn\u2019t supported."));
}

} // namespace

Url::Url(QUrl url, std::shared_ptr<system::ItemHandle> item)
    : Object(Class::NSURL()), m_url(std::move(url)), m_item(std::move(item))
{
}

Ref<Url> Url::fileURLWithPath(const QString& path, bool isDirectory)
{
    // A relative path is fixed against the current directory at this moment: "a" as a folder, in
    // /tmp, becomes "/tmp/a/". The disk is not consulted, so isDirectory is taken on the caller's
    // word.
    QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    if (isDirectory && !absolute.endsWith(u'/'))
        absolute += u'/';
    return Ref<Url>::adopt(new Url(QUrl::fromLocalFile(absolute)));
}

Ref<Url> Url::URLWithString(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return nullptr;
    return Ref<Url>::adopt(new Url(url));
}

QString Url::path() const
{
    if (m_item)
        return m_item->currentPath();
    QString result = m_url.isLocalFile() ? m_url.toLocalFile() : m_url.path(QUrl::FullyDecoded);
    // The size test keeps the root as "/", while "/tmp/a/" becomes "/tmp/a".
    if (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QString Url::lastPathComponent() const
{
    const QString current = path();
    if (current == QLatin1String("/"))
        return current;
    // In "/tmp/a" the last slash is at 4, so the rest from 5 is "a". Without a slash the index is
    // -1 and the whole text is returned.
    return current.mid(current.lastIndexOf(u'/') + 1);
}

Ref<Url> Url::fileReferenceURL() const
{
    if (m_item)
        return Ref<Url>(const_cast<Url*>(this));
    if (!isFileURL())
        return nullptr;
    auto item = system::ItemHandle::open(path());
    if (!item)
        return nullptr;
    QUrl reference;
    reference.setScheme(QStringLiteral("file"));
    // This text only identifies the item; finding it relies on m_item. Reading the text back
    // through URLWithString gives a URL with no item behind it.
    reference.setPath(QStringLiteral("/.file/id=%1.%2").arg(item->device()).arg(item->inode()));
    return Ref<Url>::adopt(new Url(reference, std::move(item)));
}

Ref<Url> Url::filePathURL() const
{
    if (!m_item)
        return isFileURL() ? Ref<Url>(const_cast<Url*>(this)) : nullptr;
    const QString current = m_item->currentPath();
    if (current.isEmpty())
        return nullptr;
    // The result is an ordinary path URL and no longer follows the item.
    return fileURLWithPath(current, m_item->isFolder());
}

Ref<Url> Url::URLByResolvingSymlinksInPath() const
{
    const QString current = isFileURL() ? path() : QString();
    if (current.isEmpty())
        return Ref<Url>(const_cast<Url*>(this));
    char resolved[PATH_MAX];
    // realpath fails unless the whole path exists, and needs a buffer of at least PATH_MAX bytes.
    if (!::realpath(QFile::encodeName(current).constData(), resolved))
        return Ref<Url>(const_cast<Url*>(this));
    const QString real = QFile::decodeName(resolved);
    return fileURLWithPath(real, QFileInfo(real).isDir());
}

bool Url::checkResourceIsReachableAndReturnError(Ref<Error>& error) const
{
    error = nullptr;
    if (!isFileURL()) {
        error = unsupportedScheme();
        return false;
    }
    const QString current = path();
    if (current.isEmpty()) {
        error = Error::noSuchFile(lostItemPath());
        return false;
    }
    struct stat item {};
    // stat follows links, so a dangling link counts as unreachable.
    if (::stat(QFile::encodeName(current).constData(), &item) == 0)
        return true;
    error = errno == ENOENT || errno == ENOTDIR ? Error::noSuchFile(current) : Error::posix(errno);
    return false;
}

bool Url::getResourceValue(Ref<Object>& value, const QString& key, Ref<Error>& error) const
{
    value = nullptr;
    error = nullptr;
    if (!isFileURL()) {
        error = unsupportedScheme();
        return false;
    }
    const QString current = path();
    struct stat item {};
    if (current.isEmpty()) {
        error = Error::noSuchFile(lostItemPath());
        return false;
    }
    // lstat looks at the link itself, so a dangling link still has a name and a parent here.
    if (::lstat(QFile::encodeName(current).constData(), &item) != 0) {
        error = errno == ENOENT || errno == ENOTDIR ? Error::noSuchFile(current) : Error::posix(errno);
        return false;
    }
    if (key == kNameKey) {
        value = String::make(lastPathComponent());
    } else if (key == kLocalizedNameKey) {
        value = String::make(current == QLatin1String("/") ? current : FileItem(current).displayName());
    } else if (key == kParentDirectoryURLKey) {
        if (current != QLatin1String("/"))
            value = fileURLWithPath(QFileInfo(current).path(), true);
    }
    return true;
}

QString Url::lostItemPath() const
{
    return m_item ? m_item->lastPath() : path();
}

bool Url::isEqual(const Object* other) const
{
    const auto* url = dynamic_cast<const Url*>(other);
    // Compares the URLs, not the items: "/tmp/a" differs from "/tmp/a/", and a reference differs
    // from the path URL of the same item.
    return url && url->m_url == m_url;
}

} // namespace kx::ns
