#include "shared/kit/FinderTags.h"

#include "platform/core/CLocale.h"
#include "shared/kit/FileNames.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/system/HeldFolder.h"

#include <cerrno>
#include <cstring>

namespace Tarnkit {

namespace {

QString couldNotSave(const kx::FileItem& file, const QString& reason)
{
    return QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved: %2").arg(file.name(), reason);
}

} // namespace

bool tagsSetIn(int folder, const kx::FileItem& file, const QStringList& names, QString& error)
{
    requireItem(file, "Tarnkit.tagsSetIn");
    const QString attribute = QString::fromLatin1(kUserTagsAttribute);
    const kx::FileDescriptor item = kx::xattr::openForAttributes(folder, file.name());
    if (!item.valid()) {
        error = couldNotSave(file, kx::systemErrorText(errno));
        return false;
    }
    if (names.isEmpty()) {
        const auto removed = kx::xattr::removeOn(item.get(), attribute);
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
    const auto written = kx::xattr::setOn(item.get(), attribute, bytes.value());
    if (!written) {
        error = couldNotSave(file, written.error().message);
        return false;
    }
    return true;
}

bool tagsSet(const kx::FileItem& file, const QStringList& names, QString& error)
{
    requireItem(file, "Tarnkit.tagsSet");
    const kx::Expected<kx::system::HeldFolder> folder = kx::system::HeldFolder::open(file.parent().nativePath());
    if (!folder) {
        error = couldNotSave(file, folder.error());
        return false;
    }
    return tagsSetIn(folder->descriptor(), file, names, error);
}

} // namespace Tarnkit
