/*
 * Answers resource value questions about a file URL from the volume that contains it.
 * getResourceValue finds the volume, settles the keys with fixed or directly derived answers, and
 * passes the rest to the volume, whose plain values objectOf turns into Foundation objects. The
 * class also keeps the one source that callers reach through current().
 */
#include "shared/signing/URLResourceValues.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/system/Volume.h"

#include <QFileInfo>

namespace signingTools {

namespace {

std::shared_ptr<URLResourceValues>& installed()
{
    static std::shared_ptr<URLResourceValues> source;
    return source;
}

kx::ns::Ref<kx::ns::Error> fileError(const QString& path, const QString& reason)
{
    const QString name = QFileInfo(path).fileName();
    // A missing item gets its own error, whatever reason the volume lookup gave; the reason is
    // used only for items that exist.
    if (!QFileInfo::exists(path))
        return kx::ns::Error::noSuchFile(path);
    return kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, kx::ns::Error::kFileReadUnknownError,
                               QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened: %2").arg(name, reason));
}

kx::ns::Ref<kx::ns::Object> objectOf(const QVariant& value)
{
    // Booleans stay apart from the integers, and signed from unsigned ones, so each reaches the
    // matching Number factory. Kinds not listed, a double for example, become text.
    switch (value.typeId()) {
    case QMetaType::Bool: return kx::ns::Number::withBool(value.toBool());
    case QMetaType::QString: return kx::ns::String::make(value.toString());
    case QMetaType::Int:
    case QMetaType::LongLong: return kx::ns::Number::withLongLong(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong: return kx::ns::Number::withUnsignedLongLong(value.toULongLong());
    default: return kx::ns::String::make(value.toString());
    }
}

} // namespace

bool URLResourceValues::getResourceValue(const kx::ns::Url& url, const QString& key, kx::ns::Ref<kx::ns::Object>& value,
                                         kx::ns::Ref<kx::ns::Error>& error)
{
    // Cleared first, so a failure leaves no earlier value behind and a true return with nil means
    // the item has no such value.
    value = nullptr;
    const QString path = url.path();
    // The volume is looked up before the key is examined, so even the iCloud keys fail for a path
    // without a volume.
    const auto volume = kx::system::Volume::containing(path);
    if (!volume) {
        error = fileError(path, volume.error());
        return false;
    }
    if (key == QLatin1String("NSURLIsUbiquitousItemKey")) {
        value = kx::ns::Number::withBool(false);
        return true;
    }
    // Only items kept in iCloud have a downloading status.
    if (key == QLatin1String("NSURLUbiquitousItemDownloadingStatusKey"))
        return true;
    if (key == QLatin1String("NSURLVolumeURLKey")) {
        value = kx::ns::Url::fileURLWithPath(volume->mountPoint(), true);
        return true;
    }
    const auto fact = volume->resourceValue(key);
    if (!fact) {
        error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, kx::ns::Error::kFileReadUnknownError, fact.error());
        return false;
    }
    value = objectOf(*fact);
    return true;
}

void URLResourceValues::setCurrent(std::shared_ptr<URLResourceValues> source)
{
    installed() = std::move(source);
}

std::shared_ptr<URLResourceValues> URLResourceValues::current()
{
    // The default source is made on first use, and again after setCurrent was given null.
    if (!installed())
        installed() = std::make_shared<URLResourceValues>();
    return installed();
}

} // namespace signingTools
