// Opening a document package: step-by-step checks with one sentence per
// failure, every known setting read as stored through the table of settings
// (sections wrap the very dictionaries of the file, so unknown keys inside
// them survive the next save), and the gate that locks documents written by a
// newer program.

#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/StoredSettings.h"
#include "shared/document/kestrixDocument.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyListDuplicateKeys.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace DocumentSettingsKeys;
using namespace storedSettings;

namespace {

// The system's reason when `item` is a symbolic link that stat cannot follow
// for another cause than a missing target (a loop); empty otherwise.
QString unfollowableLink(const kx::FileItem& item)
{
    if (!QFileInfo(item.nativePath()).isSymLink())
        return {};
    struct stat info {};
    if (::stat(QFile::encodeName(item.nativePath()).constData(), &info) == 0 || errno == ENOENT)
        return {};
    if (errno == ELOOP)
        return QStringLiteral("it leads back to itself");
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The reader's reason as one sentence: its own full stop, not two.
QString sentence(QString reason)
{
    reason = reason.trimmed();
    while (reason.endsWith(QStringLiteral("..")))
        reason.chop(1);
    return reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.');
}

QStringList keysStoredTwice(const kx::FileItem& settingsFile)
{
    QFile file;
    QString reason;
    if (!kx::openRegularFile(settingsFile.nativePath(), file, reason))
        return {};
    return kx::ns::duplicateKeys(file.readAll());
}

QString quotedKeys(const QStringList& keys)
{
    QStringList quoted;
    for (const QString& key : keys)
        quoted.append(QLatin1Char('"') + key + QLatin1Char('"'));
    const QString prefix = keys.size() == 1 ? QStringLiteral("the key ") : QStringLiteral("the keys ");
    if (quoted.size() < 2)
        return prefix + quoted.join(QString());
    const QString last = quoted.takeLast();
    return prefix + quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

std::shared_ptr<kestrixDocument> kestrixDocument::createWithFile(const kx::FileItem& given, QString& error, Build build)
{
    const std::shared_ptr<kestrixDocument> document = create();
    document->updating = true;
    if (build == Build::Helper) {
        document->setPacking(nullptr);
        document->setSubmission(nullptr);
        document->setCleaning(std::make_shared<kxdCleaning>(kx::ns::Dictionary::makeMutable().get()));
    }

    if (given.isNull()) {
        error = QStringLiteral("The file is invalid (no path)");
        return nullptr;
    }
    // Judged by the package's mode bits and owner as well, as root too (who
    // may write anything): another user's package or a read-only one is kept.
    document->locked = given.locked() || !given.isWriteable() || !Tarnkit::mayChangeInPlace(given);
    document->setFile(given);

    if (const QString broken = unfollowableLink(given); !broken.isEmpty()) {
        error = QStringLiteral("The file is a link that cannot be followed: ") + broken + QLatin1Char('.');
        return nullptr;
    }
    if (!given.exists()) {
        error = QStringLiteral("The file can no longer be found at \"%1\".").arg(Tarnkit::shortpath(given.nativePath()));
        return nullptr;
    }

    kx::FileItem package = given;
    if (given.isAlias()) {
        const kx::FileItem target = Tarnkit::resolvedAlias(given);
        if (target.isNull() || !target.exists() || !target.isFolder()) {
            QString pointsTo = Tarnkit::resolvedAliasPath(given);
            if (pointsTo.isEmpty())
                pointsTo = QFileInfo(given.nativePath()).symLinkTarget();
            error = QStringLiteral("The original file cannot be found, it should be at \"%1\".").arg(pointsTo);
            return nullptr;
        }
        package = target;
        // The GUI's document is the target from here on, so that saving
        // writes where it was read from and the lock is the target's.
        if (build == Build::Application) {
            document->locked = target.locked() || !target.isWriteable() || !Tarnkit::mayChangeInPlace(target);
            document->setFile(target);
        }
    }

    if (!package.isFolder()) {
        error = QStringLiteral("Don't recognize this file type, sorry. Maybe it's from a newer version, or simply has "
                               "the wrong file extension?");
        return nullptr;
    }

    const kx::FileItem child = package.child(kSettingsFile);
    // A link that cannot be followed (one that leads back to itself) is
    // told as what it is, not as a missing file or a permissions problem.
    if (const QString broken = unfollowableLink(child); !broken.isEmpty()) {
        error = QStringLiteral("Unable to read mainData as its link cannot be followed: ") + broken + QLatin1Char('.');
        document->locked = true;
        document->updating = false;
        return document;
    }
    // The package's own settings are never read through a link planted in
    // it: what it leads to is nobody's document.
    if (QFileInfo(child.nativePath()).isSymLink()) {
        error = QStringLiteral("The settings file \"%1\" is a link: a document's own files are never read through one.")
                    .arg(Tarnkit::shortpath(child.nativePath()));
        return nullptr;
    }
    const kx::FileItem settingsFile =
        build == Build::Application ? kx::FileItem::resolvingAlias(child.nativePath()) : child;
    QString readReason;
    const std::shared_ptr<Foundation::NSMutableDictionary> settings =
        settingsFile.isNull() ? nullptr : Foundation::NSMutableDictionary::createWithFile(settingsFile, readReason);
    if (!settings) {
        if (settingsFile.isNull())
            error = QStringLiteral("Unable to read mainData as it is NIL, check file permissions.");
        else if (!settingsFile.exists())
            error = QStringLiteral("Unable to read mainData as it doesn't exist, possible file corruption.");
        else if (!settingsFile.isReadable())
            error = QStringLiteral("Unable to read mainData as it's permissions prevent reading, Please use "
                                   "\"Accessmend\" from the Tarnwell website on this file.");
        else if (!readReason.isEmpty())
            error = QStringLiteral("Unable to read the main data in this file: ") + sentence(readReason);
        else
            error = QStringLiteral("Unable to read the main data in this file, the cause is unknown at this time.");
    } else {
        // A value of another kind than its setting's would be read as 0 or
        // empty and change what a wrap does: such a file is refused whole,
        // by both programs, naming the file and the value.
        QString wrong = storedSettings::wrongKind(*settings->nativeDictionary());
        if (wrong.isEmpty()) {
            try {
                document->readSettings(*settings, package, error, build);
            } catch (const kx::TypeMismatchException& exception) {
                wrong = exception.message();
            }
        } else {
            wrong = QStringLiteral("The settings file \"") + Tarnkit::shortpath(settingsFile.nativePath())
                    + QStringLiteral("\" ") + wrong;
        }
        if (!wrong.isEmpty()) {
            error = wrong;
            return nullptr;
        }
        document->noteSettingsFileTime();
        // The reader keeps the last value of a key stored twice; the next
        // save would drop the others unseen, so the document says so and
        // opens locked.
        if (const QStringList twice = keysStoredTwice(settingsFile); !twice.isEmpty() && error.isEmpty())
            error = QStringLiteral("The settings file \"%1\" holds %2 more than once in one dictionary: only the last "
                                   "value is read, and saving would lose the others.")
                        .arg(Tarnkit::shortpath(settingsFile.nativePath()), quotedKeys(twice));
        // A read-only settings file is a locked document: it is saved
        // elsewhere, never written over.
        if (isReadOnlyOnDisk(settingsFile))
            document->locked = true;
    }

    if (!error.isEmpty())
        document->locked = true;
    document->updating = false;
    return document;
}

void kestrixDocument::readSettings(Foundation::NSMutableDictionary& settings, const kx::FileItem& package,
                                   QString& error, Build build)
{
    for (const DocumentSetting& setting : documentSettings()) {
        if (setting.read && (build == Build::Application || setting.readByHelper))
            setting.read(*this, settings);
    }
    unknownSettings.clear();
    if (const kx::ns::Dictionary* stored = settings.nativeDictionary()) {
        for (const QString& key : stored->keys()) {
            if (!kAllKeys.contains(key))
                unknownSettings.append({key, kx::ns::Ref<kx::ns::Object>(stored->borrowObjectForKey(key))});
        }
    }
    if (build == Build::Helper)
        return;
    // A document without an identifier keeps the one made for it; it is
    // written with the next save of a change. Opening alone changes nothing
    // the user made, so the document does not ask to be saved for it.

    kx::ns::Object* appInfo = storedOfKind(settings, kAppInfo, kx::ns::Class::NSDictionary());
    if (!appInfo)
        return;
    const Foundation::NSDictionary info(appInfo, true);
    // Read as a real, so that a generation beyond the signed range (2^64 - 1)
    // is not taken for -1; the table lets only whole numbers through. Any
    // generation this program did not write locks, a negative one too.
    const double format = info.value(kAppInfoFormatIdentifier).toDouble();
    const QString storedVersion = info.value(kAppInfoVersion).toString();
    if (!(format >= 0 && format <= double(kFormatIdentifier))) {
        error = package.displayName() + QStringLiteral(" was made with a version ") + storedVersion
            + QStringLiteral(" of Kestrix, saving the file with this version will lose data.");
        return;
    }
    const float storedBuild = float(info.value(kAppInfoBuild).toDouble());
    if (storedBuild > Tarnkit::infoBuildVersion())
        error = package.displayName() + QStringLiteral(" was made with a version ") + storedVersion
            + QStringLiteral(" of Kestrix, saving the file with this version may cause data loss.");
}
