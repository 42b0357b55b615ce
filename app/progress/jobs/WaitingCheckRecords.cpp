/*
 * Stores, removes and reads back sealed JSON records of submissions waiting for a verdict, one
 * file for each archive path. storeWaitingCheck seals the JSON of bodyOf, files it under a name
 * hashed from the path and hands that name back in the check; forgetWaitingCheck takes the name to
 * remove the file. readWaitingChecks returns only records that pass the checks of name, file,
 * seal, content and paths, in that order. Files that fail stay on disk and, apart from drafts, are
 * reported in passedOver.
 */
#include "app/progress/jobs/WaitingCheckRecords.h"

#include "shared/kit/ReleaseFolder.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/system/OwnFile.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/RecordSeal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace workplace {

namespace {

const QString kFolder = QStringLiteral("Submissions");
constexpr QByteArrayView kKind = "submission";
const QString kSuffix = QStringLiteral(".submission");
constexpr qint64 kMostBytes = 64 * 1024;

QString folderText()
{
    return QStringLiteral("~/Library/Caches/RunRecords/") + kFolder;
}

bool isRecordName(const QString& name)
{
    // This has to match what recordNameOf makes: 32 lower-case hexadecimal digits and the suffix.
    // If one changes without the other, stored records are neither read nor removed.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}\\.submission$"));
    return form.match(name).hasMatch();
}

// One archive, one record: a new submission of the same archive replaces
// the record of the one before.
QString recordNameOf(const QString& path)
{
    // SHA-256 gives 64 hexadecimal digits, of which the first 32 are kept. The name depends on the
    // text of the path alone, so two spellings of one path would give two records.
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32))
        + kSuffix;
}

