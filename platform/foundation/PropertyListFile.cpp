#include "platform/foundation/PropertyListFile.h"

#include "platform/foundation/PropertyListCheck.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/RegularFileOpen.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx::ns {

namespace {

Ref<Error> fileError(std::int64_t code, const QString& path, const QString& why)
{
    return Error::make(Error::kCocoaErrorDomain, code,
                       QStringLiteral("The file \u201c%1\u201d couldn\u2019t be %2.").arg(QFileInfo(path).fileName(), why));
}

} // namespace

Expected<Ref<Object>, Ref<Error>> PropertyListFile::read(const QString& path, PropertyListMutability options)
{
    QFile file;
    if (!QFile::exists(path))
        return Unexpected(Error::make(Error::kCocoaErrorDomain, Error::kFileNoSuchFileError,
                                      Error::noSuchFileDescription(QFileInfo(path).fileName())));
    // A named pipe or a device would hold the reader (and its program) forever.
    if (QString reason; !openRegularFile(path, file, reason))
        return Unexpected(fileError(Error::kFileReadUnknownError, path, QStringLiteral("opened: %1").arg(reason)));
    // Read one byte more than allowed, so an oversize file is refused without
    // reading all of it; what the file's size says first, so a small file
    // takes no buffer of the largest size allowed.
    const qint64 stated = file.size();
    const qsizetype limit = plistcheck::kMaxBytes + 1;
    QByteArray bytes = file.read(stated > 0 && stated < limit ? qsizetype(stated) + 1 : limit);
    if (bytes.size() < limit && bytes.size() > stated && file.error() == QFileDevice::NoError)
        bytes += file.read(limit - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return Unexpected(fileError(Error::kFileReadUnknownError, path, QStringLiteral("read: %1").arg(file.errorString())));
    // Named by the file's own size, not by the bytes read to find it too large.
    if (bytes.size() > plistcheck::kMaxBytes) {
        const QString size = stated > plistcheck::kMaxBytes ? QString::number(stated) : QStringLiteral("more than %1").arg(plistcheck::kMaxBytes);
        return Unexpected(PropertyListSerialization::tooLargeError(size, QFileInfo(path).fileName()));
    }
    return PropertyListSerialization::propertyListWithData(bytes, options, nullptr, QFileInfo(path).fileName());
}

Expected<Ref<Dictionary>, Ref<Error>> PropertyListFile::readDictionary(const QString& path, PropertyListMutability options)
{
    auto root = read(path, options);
    if (!root)
        return Unexpected(root.error());
    if (auto dictionary = refCast<Dictionary>(*root))
        return dictionary;
    return Unexpected(Error::make(Error::kCocoaErrorDomain, Error::kPropertyListReadCorruptError,
        QStringLiteral("The file \u201c%1\u201d holds %2, not a dictionary: the root must be a dictionary.")
            .arg(QFileInfo(path).fileName(), PropertyListSerialization::kindName(**root))));
}

Expected<Ref<Array>, Ref<Error>> PropertyListFile::readArray(const QString& path, PropertyListMutability options)
{
    auto root = read(path, options);
    if (!root)
        return Unexpected(root.error());
    if (auto array = refCast<Array>(*root))
        return array;
    return Unexpected(Error::make(Error::kCocoaErrorDomain, Error::kPropertyListReadCorruptError,
        QStringLiteral("The file \u201c%1\u201d holds %2, not a list.")
            .arg(QFileInfo(path).fileName(), PropertyListSerialization::kindName(**root))));
}

Expected<void, Ref<Error>> PropertyListFile::write(const Object& plist, const QString& path, bool atomically, PropertyListFormat format)
{
    auto bytes = PropertyListSerialization::dataWithPropertyList(&plist, format);
    if (!bytes)
        return Unexpected(bytes.error());
    return writeBytes(*bytes, path, atomically);
}

Expected<void, Ref<Error>> PropertyListFile::writeBytes(const QByteArray& bytes, const QString& path, bool atomically)
{
    const auto failed = [&](const QString& why) {
        return Unexpected(fileError(Error::kFileWriteUnknownError, path, QStringLiteral("saved: %1").arg(why)));
    };
    // Beneath the file's folder as held now: the name is written, never
    // what a link at it leads to.
    const QFileInfo file(path);
    auto folder = BeneathRoot::open(file.absolutePath());
    if (!folder)
        return failed(folder.error());
    if (atomically) {
        if (auto replaced = folder->replaceFile(file.fileName(), bytes); !replaced)
            return failed(replaced.error());
        return {};
    }
    // In place: a file that stands is written into itself (its other names
    // see the new content) and cut to the new length.
    const bool stands = folder->kindOf(file.fileName()) != BeneathRoot::Kind::None;
    auto opened = stands ? folder->openFileToEdit(file.fileName()) : folder->createFile(file.fileName());
    if (!opened)
        return failed(opened.error());
    QFile& out = **opened;
    if (out.write(bytes) != bytes.size() || !out.flush())
        return failed(out.errorString());
    if (::ftruncate(out.handle(), off_t(bytes.size())) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

} // namespace kx::ns
