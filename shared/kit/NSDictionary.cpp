/*
 * Reads a native property-list dictionary and saves it to disk. Reads go through
 * nativeDictionary(), so an empty wrapper answers like a dictionary without keys. The public save
 * methods meet in saveAt, which calls the installed writer or, without one, atomicWrite. That one
 * serialises, writes the bytes into a staging folder and swaps the result into place, stopping at
 * the first step that fails, so the swap is reached only with complete content. The writer slot is
 * shared by all dictionaries and used under a lock.
 */
#include "shared/kit/NSDictionary.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/IOExceptionMessage.h"

#include "platform/core/RuntimeException.h"

#include <mutex>

namespace Foundation {

namespace {

std::mutex gWriterMutex;
NSDictionary::Writer& writerSlot()
{
    static NSDictionary::Writer writer;
    return writer;
}

NSDictionary::Writer installedWriter()
{
    // The writer is returned as a copy, so it runs after the lock is released. A writer may
    // therefore save another dictionary or call setWriter itself without a deadlock on this
    // non-recursive mutex.
    std::lock_guard lock(gWriterMutex);
    return writerSlot();
}

} // namespace

NSDictionary::NSDictionary(kx::ns::Object* handle, bool retain) : OSObject(handle, retain) {}

kx::ns::Dictionary* NSDictionary::nativeDictionary() const
{
    return dynamic_cast<kx::ns::Dictionary*>(mHandle);
}

std::shared_ptr<NSArray> NSDictionary::allKeys() const
{
    const kx::ns::Dictionary* dictionary = nativeDictionary();
    const kx::ns::Ref<kx::ns::Array> keys = dictionary ? dictionary->allKeys() : nullptr;
    return std::make_shared<NSArray>(keys.get(), true);
}

kx::Variant NSDictionary::value(const QString& key) const
{
    // objectForKey is virtual, so a subclass that overrides it changes this method and hasKey
    // along with it.
    return NSMutableDictionary::toRadoValue(objectForKey(key));
}

kx::ns::Object* NSDictionary::objectForKey(const QString& key) const
{
    const kx::ns::Dictionary* dictionary = nativeDictionary();
    return dictionary ? dictionary->borrowObjectForKey(key) : nullptr;
}

bool NSDictionary::hasKey(const QString& key) const
{
    return objectForKey(key) != nullptr;
}

std::int64_t NSDictionary::count() const
{
    const kx::ns::Dictionary* dictionary = nativeDictionary();
    return dictionary ? std::int64_t(dictionary->count()) : 0;
}

std::shared_ptr<NSMutableDictionary> NSDictionary::mutableCopy() const
{
    const kx::ns::Dictionary* dictionary = nativeDictionary();
    kx::ns::Ref<kx::ns::Object> copy = dictionary ? dictionary->mutableCopy() : nullptr;
    return std::make_shared<NSMutableDictionary>(copy.leak(), false);
}

namespace {

// The place of a file named by path, its folder held now.
kx::Expected<Tarnkit::SavePlace> placeOf(const kx::FileItem& file)
{
    Tarnkit::requireItem(file, "NSDictionary.writeToFile");
    // A folder that cannot be held is no exception here: the error travels on inside the result,
    // and atomicWrite reports it as the Location step.
    return Tarnkit::SavePlace::of(file);
}

bool saveAt(const NSDictionary& dictionary, const kx::Expected<Tarnkit::SavePlace>& place, std::int64_t format,
            QString& error, Tarnkit::OtherNames otherNames = Tarnkit::OtherNames::Break, QStringList* notKept = nullptr)
{
    // Only a place that was obtained can be tested for a none file. A failed one goes on, so that
    // the writer can report it like other failures.
    if (place)
        Tarnkit::requireItem(place->item(), "NSDictionary.writeToFile");
    // Emptied before the writer is chosen, because a Writer has no parameter for this list.
    // Otherwise a caller that reuses one list would still see the entries of an earlier save.
    if (notKept)
        notKept->clear();
    if (const NSDictionary::Writer writer = installedWriter())
        return writer(dictionary, place, format, error);
    return NSDictionary::atomicWrite(dictionary, place, format, error, {}, otherNames, notKept);
}

} // namespace

bool NSDictionary::writeToFile(const Tarnkit::SavePlace& place, std::int64_t format, QString& error) const
{
    return saveAt(*this, place, format, error);
}

bool NSDictionary::writeToFile(const kx::FileItem& file, std::int64_t format, QString& error) const
{
    return saveAt(*this, placeOf(file), format, error);
}

bool NSDictionary::writeToOpenedFile(const Tarnkit::SavePlace& place, std::int64_t format, QString& error,
                                     QStringList* notKept) const
{
    return saveAt(*this, place, format, error, Tarnkit::OtherNames::Keep, notKept);
}

bool NSDictionary::writeToOpenedFile(const kx::FileItem& file, std::int64_t format, QString& error,
                                     QStringList* notKept) const
{
    return saveAt(*this, placeOf(file), format, error, Tarnkit::OtherNames::Keep, notKept);
}

void NSDictionary::setWriter(Writer writer)
{
    std::lock_guard lock(gWriterMutex);
    writerSlot() = std::move(writer);
}

bool NSDictionary::atomicWrite(const NSDictionary& dictionary, const kx::Expected<Tarnkit::SavePlace>& place,
                               std::int64_t format, QString& error, const SaveFailureReporter& report,
                               Tarnkit::OtherNames otherNames, QStringList* notKept)
{
    // Repeated from saveAt because writers and other callers may enter here directly.
    if (place)
        Tarnkit::requireItem(place->item(), "NSDictionary.writeToFile");
    // Reads `error` by reference when it is called, so each failing step must set the text before
    // calling it. It returns false so that a step can report and leave in one statement.
    auto fail = [&](SaveStep step) {
        if (report)
            report(step, error);
        return false;
    };

    kx::ns::Ref<kx::ns::Error> serialiseError;
    // Serialising comes first, so contents that cannot be written as a property list fail before
    // any staging folder is made. It also decides the report: if both the contents and the place
    // are bad, the step told is Serialise.
    const kx::MemoryBlock data = NSDictionaryToString(dictionary.Handle(), std::uint64_t(format), serialiseError);
    // An empty block counts as a failure even without an error object; `error` is then empty, and
    // only the result and the step tell of it.
    if (data.isNull() || data.size() == 0) {
        error = serialiseError ? serialiseError->localizedDescription() : QString();
        return fail(SaveStep::Serialise);
    }

    if (!place) {
        error = place.error();
        return fail(SaveStep::Location);
    }
    const kx::FileItem file = place->item();
    const std::shared_ptr<kx::system::HeldFolder> staging = Tarnkit::atomicSaveLocation(*place, error);
    if (!staging)
        return fail(SaveStep::Location);

    // This path serves only for the message text and for the Finder; the write itself goes through
    // the held folder and the name.
    const QString temporary = staging->path() + u'/' + place->name;
    try {
        Tarnkit::atomicSaveWrite(*staging, place->name, data.toByteArray());
    } catch (const kx::IOException& failure) {
        // Told of the user's file: the staging place is ours, gone with the
        // failed write, and the file itself keeps its old content.
        QString message = failure.message();
        // With a staging path of /tmp/s and the name a.plist, every "/tmp/s/a.plist" in the
        // message becomes the path of the user's file. A message without that path stays as it is.
        message.replace(temporary, file.nativePath());
        error = Tarnkit::IOExceptionMessageMake(kx::IOException(message, failure.errorNumber()), file);
        Tarnkit::atomicSaveDiscard(*staging, place->name);
        return fail(SaveStep::IOFailure);
    }
    if (Tarnkit::atomicSaveReplace(*place, *staging, error, true, otherNames, notKept))
        return true;
    // The temporary file holds the complete new content: show the user where.
    fail(SaveStep::Swap);
    // Runs after the report, so a reporter has the failure before the Finder is asked. Unlike the
    // failed write above, this branch must not discard the staged file, since that is the one
    // being shown.
    Tarnkit::showInFinder(kx::FileItem(temporary));
    return false;
}

std::shared_ptr<NSDictionary> NSDictionary::createWithFile(const kx::FileItem& file, QString& error)
{
    Tarnkit::requireItem(file, "NSDictionary.createWithFile");
    kx::ns::Ref<kx::ns::Error> failure;
    const kx::ns::Ref<kx::ns::Dictionary> dictionary =
        NSDictionaryWithURL(kx::ns::Class::NSDictionary(), Tarnkit::NSURL(file).get(), failure);
    // On success `error` is left untouched, so callers have to test the returned pointer and not
    // the text.
    if (!dictionary) {
        error = failure ? failure->localizedDescription() : QStringLiteral("No error given, but no dictionary either!");
        return nullptr;
    }
    return std::make_shared<NSDictionary>(dictionary.get(), true);
}

std::shared_ptr<NSDictionary> NSDictionary::fromVariant(const kx::Variant& value)
{
    if (auto mutableDictionary = value.toObject<NSMutableDictionary>())
        return mutableDictionary;
    return value.toObject<NSDictionary>();
}

} // namespace Foundation