QByteArray bodyOf(const WaitingCheck& check)
{
    // The keys are repeated in parseRecord and must stay the same in both. JSON integers are
    // signed here, so the unsigned channel and options are cast to qint64 and cast back on
    // reading; the largest 64-bit value is stored as -1 and comes back unchanged. The record's
    // name is not stored, since the file itself carries it.
    const QJsonObject object{{QStringLiteral("path"), check.path},
                             {QStringLiteral("receipt"), check.receipt},
                             {QStringLiteral("account"), check.accountID},
                             {QStringLiteral("team"), check.teamID},
                             {QStringLiteral("notarytool"), check.notaryTool},
                             {QStringLiteral("channel"), qint64(check.channel)},
                             {QStringLiteral("document"), check.document},
                             {QStringLiteral("kept"), check.kept},
                             {QStringLiteral("application"), check.application},
                             {QStringLiteral("release"), check.release},
                             {QStringLiteral("releaseFolder"), check.releaseFolder},
                             {QStringLiteral("renew"), check.renew},
                             {QStringLiteral("completionScript"), check.completionScript},
                             {QStringLiteral("completionOptions"), qint64(check.completionOptions)},
                             {QStringLiteral("submitted"), check.submittedAt}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The check named by a record's body (its seal taken off), or why the body
// names none.
kx::Expected<WaitingCheck> parseRecord(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return kx::unexpected(QStringLiteral("it is not a record of a submission"));
    const QJsonObject o = document.object();
    // A missing key or a value of another kind reads as empty text. That is an error only for the
    // path and the receipt, which are tested at the end.
    const auto text = [&](const char* key) { return o.value(QLatin1String(key)).toString(); };
    WaitingCheck check;
    check.path = text("path");
    check.receipt = text("receipt");
    check.accountID = text("account");
    check.teamID = text("team");
    check.notaryTool = o.value(QStringLiteral("notarytool")).toBool(true);
    // The defaults also stand in for values of the wrong kind: a channel of 1.5 or "2" is read as
    // 1.
    check.channel = quint64(o.value(QStringLiteral("channel")).toInteger(1));
    check.document = text("document");
    check.kept = text("kept");
    check.application = text("application");
    check.release = text("release");
    check.releaseFolder = text("releaseFolder");
    check.renew = o.value(QStringLiteral("renew")).toBool(false);
    check.completionScript = text("completionScript");
    check.completionOptions = quint64(o.value(QStringLiteral("completionOptions")).toInteger(0));
    // A negative time is raised to 0.
    check.submittedAt = std::max<qint64>(0, o.value(QStringLiteral("submitted")).toInteger(0));
    if (check.path.isEmpty() || check.receipt.isEmpty())
        return kx::unexpected(QStringLiteral("it names no archive or no receipt"));
    return check;
}

// A full path written as such: absolute, and with no "." or ".." step
// that could lead it elsewhere than it reads.
bool isPlainPath(const QString& path)
{
    // cleanPath changes "/a/../b", "/a//b" and "/a/", so all three are refused. The size test
    // rules out "/" alone.
    return path.startsWith(u'/') && path.size() > 1 && QDir::cleanPath(path) == path;
}

// Strictly below `folder`, `folder` itself being a plain path other than "/".
bool below(const QString& path, const QString& folder)
{
    // An empty folder is not a plain path, so nothing lies below it. waitingCheckRefusal relies on
    // this when a record leaves its release or application empty.
    return isPlainPath(folder) && path != folder && Tarnkit::liesInside(path, folder);
}


// The record file `name` in the open folder, read only while it is a file of
// its own of this user's, of a record's size.
kx::Expected<QByteArray> readRecord(int folder, const QByteArray& name)
{
    const auto file = kx::system::openOwnFile(folder, name);
    if (!file)
        return kx::unexpected(file.error().text);
    // Exactly 65536 bytes are still accepted. The size is tested before reading, so a huge file is
    // never loaded.
    if (file->status.st_size > kMostBytes)
        return kx::unexpected(QStringLiteral("too large for a record"));
    return file->readWhole(file->status.st_size);
}

} // namespace

QString waitingCheckRefusal(const WaitingCheck& check)
{
    if (!isPlainPath(check.path))
        return QStringLiteral("the archive \"") + check.path + QStringLiteral("\" is not named by a full path");
    // Without a kept folder, `release` is the folder that holds the archive: "/out/App.zip" with
    // the release "/out" passes, provided no application and no release folder are named. With a
    // kept folder, `release` is instead the path the application goes to.
    if (check.kept.isEmpty()) {
        if (check.application.isEmpty() && check.releaseFolder.isEmpty() && below(check.path, check.release))
            return {};
        return QStringLiteral("the archive \"") + check.path + QStringLiteral("\" does not lie in the folder \"")
            + check.release + QStringLiteral("\" it was made in");
    }
    if (!below(check.path, check.kept))
        return QStringLiteral("the archive \"") + check.path + QStringLiteral("\" does not lie in the run's folder \"")
            + check.kept + u'"';
    // The application must stand directly in the kept folder: with "/k", "/k/App.app" passes and
    // "/k/sub/App.app" does not. The archive may lie deeper.
    if (!below(check.application, check.kept) || QFileInfo(check.application).path() != check.kept)
        return QStringLiteral("the application \"") + check.application
            + QStringLiteral("\" does not lie in the run's folder \"") + check.kept + u'"';
    // For the release "/out/App.app" the destination is "/out". A release directly under "/" is
    // refused, because below() does not accept "/" as a folder.
    const QString destination = QFileInfo(check.release).path();
    if (!isPlainPath(check.release) || !below(check.release, destination)
        || QFileInfo(check.release).fileName() != QFileInfo(check.application).fileName())
        return QStringLiteral("the release \"") + check.release + QStringLiteral("\" is not where the run's application goes");
    if (!check.releaseFolder.isEmpty() && check.releaseFolder != destination)
        return QStringLiteral("the folder \"") + check.releaseFolder + QStringLiteral("\" is not the release's own");
    // Neither folder may contain the other: "/out/k" with the destination "/out" is refused, and
    // so is the reverse.
    if (below(check.kept, destination) || below(destination, check.kept) || check.kept == destination)
        return QStringLiteral("the run's folder \"") + check.kept + QStringLiteral("\" and the release's overlap");
    return {};
}

kx::Expected<void> storeWaitingCheck(WaitingCheck& check)
{
    // The seal and the folder are both opened before anything is written, so a failure of either
    // leaves an earlier record as it was.
    const auto seal = kx::system::RecordSeal::open();
    if (!seal)
        return kx::unexpected(seal.error());
    const auto folder = kx::system::openRecordFolder(kFolder);
    if (!folder)
        return kx::unexpected(folder.error());
    const QString name = recordNameOf(check.path);
    const QByteArray record = seal->sealed(kKind, bodyOf(check));
    // Written whole under a name of its own, then renamed over the record:
    // a kill leaves the record before or after, never half of one.
    QString failure;
    // After a successful replacement the folder is synced too, because the rename is a change to
    // the folder and not to the file. The error is kept in `failure` so that the descriptor is
    // closed on both ways out.
    if (auto written = kx::BeneathRoot::replaceFileIn(*folder, name, record, 0600); !written)
        failure = written.error();
    else
        ::fsync(*folder);
    ::close(*folder);
    if (!failure.isEmpty())
        return kx::unexpected(folderText() + u'/' + name + QStringLiteral(": ") + failure);
    // Set only once the record is in place; a check that failed to store keeps the name it came
    // with.
    check.name = name;
    return {};
}

void forgetWaitingCheck(const QString& name)
{
    // An empty name, as of a check that was never stored, ends here without touching the folder.
    if (!isRecordName(name))
        return;
    const auto folder = kx::system::openRecordFolder(kFolder);
    if (!folder)
        return;
    (void)kx::system::removeOwnName(*folder, name);
    ::fsync(*folder);
    ::close(*folder);
}

WaitingChecks readWaitingChecks()
{
    WaitingChecks read;
    const auto folder = kx::system::openRecordFolder(kFolder);
    if (!folder) {
        read.passedOver.append(QStringLiteral("Submissions waiting for a verdict are not read: ") + folder.error());
        return read;
    }
    // A seal that cannot be opened does not end the reading: each record found is then reported
    // with that reason.
    const auto seal = kx::system::RecordSeal::open();
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed and *folder stays open for readRecord.
    const int listed = ::dup(*folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    QStringList names;
    while (entries) {
        const dirent* entry = ::readdir(entries);
        if (!entry)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    // If fdopendir failed, the duplicate still belongs to this function and is closed by hand.
    if (entries)
        ::closedir(entries);
    else if (listed >= 0)
        ::close(listed);
    // readdir gives no fixed order; sorting makes the checks and the reports come out alike each
    // time.
    names.sort();
    for (const QString& name : names) {
        const QString shown = folderText() + u'/' + name;
        const auto passOver = [&](const QString& why) {
            read.passedOver.append(u'"' + shown + QStringLiteral("\" is left as it is and not acted on: ") + why + u'.');
        };
        if (!isRecordName(name)) {
            // Names beginning with ".draft-" are skipped without a report; other names of the
            // wrong form are reported.
            if (!name.startsWith(QLatin1String(".draft-")))
                passOver(QStringLiteral("it is not named as a record of a submission"));
            continue;
        }
        if (!seal) {
            passOver(seal.error());
            continue;
        }
        const auto bytes = readRecord(*folder, QFile::encodeName(name));
        if (!bytes) {
            passOver(bytes.error());
            continue;
        }
        // The seal is taken off before the content is parsed, so JSON under a seal that does not
        // open is never looked at.
        const auto body = seal->opened(kKind, *bytes);
        if (!body) {
            passOver(body.error());
            continue;
        }
        auto check = parseRecord(*body);
        if (!check) {
            passOver(check.error());
            continue;
        }
        check->name = name;
        // A record copied to another valid name still has a good seal but fails here. Otherwise
        // one archive could be listed twice, and forgetting one name would leave the other behind.
        if (recordNameOf(check->path) != name) {
            passOver(QStringLiteral("its name is not that of the archive it names"));
            continue;
        }
        if (const QString refusal = waitingCheckRefusal(*check); !refusal.isEmpty()) {
            passOver(refusal);
            continue;
        }
        read.checks.append(*check);
    }
    ::close(*folder);
    return read;
}

} // namespace workplace
