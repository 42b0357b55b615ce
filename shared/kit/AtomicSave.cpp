#include "shared/kit/AtomicSave.h"

#include "platform/core/CLocale.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/WriteFully.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldMove.h"
#include "platform/system/OwnWrite.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace Tarnkit {

namespace {

QString systemText(int error)
{
    return kx::systemErrorText(error);
}

// The errno with which the held folder refuses new names in it (a
// read-only volume, no write permission); 0 when it takes them.
int heldFolderRefusesWriting(const kx::system::HeldFolder& folder)
{
    if (::faccessat(folder.descriptor(), ".", W_OK | X_OK, AT_EACCESS) == 0)
        return 0;
    return errno == EROFS || errno == EACCES || errno == EPERM ? errno : 0;
}

// A held folder's refusal to be opened, as the system gave it, without the
// folder's name: the caller's message names the file.
QString reasonAlone(const QString& error, const QString& path)
{
    const QString prefix = u'"' + path + QStringLiteral("\": ");
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

kx::Expected<kx::system::HeldFolder> holdFolderOf(const kx::FileItem& item)
{
    const QString folder = item.parent().nativePath();
    kx::Expected<kx::system::HeldFolder> held = kx::system::HeldFolder::open(folder);
    if (!held)
        return kx::unexpected(reasonAlone(held.error(), folder));
    return held;
}

} // namespace

kx::Expected<SavePlace> SavePlace::of(const kx::FileItem& file)
{
    requireItem(file, "Tarnkit.SavePlace");
    kx::Expected<kx::system::HeldFolder> folder = holdFolderOf(file);
    if (!folder)
        return kx::unexpected(folder.error());
    return SavePlace{std::make_shared<const kx::system::HeldFolder>(std::move(*folder)), file.name()};
}

SavePlace SavePlace::in(std::shared_ptr<const kx::system::HeldFolder> folder, const QString& name)
{
    return SavePlace{std::move(folder), name};
}

kx::FileItem SavePlace::item() const
{
    if (!folder || name.isEmpty())
        return {};
    return kx::FileItem(folder->path() + u'/' + name);
}

std::shared_ptr<kx::system::HeldFolder> atomicSaveLocation(const SavePlace& place, QString& error)
{
    const kx::FileItem destination = place.item();
    if (!destination) {
        error = QStringLiteral("Destination: ") + QStringLiteral("The requested folder could not be found.");
        return {};
    }
    const QString path = destination.nativePath();
    QString failed;
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("create"), path)) {
        failed = systemText(fault);
    } else if (const int refused = heldFolderRefusesWriting(*place.folder)) {
        // Staging elsewhere would only end in a swap the folder refuses: the
        // folder's own refusal is the reason to give.
        error = QStringLiteral("Destination: ") + systemText(refused);
        return {};
    } else if (kx::Expected<kx::system::HeldFolder> staging = kx::system::heldReplacementFolder(*place.folder, place.name)) {
        return std::make_shared<kx::system::HeldFolder>(std::move(*staging));
    } else {
        failed = staging.error();
    }
    error = QStringLiteral("Temp: ") + failed;
    if (useDetailedLogging)
        log(QStringLiteral("Tarnkit.atomicSaveLocation ") + failed + QStringLiteral(" (") + path + QStringLiteral(")"));
    return {};
}

namespace {

// The swap of atomicSaveReplace, `newName` in `staging` put at `place`.
bool replaceHeld(const SavePlace& place, const kx::system::HeldFolder& staging, const QString& newName, QString& error,
                 bool removeFolder, OtherNames otherNames, QStringList* notKept)
{
    if (notKept)
        notKept->clear();
    const kx::system::HeldFolder& into = *place.folder;
    const QString& name = place.name;
    const QString path = place.item().nativePath();

    kx::Expected<void> swapped = kx::unexpected(QString());
    // A file the person opened keeps what a new file could not take from it
    // (its other names, its owner, its group, its set-id bits, an attribute):
    // it is written in place instead.
    bool inPlace = false;
    QStringList unkept;
    if (otherNames == OtherNames::Keep && kx::system::namesOfFileIn(staging, newName) == 1) {
        const unsigned long names = kx::system::namesOfFileIn(into, name);
        if (names == 1)
            unkept = kx::system::giveWhatWasThereBeneath(into, staging, name, newName);
        inPlace = names > 1 || !unkept.isEmpty();
    }
    const auto replace = [&] {
        // The swap gives the new file what the old one had besides content.
        swapped = kx::system::replaceBeneath(staging, name, into, newName);
    };
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), path)) {
        swapped = kx::unexpected(systemText(fault));
    } else if (inPlace) {
        if (!unkept.isEmpty() && kx::system::namesOfFileIn(into, name) == 1 && !kx::system::mayWriteFileIn(into, name)) {
            // Not this user's to write, only to replace (the window asked
            // first): the new file has what it could be given, and the
            // caller tells the person what it has not.
            replace();
            if (swapped) {
                log(QStringLiteral("Saved \"%1\" as a new file without %2: the file could not be written in place")
                        .arg(path, unkept.join(QStringLiteral(", "))));
                if (notKept)
                    *notKept = unkept;
            }
        } else if (const kx::Expected<void> written = kx::system::writeIntoBeneath(staging, name, into, notKept, newName);
                   !written) {
            swapped = kx::unexpected(written.error());
        } else {
            swapped = {};
            kx::system::discardBeneath(staging, newName, false);   // its content is in the file now
        }
    } else {
        replace();
    }
    if (!swapped) {
        // The new item and its folder stay: they hold the only complete copy.
        error = swapped.error();
        return false;
    }
    if (removeFolder)
        kx::system::discardBeneath(staging, QString(), true);   // only an empty folder goes
    return true;
}

} // namespace

