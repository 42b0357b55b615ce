#include "helper/HelperKit.h"

#include "helper/App.h"
#include "helper/HelperFileTypes.h"
#include "helper/HelperKeychain.h"
#include "helper/HelperOutput.h"
#include "helper/HelperTextReplacement.h"
#include "helper/checks/ScanChecks.h"
#include "helper/MessageLog.h"

#include "shared/bridge/NSDictionary.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/Pair.h"
#include "platform/system/PlatformHooks.h"
#include "platform/system/StandardFolders.h"

#include <QDir>

#include <pwd.h>

namespace Tarnkit {

QString expandTildeInPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    QString home;
    if (user.isEmpty()) {
        home = kx::system::folders::home();
    } else {
        const struct passwd* entry = getpwnam(user.toLocal8Bit().constData());
        if (!entry)
            return path; // no such user: as the system's expansion does
        home = QString::fromLocal8Bit(entry->pw_dir);
    }
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return rest.isEmpty() ? home : (home == QStringLiteral("/") ? rest : home + rest);
}

namespace {

bool trash(const kx::FileItem& item, QString& error)
{
    QString reason;
    if (!moveToTrash(item, reason).isNull())
        return true;
    error = reason.isEmpty() ? QStringLiteral("No error message given by the macOS, might be a security thingy.")
                             : reason;
    return false;
}

} // namespace

bool deleteFolderitem(const kx::FileItem& item, QString& error, quint64 options)
{
    if (options & kDeleteToTrash)
        return trash(item, error);
    if (item.locked()) {
        if (!(options & kDeleteEvenWhenLocked)) {
            error = QStringLiteral("Locked");
            return false;
        }
        kx::FileItem unlocking = item;
        unlocking.setLocked(false);
    }
    int lastError = kx::FileItem::NoError;
    if (const std::optional<RemovalFailure> failure = removeItemAtPath(item.nativePath())) {
        error = failure->description;
        lastError = kx::FileItem::errorCodeForErrno(failure->errorNumber);
    }
    if (!item.exists())
        return true;
    if (options & kDeleteTrashWhenRemoveFails)
        return trash(item, error);
    if (lastError == kx::FileItem::AccessDenied)
        error = QStringLiteral("access denied");
    else if (lastError == kx::FileItem::FileInUse)
        error = QStringLiteral("in use");
    return false;
}

} // namespace Tarnkit

namespace kxhelper {

void installDictionaryWriter()
{
    Foundation::NSDictionary::setWriter([](const Foundation::NSDictionary& dictionary, const kx::FileItem& file,
                                           std::int64_t format, QString& error) {
        return Foundation::NSDictionary::atomicWrite(
            dictionary, file, format, error, [](Foundation::NSDictionary::SaveStep step, const QString& text) {
                QString prefix;
                switch (step) {
                case Foundation::NSDictionary::SaveStep::Serialise: prefix = QStringLiteral("error"); break;
                case Foundation::NSDictionary::SaveStep::Location: prefix = QStringLiteral("asl fail"); break;
                case Foundation::NSDictionary::SaveStep::Swap: prefix = QStringLiteral("asr fail"); break;
                case Foundation::NSDictionary::SaveStep::IOFailure: prefix = QStringLiteral("IOException"); break;
                }
                writeLine(escapeLineValue(QStringLiteral("NSDictionary.writeToFile ") + prefix + QStringLiteral(": \"")
                                          + text + QStringLiteral("\".")));
            });
    });
}

void installHelperVariants()
{
    Tarnkit::setConsoleProgram(true);
    // The pair has no effect in the console program; it is passed as the GUI does.
    Tarnkit::initWithArguments(
        QList<kx::Pair>{kx::Pair{kx::Variant(QStringLiteral("NSApplicationCrashOnExceptions")), kx::Variant(true)}});
    kx::system::installPlatformHooks();
    FileTypes1::start();

    setPrintMessageHandler([](const QString& key, const QString& text) { App::instance().printMessage(key, text); });
    // Error records go into the session log, and to standard output as well
    // in a debug run; message records go straight to standard output.
    kxMessageObject::setLineWriter([](const QString& line) {
        App& app = App::instance();
        if (line.startsWith(kxErrorObject::kLineTag + QLatin1Char('\t'))) {
            app.appendToLog(line);
            if (Tarnkit::sameText(app.action, QStringLiteral("debug")))
                writeLine(line);
        } else {
            writeLine(line);
        }
    });
    installDictionaryWriter();
    installKeychainVariants();
    installTextReplacementHook([](const QString& line) {
        App::instance().appendToLog(line);
        writeLine(line);
    });
    checks::installScanChecks();
}

} // namespace kxhelper
