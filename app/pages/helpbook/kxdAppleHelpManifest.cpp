/*
 * Creates, loads, edits and saves a help book's manifest, a property-list dictionary whose
 * settings are read and written by key. A manifest starts either from defaults or from a file, and
 * the document reaches both ways through the factory that registerFactory() installs. Folder
 * operations go through folderList(), which turns a missing or wrongly typed list into null, and
 * each caller decides what that means. Folder objects share their dictionaries with the manifest,
 * so save() writes their edits without any copying back. The last build date is also kept as an
 * object beside its stored text.
 */
#include "app/pages/helpbook/kxdAppleHelpManifest.h"

#include "shared/kit/DateFormatting.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QLocale>

namespace {

const QString kFolders = QStringLiteral("languageFolders");
const QString kLastBuildDate = QStringLiteral("lastBuildDate");

// Turns a wrongly typed entry into null, so that the folder constructor falls back to a fresh
// dictionary instead of treating, say, a string as one.
kx::ns::Object* dictionaryOrNull(kx::ns::Object* entry)
{
    return entry && entry->isKindOfClass(kx::ns::Class::NSDictionary()) ? entry : nullptr;
}

class ManifestFactory : public DocumentHelpManifest::Factory {
public:
    std::shared_ptr<DocumentHelpManifest> makeNew() override { return std::make_shared<kxdAppleHelpManifest>(); }
    std::shared_ptr<DocumentHelpManifest> createWithFile(const kx::FileItem& file) override
    {
        return kxdAppleHelpManifest::createWithFile(file);
    }
};

// The class check is what makes the static cast valid. A value of another kind counts as absent:
// an "iconSize" stored as the string "128" gives null here, and iconsize() then returns 0.
const kx::ns::Number* numberAt(const Foundation::NSDictionary& dictionary, const QString& key)
{
    const kx::ns::Object* object = dictionary.objectForKey(key);
    return object && object->isKindOfClass(kx::ns::Class::NSNumber()) ? static_cast<const kx::ns::Number*>(object)
                                                                      : nullptr;
}

} // namespace

QString helpManifestText(const Foundation::NSDictionary& dictionary, const QString& key)
{
    const kx::ns::Object* object = dictionary.objectForKey(key);
    if (!object)
        return {};
    // Strings are returned directly; other kinds go through description(), so a version stored as
    // the number 3 still reads as "3".
    if (object->isKindOfClass(kx::ns::Class::NSString()))
        return static_cast<const kx::ns::String*>(object)->value();
    return object->description();
}

kxdAppleHelpManifestFolder::kxdAppleHelpManifestFolder(kx::ns::Object* entry)
    : DocumentDictionary(dictionaryOrNull(entry))
{
}

// Text settings are stored as strings, even those that look like numbers, while "iconSize" must be
// a number because numberAt() accepts nothing else. The folder list must be mutable, since
// addFolder() and remove() leave an immutable one alone.
kxdAppleHelpManifest::kxdAppleHelpManifest()
{
    value(QStringLiteral("HPDBookType"), kx::ns::String::make(QStringLiteral("3")).get());
    value(QStringLiteral("CFBundlePackageType"), kx::ns::String::make(QStringLiteral("BNDL")).get());
    value(QStringLiteral("CFBundleInfoDictionaryVersion"), kx::ns::String::make(QStringLiteral("6.0")).get());
    value(QStringLiteral("CFBundleShortVersionString"), kx::ns::String::make(QStringLiteral("1.0")).get());
    value(QStringLiteral("CFBundleSignature"), kx::ns::String::make(QStringLiteral("hbwr")).get());
    value(QStringLiteral("CFBundleVersion"), kx::ns::String::make(QStringLiteral("1")).get());
    value(QStringLiteral("CFBundleDevelopmentRegion"), kx::ns::String::make(QLocale::system().name()).get());
    value(QStringLiteral("iconSize"), kx::ns::Number::withUnsignedInt(128).get());
    value(kFolders, kx::ns::Array::makeMutable().get());
}

// The empty FromFile tag selects this constructor, which skips the defaults, so that a loaded
// manifest doesn't gain keys its file never had.
kxdAppleHelpManifest::kxdAppleHelpManifest(FromFile, kx::ns::Object* dictionary)
    : DocumentDictionary(dictionary)
{
}

std::shared_ptr<kxdAppleHelpManifest> kxdAppleHelpManifest::createWithFile(const kx::FileItem& file)
{
    // Mutable at every depth, so a loaded folder list edits like a new one.
    const std::shared_ptr<Foundation::NSMutableDictionary> read = Foundation::NSMutableDictionary::createWithFile(file);
    if (!read || !read->nativeDictionary())
        return nullptr;
    // The constructor is private, so std::make_shared could not call it. A shared_ptr must own the
    // manifest from the start, because folder() and addFolder() call shared_from_this().
    auto manifest = std::shared_ptr<kxdAppleHelpManifest>(new kxdAppleHelpManifest(FromFile{}, read->Handle()));
    manifest->mfile = file;
    return manifest;
}

void kxdAppleHelpManifest::registerFactory()
{
    // The base class name is required: this class's own registerFactory() takes no argument and
    // hides the base one.
    DocumentHelpManifest::registerFactory(std::make_shared<ManifestFactory>());
}

