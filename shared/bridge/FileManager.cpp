/*
 * Answers file questions through one shared manager: standard folders as URLs, folder creation,
 * link texts and whether an item exists. The manager holds no state of its own; the only shared
 * state is the link reader that tests may install, which is asked before the disk. Failures come
 * back as a false or empty result, with an error object where the caller passed a place for one.
 */
#include "shared/bridge/FileManager.h"

#include "platform/core/CLocale.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Foundation {

FileManager::FileManager() : Object(objectClass()) {}

const kx::ns::Class* FileManager::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSFileManager"), kx::ns::Class::NSObject());
    return cls;
}

FileManager* FileManager::defaultManager()
{
    // Made at the first call and never deleted, so the pointer stays valid for the whole run.
    static FileManager* const instance = new FileManager();
    return instance;
}

kx::ns::Ref<kx::ns::Array> FileManager::URLsForDirectory(std::uint64_t directory, std::uint64_t domains) const
{
    QString path;
    // domains is a bit mask: other bits may be set beside the user's, but without the user bit the
    // path stays empty and so does the array.
    if (domains & NSUserDomainMask) {
        if (directory == NSCachesDirectory)
            path = kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Caches);
        else if (directory == NSApplicationSupportDirectory)
            path = kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport);
        else if (directory == NSDesktopDirectory)
            path = kx::system::folders::desktop();
    }
    if (path.isEmpty())
        return kx::ns::Array::make();
    return kx::ns::Array::make({kx::ns::Url::fileURLWithPath(path, true)});
}

bool FileManager::createDirectoryAtURL(const kx::ns::Url* url, bool withIntermediateDirectories,
                                       kx::ns::Ref<kx::ns::Error>* error) const
{
    auto fail = [&](int code, const QString& text) {
        if (error)
            *error = kx::ns::Error::make(kx::ns::Error::kPOSIXErrorDomain, code, text);
        return false;
    };
    if (!url || !url->isFileURL())
        return fail(EINVAL, QStringLiteral("The folder couldn't be created because its URL is not a file URL."));
    const QString path = url->path();
    QStringList missing;
    QString at = path;
    // Walks up to the nearest existing folder. With only /a present, /a/b/c gives missing = [/a/b,
    // /a/b/c]; prepending puts the outermost first, the order in which they must be made. An
    // existing path leaves the list empty.
    while (!at.isEmpty() && at != QLatin1String("/") && !QFileInfo::exists(at)) {
        missing.prepend(at);
        at = QFileInfo(at).absolutePath();
        // Without intermediates at most the last folder is listed; the check below then demands
        // that its parent is there.
        if (!withIntermediateDirectories)
            break;
    }
    if (!withIntermediateDirectories && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return fail(ENOENT, QStringLiteral("The folder “%1” couldn't be created because its parent folder doesn't exist.")
                                .arg(QFileInfo(path).fileName()));
    // Each missing folder is made beneath the one above it, held, never
    // through a link put at its name meanwhile.
    if (!missing.isEmpty()) {
        auto above = kx::system::HeldFolder::open(QFileInfo(missing.first()).absolutePath());
        for (const QString& folder : std::as_const(missing)) {
            // If the first parent could not be opened, its error is carried into the loop, so it
            // is reported in the same way as a folder that could not be made.
            auto made = above ? kx::system::HeldFolder::openSubFolder(*above, QFileInfo(folder).fileName(), true)
                              : kx::Expected<kx::system::HeldFolder>(kx::unexpected(above.error()));
            if (!made)
                return fail(EIO, QStringLiteral("The folder “%1” couldn't be created: %2.")
                                     .arg(QFileInfo(folder).fileName(), made.error()));
            above = std::move(made);
        }
    }
    // Reached for an existing path too: a folder already there counts as success, even without
    // intermediates, while a file of that name fails here.
    if (!QFileInfo(path).isDir())
        return fail(EEXIST, QStringLiteral("The folder “%1” couldn't be created because a file of that name exists.")
                                .arg(QFileInfo(path).fileName()));
    return true;
}

namespace {

FileManager::LinkReader& linkReader()
{
    static FileManager::LinkReader reader;
    return reader;
}

} // namespace

void FileManager::setLinkReaderForTesting(LinkReader reader)
{
    linkReader() = std::move(reader);
}

std::optional<QString> FileManager::destinationOfSymbolicLinkAtPath(const QString& path,
                                                                    kx::ns::Ref<kx::ns::Error>* error) const
{
    // Cleared first, so an error left from an earlier call does not outlast a success.
    if (error)
        *error = nullptr;
    if (const LinkReader& reader = linkReader()) {
        // Tests the optional, not the string: an empty link text from the reader is still an
        // answer.
        if (std::optional<QString> text = reader(path))
            return text;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat item {};
    int failure = 0;
    // lstat looks at the link itself, so a link whose target is gone can still be read. An item
    // that is no link gets EINVAL, the code readlink itself gives for one.
    if (path.isEmpty())
        failure = ENOENT;
    else if (::lstat(native.constData(), &item) != 0)
        failure = errno;
    else if (!S_ISLNK(item.st_mode))
        failure = EINVAL;
    if (failure == 0) {
        // The size lstat gives may be stale by the time the link is read:
        // grow until the text fits.
        QByteArray text(qsizetype(item.st_size > 0 ? item.st_size : 255) + 1, Qt::Uninitialized);
        for (;;) {
            const ssize_t length = ::readlink(native.constData(), text.data(), size_t(text.size()));
            if (length < 0) {
                failure = errno;
                break;
            }
            // readlink cuts a long text without saying so. Only a result shorter than the buffer
            // is known to be whole; a full buffer is doubled and read again.
            if (length < text.size())
                return QFile::decodeName(text.left(length));
            text.resize(text.size() * 2);
        }
    }
    if (error)
        *error = failure == ENOENT || failure == ENOTDIR ? kx::ns::Error::noSuchFile(path) : kx::ns::Error::posix(failure);
    return std::nullopt;
}

// Existence is judged through links, so a link to a missing target counts as unreachable. A null
// or non-file URL gives false.
bool FileManager::checkResourceIsReachable(const kx::ns::Url* url)
{
    return url && url->isFileURL() && QFileInfo::exists(url->path());
}

} // namespace Foundation
