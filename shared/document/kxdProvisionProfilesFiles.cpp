// The profile copies in the document package: finding a channel's copy,
// copying a new one in and sending unused ones to the Trash. Several channels
// may name one copy, so a copy is never overwritten or trashed while another
// channel still names it, and a replaced copy goes only once its successor is
// in place.
#include "shared/document/kxdProvisionProfiles.h"

#include "shared/document/kestrixDocument.h"

#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/WriteFully.h"
#include "platform/system/OwnWrite.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr kx::LocalizedText noProfileSpecified("kxdProvisionProfiles.kErrorNoProfileSpecified",
                                               "No profile has been specified for the selected channel");
constexpr kx::LocalizedText profilesFolderNotFound(
    "kxdProvisionProfiles.kErrorProfilesFolderNotFound",
    "We have a profile name specified, but the profiles containing folder is not found.");
constexpr kx::LocalizedText profileDataIsMissing("kxdProvisionProfiles.kErrorProfileDataIsMissing",
                                                 "Profile data is missing \"<path/>\".");

kxdProvisionProfiles::IOFailureHandler& ioFailureHandler()
{
    static kxdProvisionProfiles::IOFailureHandler handler;
    return handler;
}

// A stored name comes from the settings file: only a plain file name may
// reach the file system, never one that leads out of the "profiles" folder.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// The bytes into a new file `name` beneath the held profiles folder (never
// over an existing one, never through a link at the name or at the folder's
// own name); failures raise IOException with the system's error number, and
// the part written goes. `destination` names it for the test hook only.
void copyFile(const kx::FileItem& source, const kx::system::HeldFolder& folder, const QString& name,
              const kx::FileItem& destination)
{
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("read"), source.nativePath()))
        throw kx::IOException(QString(), fault);
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), destination.nativePath()))
        throw kx::IOException(QString(), fault);
    // A named pipe or a device chosen as the profile would hold the copy forever.
    QFile input;
    if (QString reason; !kx::openRegularFile(source.nativePath(), input, reason))
        throw kx::IOException(reason, errno ? errno : EIO);
    errno = 0;
    const auto output = kx::system::createNewFileIn(folder.descriptor(), name, 0666);
    if (!output)
        throw kx::IOException(QString(), errno ? errno : EIO);
    struct stat made {};
    const bool known = ::fstat(output->get(), &made) == 0;
    const kx::system::OwnItem own{made.st_dev, made.st_ino};
    // Only the file this call made goes, beneath the same held folder.
    auto discard = [&] { (void)kx::system::removeOwnName(folder.descriptor(), name, known ? &own : nullptr); };
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 16);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            discard();
            throw kx::IOException(input.errorString(), EIO);
        }
        if (const int error = kx::writeFully(output->get(), chunk)) {
            discard();
            throw kx::IOException(QString(), error);
        }
    }
}

// "<name> 2.<ext>", "<name> 3.<ext>", … : the first that is neither on disk
// nor named by a channel.
QString freeName(const kx::FileItem& folder, const QString& name, const QStringList& names)
{
    const QString base = Tarnkit::nameWithoutExtension(name);
    const QString extension = Tarnkit::nameExtension(name);
    for (int number = 2;; ++number) {
        QString candidate = base + QLatin1Char(' ') + QString::number(number);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        bool named = false;
        for (const QString& used : names)
            named = named || Tarnkit::sameText(used, candidate);
        if (!named && !folder.child(candidate).exists())
            return candidate;
    }
}

void fillPlaceholders(QString& error, const kx::FileItem& file)
{
    const qsizetype nameAt = error.indexOf(QLatin1String("<name/>"));
    if (nameAt >= 0)
        error.replace(nameAt, 7, file.displayName());
    const qsizetype pathAt = error.indexOf(QLatin1String("<path/>"));
    if (pathAt >= 0)
        error.replace(pathAt, 7, Tarnkit::prettyPath(file.parent().nativePath()));
}

} // namespace

