#include "shared/kit/JSONFiles.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/IOExceptionMessage.h"

#include "platform/core/ByPath.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/TextInputStream.h"
#include "platform/core/TextOutputStream.h"
#include "platform/system/AtomicReplace.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace Tarnkit {

namespace {

// A folder of our own inside the system's temporary folder, for when the
// destination's volume gives none. A fixed name straight in that shared
// folder could meet another save's file or a link planted there; the folder
// is held as every staging folder is, so no clean-up takes it while in use.
kx::FileItem privateTemporaryFolder()
{
    const kx::Expected<QString> folder = kx::system::temporaryStagingFolder();
    return folder ? kx::FileItem(*folder) : kx::FileItem();
}

} // namespace

bool writeToFile(const kx::JSONItem& item, const kx::FileItem& file, QString& error, bool compact)
{
    if (item.isNull())
        throw kx::NilObjectException(QStringLiteral("Tarnkit.writeToFile: the JSON item is nil."));
    requireItem(file, "Tarnkit.writeToFile");
    const QString errorBefore = error;

    KX_BY_PATH("the file the caller names by path (a JSON file of any caller's)")
    kx::FileItem folder = atomicSaveLocation(file, true, error);
    KX_BY_PATH_END
    const bool hidden = file.extensionHidden();
    if (!folder) {
        folder = privateTemporaryFolder();
        if (!folder)
            return false;
    }
    const kx::FileItem temporary = folder.child(file.name());

    try {
        kx::JSONItem handle = item;   // shares the item: the flag stays set on it
        handle.setCompact(compact);
        const QString text = handle.toString();
        KX_BY_PATH("the new file in the save's own temporary folder, made by this save on the destination's volume")
        kx::TextOutputStream out = kx::TextOutputStream::create(temporary);
        KX_BY_PATH_END
        out.write(text);
        out.close();
        KX_BY_PATH("the file the caller names by path; the swap holds its folder")
        const bool swapped = atomicSaveReplace(file, temporary, error, true);
        KX_BY_PATH_END
        kx::FileItem target = file;
        KX_BY_PATH("the Finder flag of the file this save replaced, named by path as the save is")
        if (target.exists() && target.extensionHidden() != hidden)
            target.setExtensionHidden(hidden);
        KX_BY_PATH_END
        if (!swapped) {
            // Nothing here is shown to the user, so a kept copy would only be litter.
            Tarnkit::atomicSaveDiscard(temporary);
            return false;
        }
        error = errorBefore;
        return true;
    } catch (const kx::IOException& failure) {
        error = IOExceptionMessageMake(failure, temporary);
    } catch (const kx::JSONException& failure) {
        error = QString::number(failure.errorNumber()) + u' ' + failure.message();
    }
    Tarnkit::atomicSaveDiscard(temporary);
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