bool kxdAppleHelpManifest::save(QString& error)
{
    // A manifest made with defaults has no file until setFile() is called; saving it before then
    // returns false and leaves the error text as it was. Neither outcome touches the changed flag,
    // which only setChanged() moves.
    if (mfile.isNull())
        return false;
    return writeToFile(mfile, 100, error);
}

// Callers must handle null, which means the key is absent or holds something other than an array:
// foldercount() reports 0, folder() raises, and addFolder() and remove() leave the contents alone.
kx::ns::Array* kxdAppleHelpManifest::folderList() const
{
    kx::ns::Object* list = objectForKey(kFolders);
    if (!list || !list->isKindOfClass(kx::ns::Class::NSArray()))
        return nullptr;
    return static_cast<kx::ns::Array*>(list);
}

std::int64_t kxdAppleHelpManifest::foldercount() const
{
    const kx::ns::Array* list = folderList();
    return list ? static_cast<std::int64_t>(list->count()) : 0;
}

std::shared_ptr<kxdAppleHelpManifestFolder> kxdAppleHelpManifest::folder(std::uint64_t index)
{
    kx::ns::Array* list = folderList();
    // Out of range raises (the array does too); callers loop below foldercount().
    if (!list)
        throw kx::OutOfBoundsException(QStringLiteral("kxdAppleHelpManifest.folder: no folder list"));
    // If the entry isn't a dictionary, the folder object gets a new one of its own. Edits to it
    // then don't reach the manifest, and remove() won't find it in the list.
    auto entry = std::make_shared<kxdAppleHelpManifestFolder>(list->objectAtIndex(index).get());
    entry->setParent(shared_from_this());
    return entry;
}

void kxdAppleHelpManifest::addFolder(const std::shared_ptr<kxdAppleHelpManifestFolder>& folder)
{
    if (!folder)
        throw kx::NilObjectException(QStringLiteral("kxdAppleHelpManifest.addFolder"));
    kx::ns::Array* list = folderList();
    if (list && list->isMutable() && folder->Handle())
        list->addObject(kx::ns::Ref<kx::ns::Object>(folder->Handle()));
    // The parent is set even when nothing was appended, so having a parent doesn't prove that a
    // folder is in the list. The folder holds it weakly, which avoids an ownership cycle.
    folder->setParent(shared_from_this());
}

void kxdAppleHelpManifest::remove(const kxdAppleHelpManifestFolder& folder)
{
    kx::ns::Array* list = folderList();
    if (!list || !list->isMutable() || !folder.Handle())
        return;
    // The folder's own entry: two rows may hold equal entries (the same
    // folder added twice), and only the one the row shows goes.
    const std::uint64_t index = list->indexOfObjectIdenticalTo(folder.Handle());
    if (index != kx::ns::kNotFound)
        list->removeObjectAtIndex(index);
}

std::uint64_t kxdAppleHelpManifest::iconsize() const
{
    const kx::ns::Number* number = numberAt(*this, QStringLiteral("iconSize"));
    return number ? number->unsignedLongLongValue() : 0;
}

bool kxdAppleHelpManifest::indexMakeTWHelpViewer() const
{
    const kx::ns::Number* number = numberAt(*this, QStringLiteral("indexMakeTWHelpViewer"));
    return number && number->boolValue();
}

void kxdAppleHelpManifest::setIconsize(std::uint64_t size)
{
    // Only the low 32 bits are kept, which changes nothing up to 4294967295; 4294967296 would be
    // stored as 0.
    value(QStringLiteral("iconSize"), kx::ns::Number::withUnsignedInt(quint32(size & 0xFFFFFFFFu)).get());
}

void kxdAppleHelpManifest::setIndexMakeTWHelpViewer(bool on)
{
    setBooleanRule(QStringLiteral("indexMakeTWHelpViewer"), on);
}

std::shared_ptr<kx::DateTime> kxdAppleHelpManifest::lastBuildDate()
{
    // The kept object wins over the stored text, so a new date must go through setLastBuildDate(),
    // which updates both. Writing the key directly would not change what this returns after a
    // successful read.
    if (mLastBuildDate)
        return mLastBuildDate;
    const QString text = helpManifestText(*this, kLastBuildDate);
    if (text.trimmed().isEmpty())
        return nullptr;
    auto date = std::make_shared<kx::DateTime>();
    try {
        Tarnkit::setSQLDateTimeAtGMT(*date, text.trimmed());
    } catch (const kx::UnsupportedFormatException&) {
        // Another's or a damaged file: no date rather than a failure.
        return nullptr;
    }
    mLastBuildDate = date;
    return mLastBuildDate;
}

void kxdAppleHelpManifest::setLastBuildDate(const std::shared_ptr<kx::DateTime>& date)
{
    if (!date) {
        // Both the key and the kept object must go; with the object left behind, lastBuildDate()
        // would go on returning the old date.
        DocumentDictionary::remove(kLastBuildDate);
        mLastBuildDate.reset();
        return;
    }
    value(kLastBuildDate, kx::ns::String::make(Tarnkit::SQLDateTimeAtGMT(*date)).get());
    mLastBuildDate = date;
}