QString kxdProvisionProfiles::kErrorNoProfileSpecified() { return noProfileSpecified.text(); }
QString kxdProvisionProfiles::kErrorProfilesFolderNotFound() { return profilesFolderNotFound.text(); }
QString kxdProvisionProfiles::kErrorProfileDataIsMissing() { return profileDataIsMissing.text(); }

void kxdProvisionProfiles::setIOFailureHandler(IOFailureHandler handler)
{
    ioFailureHandler() = std::move(handler);
}

void kxdProvisionProfiles::reportIOFailure(const kx::IOException& failure, const kx::FileItem& file,
                                           const QString& action, const QString& location)
{
    if (ioFailureHandler())
        ioFailureHandler()(failure, file, action, location);
    else
        Tarnkit::log(location + QStringLiteral(" ") + action + QStringLiteral(" failed: ") +
                     Tarnkit::IOExceptionMessageMake(failure, file));
}

QString* kxdProvisionProfiles::nameSlotForChannel(qint64 channel)
{
    if (channel & 1)
        return &profileNameDeveloperID;
    if (channel & 2)
        return &profileNameAppStoreSubmission;
    if (channel & 8)
        return &profileNameInternalRelease;
    return nullptr;
}

QString kxdProvisionProfiles::identifierForChannel(qint64 channel) const
{
    QString* slot = const_cast<kxdProvisionProfiles*>(this)->nameSlotForChannel(channel);
    return slot ? *slot : QString();
}

kx::FileItem kxdProvisionProfiles::profilesFolder(bool create)
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        return {};
    const kx::FileItem package = owner->file();
    if (package.isNull() || !package.exists())
        return {};
    const kx::FileItem entry = package.child(QStringLiteral("profiles"));
    const kx::FileItem folder = kx::FileItem::resolvingAlias(entry.nativePath());
    if (!folder.isNull() && folder.exists()) {
        // A file of that name holds no copies; the copy into it reports the failure.
        return folder;
    }
    if (!create)
        return {};
    kx::FileItem made = entry;
    const auto held = DataFolderPlaces::hold(package, false);
    if (!held) {
        reportIOFailure(kx::IOException(held.error(), EIO), entry, QStringLiteral("Create"),
                        QStringLiteral("kxdProvisionProfiles.profilesFolder"));
        return {};
    }
    if (!made.createFolderIn(held->descriptor())) {
        reportIOFailure(kx::IOException(QString(), made.lastErrno() ? made.lastErrno() : EIO), entry,
                        QStringLiteral("Create"), QStringLiteral("kxdProvisionProfiles.profilesFolder"));
        return {};
    }
    return made;
}

kx::FileItem kxdProvisionProfiles::profileForChannel(qint64 channel, QString& error)
{
    const QString name = identifierForChannel(channel);
    if (name.isEmpty()) {
        error = kErrorNoProfileSpecified();
        return {};
    }
    const kx::FileItem folder = profilesFolder(false);
    if (folder.isNull()) {
        error = kErrorProfilesFolderNotFound();
        return {};
    }
    const QString path = folder.nativePath() + QLatin1Char('/') + name;
    if (isPlainFileName(name)) {
        const kx::FileItem stored = kx::FileItem::resolvingAlias(folder.child(name).nativePath());
        if (!stored.isNull() && stored.exists())
            return stored;
    }
    QString shownPath = path;
    shownPath.replace(QChar(0), QLatin1Char('?'));
    error = kErrorProfileDataIsMissing().replace(QLatin1String("<path/>"), Tarnkit::prettyPath(shownPath));
    return {};
}