bool atomicSaveReplace(const SavePlace& place, const kx::system::HeldFolder& staging, QString& error, bool removeFolder,
                       OtherNames otherNames, QStringList* notKept)
{
    requireItem(place.item(), "Tarnkit.atomicSaveReplace");
    return replaceHeld(place, staging, place.name, error, removeFolder, otherNames, notKept);
}

bool atomicSaveBytes(const SavePlace& place, const QByteArray& bytes, QString& error, OtherNames otherNames,
                     QStringList* notKept)
{
    requireItem(place.item(), "Tarnkit.atomicSaveBytes");
    QString reason;
    const std::shared_ptr<kx::system::HeldFolder> staging = atomicSaveLocation(place, reason);
    if (!staging) {
        error = reason.section(QStringLiteral(": "), 1);
        if (error.isEmpty())
            error = reason;
        return false;
    }
    const QString temporary = staging->path() + u'/' + place.name;
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), temporary)) {
        error = systemText(fault);
        atomicSaveDiscard(*staging, place.name);
        return false;
    }
    const auto written = kx::system::writeOwnFile(staging->descriptor(), place.name, bytes, 0666);
    if (!written || written->name != place.name) {
        const QString prefix = place.name + QStringLiteral(": ");
        error = !written ? (written.error().startsWith(prefix) ? written.error().mid(prefix.size()) : written.error())
                         : QStringLiteral("the staging folder held another item of its name");
        atomicSaveDiscard(*staging, written ? written->name : place.name);
        return false;
    }
    if (!atomicSaveReplace(place, *staging, reason, true, otherNames, notKept)) {
        // The caller still holds the bytes: a kept copy would only be litter.
        error = reason;
        atomicSaveDiscard(*staging, place.name);
        return false;
    }
    return true;
}

void atomicSaveWrite(const kx::system::HeldFolder& staging, const QString& name, const QByteArray& bytes)
{
    const QString path = staging.path() + u'/' + name;
    const auto raise = [&](int error) { throw kx::IOException(systemText(error) + QStringLiteral(": ") + path, error); };
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), path))
        raise(fault);
    kx::Expected<kx::FileDescriptor> made = kx::system::createNewFileIn(staging.descriptor(), name, 0666);
    if (!made)
        raise(errno ? errno : EIO);
    if (const int failed = kx::writeFully(made->get(), bytes))
        raise(failed);
    if (::fsync(made->get()) != 0)
        raise(errno);
}

bool mayChangeInPlace(const kx::FileItem& file)
{
    if (file.isNull())
        return false;
    const QByteArray path = QFile::encodeName(file.nativePath());
    struct stat item {};
    if (::stat(path.constData(), &item) != 0)
        return errno == ENOENT;
    if (file.locked())
        return false;
    struct statvfs volume {};
    if (::statvfs(path.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return false;
    const uid_t user = ::geteuid();
    if (item.st_uid == user)
        return item.st_mode & S_IWUSR;
    bool member = item.st_gid == ::getegid();
    if (!member) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(size_t(std::max(count, 0)));
        if (count > 0 && ::getgroups(count, groups.data()) == count)
            member = std::find(groups.begin(), groups.end(), item.st_gid) != groups.end();
    }
    if (member)
        return item.st_mode & S_IWGRP;
    return item.st_mode & S_IWOTH;
}

QString saveLocationReason(const QString& error)
{
    static const QString destination = QStringLiteral("Destination: ");
    static const QString temporary = QStringLiteral("Temp: ");
    if (error.startsWith(destination)) {
        const QString reason = error.mid(destination.size());
        return reason.endsWith(QLatin1Char('.')) ? reason
                                                 : QStringLiteral("its folder takes no new file (%1)").arg(reason);
    }
    if (error.startsWith(temporary))
        return QStringLiteral("no place could be made for the new file on its volume (%1)").arg(error.mid(temporary.size()));
    return error;
}

void atomicSaveDiscard(const kx::system::HeldFolder& staging, const QString& name)
{
    kx::system::discardBeneath(staging, name, true);
}

} // namespace Tarnkit
