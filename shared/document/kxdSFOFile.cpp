/*
 * Reads and writes one entry's relative path directly in the wrapped native dictionary; without
 * such a dictionary the setter does nothing.
 */
#include "shared/document/kxdSFOFile.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"

namespace {
const QString& kRelativePath = DocumentSettingsKeys::SingleFileOptions::kRelativePath.key;
}

kxdSFOFile::kxdSFOFile(kx::ns::Object* handle)
    : Foundation::NSMutableDictionary(handle ? handle : kx::ns::Dictionary::makeMutable().get())
{
}

QString kxdSFOFile::relativePath() const
{
    return value(kRelativePath).toString();
}

void kxdSFOFile::setRelativePath(const QString& path)
{
    kx::ns::Dictionary* dictionary = nativeDictionary();
    if (!dictionary)
        return;
    // Trimming only decides whether the text counts as blank: three spaces remove the key, while a
    // path with a leading space keeps it.
    if (path.trimmed().isEmpty())
        dictionary->removeObjectForKey(kRelativePath);
    else
        dictionary->setObject(kx::ns::String::make(path), kRelativePath);
}