bool kxdProvisionProfiles::setProfileForChannel(const kx::FileItem& file, qint64 channel, QString& error)
{
    if (file.isNull()) {
        error = QStringLiteral("Specified profile is NIL");
        return false;
    }
    if (!file.exists()) {
        error = QStringLiteral("Specified profile \"<name/>\" is not found \"<path/>\".");
        fillPlaceholders(error, file);
        return false;
    }
    if (!file.isReadable()) {
        error = QStringLiteral("Specified profile \"<name/>\" is not readable, probably a permissions thing.");
        fillPlaceholders(error, file);
        return false;
    }

    QString* slot = nameSlotForChannel(channel);
    const QString previous = slot ? *slot : QString();
    // The names the other channels keep using whatever happens here.
    QStringList otherNames;
    for (QString* name : {&profileNameDeveloperID, &profileNameAppStoreSubmission, &profileNameInternalRelease})
        if (name != slot && !name->isEmpty())
            otherNames.append(*name);
    auto namedByOthers = [&otherNames](const QString& name) {
        for (const QString& used : otherNames)
            if (Tarnkit::sameText(used, name))
                return true;
        return false;
    };

    try {
        const kx::FileItem folder = profilesFolder(true);
        if (folder.isNull()) {
            // The copy goes into the document package, which a document never
            // saved does not have yet. A failed creation has shown its own box.
            const std::shared_ptr<kestrixDocument> owner = document();
            const kx::FileItem package = owner ? owner->file() : kx::FileItem();
            if (package.isNull() || !package.exists())
                error = QStringLiteral("The document is not saved: save it first, then add the profile again.");
            return false;
        }
        // The copy, its removal and its renaming happen beneath the folder
        // as held here: a link put at its name meanwhile is not written through.
        const auto held = DataFolderPlaces::hold(folder, false);
        if (!held)
            throw kx::IOException(held.error(), EIO);
        const QString wanted = file.name();
        QString target = wanted;
        const kx::FileItem existing = folder.child(wanted);
        if (existing.exists()) {
            const bool ownCopy = Tarnkit::sameText(wanted, previous);
            if (!ownCopy && !namedByOthers(wanted)) {
                // A copy no channel names: make room for the new one.
                QString ignored;
                Tarnkit::moveToTrash(existing, ignored);
            }
            if (existing.exists())
                target = freeName(folder, wanted, otherNames + QStringList{previous});
        }
        const kx::FileItem copy = folder.child(target);
        copyFile(file, *held, target, copy);

        // The new copy is in place: the previous one may go now, unless
        // another channel still names it.
        const kx::FileItem old = isPlainFileName(previous) ? folder.child(previous) : kx::FileItem();
        if (!old.isNull() && old.exists() && !namedByOthers(previous)) {
            QString trashError;
            if (Tarnkit::moveToTrash(old, trashError).isNull()) {
                (void)kx::system::removeOwnName(held->descriptor(), target);
                error = QStringLiteral("Unable to delete the existing profile data, ") + trashError;
                return false;
            }
        }
        // The new copy took a free name only to keep the old one until now.
        if (target != wanted && !folder.child(wanted).exists() && !namedByOthers(wanted) &&
            kx::system::renameOwnName(held->descriptor(), target, wanted, false) == 0)
            target = wanted;

        if (slot)
            *slot = target;
        if (const std::shared_ptr<kestrixDocument> owner = document())
            owner->markAsDirty(0);
        return true;
    } catch (const kx::IOException& failure) {
        reportIOFailure(failure, file, QStringLiteral("Copy"), QStringLiteral("kxdProvisionProfiles.setProfileForChannel"));
        fillPlaceholders(error, file);
        return false;
    }
}

bool kxdProvisionProfiles::removeProfileForChannel(qint64 channel, QString& error)
{
    QString* slot = nameSlotForChannel(channel);
    const QString name = slot ? *slot : QString();
    QString scratch;
    if (!profileForChannel(channel, scratch).isNull()) {
        bool namedByOthers = false;
        for (QString* other : {&profileNameDeveloperID, &profileNameAppStoreSubmission, &profileNameInternalRelease})
            namedByOthers = namedByOthers || (other != slot && Tarnkit::sameText(*other, name));
        if (!namedByOthers) {
            // The package's own entry goes, not what a link in it points at.
            const kx::FileItem entry = profilesFolder(false).child(name);
            QString trashError;
            if (Tarnkit::moveToTrash(entry, trashError).isNull()) {
                error = QStringLiteral("Unable to delete the existing profile data, ") + trashError;
                return false;
            }
        }
    }
    if (slot)
        slot->clear();
    if (const std::shared_ptr<kestrixDocument> owner = document())
        owner->markAsDirty(0);
    return true;
}
