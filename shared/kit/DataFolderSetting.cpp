/*
 * Keeps one defaults value and, under a second key, a keyed seal over it. Sealing and checking
 * both bring the value through path and storedForm first, so the seal covers the folder meant and
 * not the spelling it was stored in. sealedStored passes on what stored reads only if isSealed
 * accepts it, while store writes the value and then has sealStored read it back and seal it. No
 * state is held here between calls.
 */
#include "shared/kit/DataFolderSetting.h"

#include "shared/kit/RadoValue.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StandardFolders.h"

#include <QDir>

namespace DataFolderSetting {

namespace {

constexpr char kSealKind[] = "data-folder";

kx::ns::Ref<kx::ns::UserDefaults> domain()
{
    return kx::ns::UserDefaults::make(kDomain);
}

// What the seal covers: the folder the value leads to, in its stored form.
QByteArray sealedBytes(const kx::ns::Ref<kx::ns::Object>& stored)
{
    const QString folder = path(stored);
    // With home /home/u, the stored texts "~/Data" and "/home/u/Data" both give the bytes
    // "~/Data", so one seal fits either. Empty bytes mean no folder could be read, and both
    // callers then stop.
    return folder.isEmpty() ? QByteArray() : storedForm(folder).toUtf8();
}

} // namespace

kx::ns::Ref<kx::ns::Object> stored()
{
    const kx::ns::Ref<kx::ns::UserDefaults> defaults = domain();
    return defaults ? defaults->objectForKey(kKey) : nullptr;
}

bool isSealed(const kx::ns::Ref<kx::ns::Object>& stored)
{
    const QByteArray bytes = sealedBytes(stored);
    if (bytes.isEmpty())
        return false;
    const kx::ns::Ref<kx::ns::UserDefaults> defaults = domain();
    const QString seal = defaults ? defaults->stringForKey(kSealKey) : QString();
    if (seal.isEmpty())
        return false;
    const kx::Expected<kx::system::RecordSeal> key = kx::system::RecordSeal::open();
    // A record key that cannot be opened counts as no seal.
    return key && key->holds(kSealKind, bytes, QByteArray::fromHex(seal.toLatin1()));
}

kx::ns::Ref<kx::ns::Object> sealedStored()
{
    const kx::ns::Ref<kx::ns::Object> value = stored();
    return value && isSealed(value) ? value : nullptr;
}

bool store(const QString& folder)
{
    const kx::ns::Ref<kx::ns::UserDefaults> defaults = domain();
    // The value must be written first, since sealStored seals what it reads back from the domain.
    return defaults && defaults->setObject(kx::ns::String::make(storedForm(folder)), kKey) && sealStored();
}

bool sealStored()
{
    const kx::ns::Ref<kx::ns::UserDefaults> defaults = domain();
    const QByteArray bytes = sealedBytes(stored());
    const kx::Expected<kx::system::RecordSeal> key = kx::system::RecordSeal::open();
    if (!defaults || bytes.isEmpty() || !key)
        return false;
    const QByteArray seal = key->sealOf(kSealKind, bytes).toHex();
    return bool(defaults->setObject(kx::ns::String::make(QString::fromLatin1(seal)), kSealKey));
}

void forget()
{
    if (const kx::ns::Ref<kx::ns::UserDefaults> defaults = domain()) {
        defaults->removeObjectForKey(kKey);
        defaults->removeObjectForKey(kSealKey);
    }
}

QString path(const kx::ns::Ref<kx::ns::Object>& stored)
{
    if (const auto* url = kx::ns::objectCast<const kx::ns::Url>(stored.get()))
        return url->url().isLocalFile() ? url->url().toLocalFile() : QString();
    const kx::Variant value = Tarnkit::RadoValue(stored);
    if (value.isFileItem())
        return value.toFileItem().nativePath();
    const QString text = value.toString();
    if (text.startsWith(QStringLiteral("file://")))
        return kx::FileItem::fromURL(text).nativePath();
    // "~/Data" becomes home plus "/Data"; "~other/Data" matches neither test and ends as an empty
    // path.
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        return kx::system::folders::home() + text.mid(1);
    return text.startsWith(QLatin1Char('/')) ? text : QString();
}

QString storedForm(const QString& path)
{
    const QString home = QDir::cleanPath(kx::system::folders::home());
    const QString clean = QDir::cleanPath(path);
    // An empty home would make the prefix below a bare "/", turning "/srv/x" into "~/srv/x".
    if (!home.isEmpty() && home != QStringLiteral("/")) {
        if (clean == home)
            return QStringLiteral("~");
        // The added slash keeps /home/u2 from matching home /home/u.
        if (clean.startsWith(home + QLatin1Char('/')))
            return QStringLiteral("~") + clean.mid(home.size());
    }
    return clean;
}

} // namespace DataFolderSetting
