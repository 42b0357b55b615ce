#include "shared/kit/FinderTags.h"

#include "platform/core/CLocale.h"
#include "shared/kit/FileNames.h"

#include "platform/core/ByPath.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace Tarnkit {

namespace {

QString couldNotSave(const kx::FileItem& file, const QString& reason)
{
    return QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved: %2").arg(file.name(), reason);
}

} // namespace

bool tagsSet(const kx::FileItem& file, const QStringList& names, QString& error)
{
    requireItem(file, "Tarnkit.tagsSet");
    const QString path = file.nativePath();
    const QString attribute = QString::fromLatin1(kUserTagsAttribute);
    if (!QFileInfo::exists(path)) {
        error = couldNotSave(file, kx::systemErrorText(ENOENT));
        return false;
    }
    if (names.isEmpty()) {
        KX_BY_PATH("the Finder tags of the item the person tags, named by path; no descriptor of it is held")
        const auto removed = kx::xattr::remove(path, attribute);
        KX_BY_PATH_END
        if (!removed && removed.error().error != ENODATA) {
            error = couldNotSave(file, removed.error().message);
            return false;
        }
        return true;
    }
    auto tags = kx::ns::Array::makeMutable();
    for (const QString& name : names)
        tags->addObject(kx::ns::String::make(name));
    const auto bytes = kx::ns::PropertyListSerialization::dataWithPropertyList(tags.get(), kx::ns::PropertyListFormat::Binary);
    if (!bytes) {
        error = couldNotSave(file, bytes.error()->localizedDescription());
        return false;
    }
    KX_BY_PATH("the Finder tags of the item the person tags, named by path; no descriptor of it is held")
    const auto written = kx::xattr::set(path, attribute, bytes.value());
    KX_BY_PATH_END
    if (!written) {
        error = couldNotSave(file, written.error().message);
        return false;
    }
    return true;
}

} // namespace Tarnkit
