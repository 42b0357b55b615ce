#include "shared/kit/JSONFiles.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/IOExceptionMessage.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/TextInputStream.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldFolder.h"

namespace Tarnkit {

namespace {

// A folder of our own inside the system's temporary folder, for when the
// destination's volume gives none. A fixed name straight in that shared
// folder could meet another save's file or a link planted there; the folder
// is held as every staging folder is, so no clean-up takes it while in use.
std::shared_ptr<kx::system::HeldFolder> privateTemporaryFolder()
{
    const kx::Expected<QString> folder = kx::system::temporaryStagingFolder();
    if (!folder)
        return {};
    kx::Expected<kx::system::HeldFolder> held = kx::system::HeldFolder::open(*folder);
    return held ? std::make_shared<kx::system::HeldFolder>(std::move(*held)) : nullptr;
}

} // namespace

bool writeToFile(const kx::JSONItem& item, const SavePlace& place, QString& error, bool compact)
{
    if (item.isNull())
        throw kx::NilObjectException(QStringLiteral("Tarnkit.writeToFile: the JSON item is nil."));
    kx::FileItem file = place.item();
    requireItem(file, "Tarnkit.writeToFile");
    const QString errorBefore = error;

    std::shared_ptr<kx::system::HeldFolder> staging = atomicSaveLocation(place, error);
    const bool hidden = file.extensionHidden();
    if (!staging) {
        staging = privateTemporaryFolder();
        if (!staging)
            return false;
    }
    const kx::FileItem temporary(staging->path() + u'/' + place.name);

    try {
        kx::JSONItem handle = item;   // shares the item: the flag stays set on it
        handle.setCompact(compact);
        atomicSaveWrite(*staging, place.name, handle.toString().toUtf8());
        const bool swapped = atomicSaveReplace(place, *staging, error, true);
        if (file.exists() && file.extensionHidden() != hidden)
            file.setExtensionHiddenIn(place.folder->descriptor(), hidden);
        if (!swapped) {
            // Nothing here is shown to the user, so a kept copy would only be litter.
            atomicSaveDiscard(*staging, place.name);
            return false;
        }
        error = errorBefore;
        return true;
    } catch (const kx::IOException& failure) {
        error = IOExceptionMessageMake(failure, temporary);
    } catch (const kx::JSONException& failure) {
        error = QString::number(failure.errorNumber()) + u' ' + failure.message();
    }
    atomicSaveDiscard(*staging, place.name);
    return false;
}

kx::JSONItem OpenAsJSONItem(const kx::FileItem& file, QString& error)
{
    if (file.isNull()) {
        error = QStringLiteral("No file");
        return nullptr;
    }
    if (!file.exists()) {
        error = u'"' + file.name() + QStringLiteral("\" doesn't exist.");
        return nullptr;
    }
    if (file.isFolder()) {
        error = u'"' + file.name() + QStringLiteral("\" is actually a folder.");
        return nullptr;
    }
    try {
        kx::TextInputStream in = kx::TextInputStream::open(file);
        const QString text = in.readAll();
        in.close();
        return kx::JSONItem::parse(text);
    } catch (const kx::IOException& failure) {
        error = IOExceptionMessageMake(failure, file);
    } catch (const kx::JSONException& failure) {
        error = failure.message();
    }
    return nullptr;
}

} // namespace Tarnkit
