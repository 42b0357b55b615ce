#include "shared/document/kxdBundleItem.h"

#include "shared/document/DocumentFileIcons.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"

#include <QDir>
#include <QFileInfo>

namespace itemKeys = DocumentSettingsKeys::BundleContents;

namespace {

kx::ns::Object* dictionaryOrNull(kx::ns::Object* element)
{
    return element && element->isKindOfClass(kx::ns::Class::NSDictionary()) ? element : nullptr;
}

QString lastComponent(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

kxdBundleItem::kxdBundleItem(kx::ns::Object* element, const std::shared_ptr<kxdBundleContents>& parentList)
    : DocumentDictionary(dictionaryOrNull(element)), mparent(parentList)
{
}

void kxdBundleItem::setPath(const QString& text)
{
    setTextRule(itemKeys::kPath.key, text);
    mparentPath.clear();
}

void kxdBundleItem::setDestination(qint64 value)
{
    this->value(itemKeys::kDestination.key, kx::ns::Number::withInteger(value).get());
}

quint64 kxdBundleItem::channel() const
{
    if (!hasKey(itemKeys::kChannel.key))
        return 3;
    return quint64(integerValue(itemKeys::kChannel.key));
}

void kxdBundleItem::setChannel(quint64 value)
{
    if (value == 3)
        remove(itemKeys::kChannel.key);
    else
        this->value(itemKeys::kChannel.key, kx::ns::Number::withUnsignedLongLong(value).get());
}

void kxdBundleItem::setOptions(quint64 bits)
{
    if (bits == 0)
        remove(itemKeys::kOptions.key);
    else
        value(itemKeys::kOptions.key, kx::ns::Number::withUnsignedLongLong(bits).get());
}

void kxdBundleItem::setEntitlements(const std::shared_ptr<Foundation::NSDictionary>& dictionary)
{
    if (!dictionary || !dictionary->Handle())
        remove(itemKeys::kEntitlements.key);
    else
        value(itemKeys::kEntitlements.key, dictionary->Handle());
}

bool kxdBundleItem::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

// The package's entry for the item, not resolved: none when the item is no
// package item, the package is missing, or the path is no plain name.
kx::FileItem kxdBundleItem::packageEntry() const
{
    const std::shared_ptr<kxdBundleContents> list = parent();
    if (!list)
        throw kx::NilObjectException(QStringLiteral("kxdBundleItem.file has no bundle contents list"));
    const std::shared_ptr<kestrixDocument> document = list->parent();
    if (!document)
        throw kx::NilObjectException(QStringLiteral("kxdBundleItem.file has no document"));
    const kx::FileItem package = document->file();
    if (package.isNull() || !isPlainFileName(path()))
        return {};
    return package.child(path());
}

kx::FileItem kxdBundleItem::file() const
{
    if (Tarnkit::hasBitSet(options(), kInsidePackage)) {
        const kx::FileItem entry = packageEntry();
        if (entry.isNull())
            return {};
        return kx::FileItem::resolvingAlias(entry.nativePath());
    }
    const QString stored = path();
    if (stored.isEmpty())
        return {};
    return kx::FileItem(stored);
}

QString kxdBundleItem::displayName() const
{
    const QString renamed = rename();
    return renamed.isEmpty() ? lastComponent(path()) : renamed;
}

QString kxdBundleItem::actualName() const
{
    return lastComponent(path());
}

QString kxdBundleItem::parentPath()
{
    if (!mparentPath.isEmpty())
        return mparentPath;
    const QString stored = path();
    mparentPath = stored.left(stored.size() - lastComponent(stored).size());
    return mparentPath;
}

void kxdBundleItem::removeItemFromDocument()
{
    if (!Tarnkit::hasBitSet(options(), kInsidePackage))
        return;
    // The entry itself goes, never what a link in the package points to.
    const kx::FileItem entry = packageEntry();
    if (entry.isNull())
        return;
    const QFileInfo info(entry.nativePath());
    if (!info.exists() && !info.isSymLink())
        return;
    // At once, without the Trash; success and reason are of no interest here.
    QString ignored;
    Tarnkit::deleteViaNSWorkspace(entry, ignored);
}

kx::ns::Object* kxdBundleItem::fileIcon()
{
    if (mIcon)
        return mIcon.get();
    const QString stored = path();
    if (stored.contains(QLatin1Char('/')))
        mIcon = DocumentFileIcons::iconForFile(stored);
    else
        mIcon = DocumentFileIcons::iconForFileType(Tarnkit::nameExtension(stored));
    return mIcon.get();
}
