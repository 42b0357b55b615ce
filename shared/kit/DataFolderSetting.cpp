#include "shared/kit/DataFolderSetting.h"

#include "shared/kit/RadoValue.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/StandardFolders.h"

#include <QDir>

namespace DataFolderSetting {

kx::ns::Ref<kx::ns::Object> stored()
{
    const kx::ns::Ref<kx::ns::UserDefaults> defaults = kx::ns::UserDefaults::make(kDomain);
    return defaults ? defaults->objectForKey(kKey) : nullptr;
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
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        return kx::system::folders::home() + text.mid(1);
    return text.startsWith(QLatin1Char('/')) ? text : QString();
}

QString storedForm(const QString& path)
{
    const QString home = QDir::cleanPath(kx::system::folders::home());
    const QString clean = QDir::cleanPath(path);
    if (!home.isEmpty() && home != QStringLiteral("/")) {
        if (clean == home)
            return QStringLiteral("~");
        if (clean.startsWith(home + QLatin1Char('/')))
            return QStringLiteral("~") + clean.mid(home.size());
    }
    return clean;
}

} // namespace DataFolderSetting
