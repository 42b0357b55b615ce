/*
 * Turns a plain description into a saved project document, and turns what a wrap run leaves behind
 * into values a test can compare. The document is filled through its own parts (signing, cleaning,
 * property lists, destination) and saved once, as the last step. The two readers stand apart from
 * that and from each other: one parses marked output lines, the other walks a folder. No state is
 * kept between calls.
 */
#include "tests/helper/WrapKit.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/document/kxdCodeSigning.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace kxtest::wrapkit {

QString saveWrapDocument(const QString& path, const WrapDocument& spec)
{
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(path));
    document->setChannel(spec.channel);

    const auto signing = document->codesigning();
    if (spec.team)
        signing->setTextAlways(QStringLiteral("team"), QString::fromLatin1(kTeamText));
    // An unset optional leaves what the new document came with; a set 0 is still passed on.
    if (spec.hardenRuntime)
        signing->setHardenRuntime(*spec.hardenRuntime);
    if (spec.appSandbox)
        signing->setAppSandbox(*spec.appSandbox);
    if (spec.generalOptions)
        signing->setGeneralOptions(qint64(*spec.generalOptions));

    const auto cleaning = document->cleaning();
    cleaning->setAllowedArchitecturesWeb(spec.architecturesWeb);
    cleaning->setAllowedArchitecturesAppStore(spec.architecturesAppStore);
    cleaning->setLanguagePacksRemoveByCode(spec.removeLanguages);

    for (const auto& [key, value] : spec.infoPlist)
        document->infoPlist()->value(key, kx::ns::String::make(value).get());
    for (const auto& [key, value] : spec.entitlements)
        document->entitlements()->value(key, kx::ns::Number::withBool(value).get());

    namespace keys = DocumentSettingsKeys;
    const bool elsewhere = !spec.destination.isEmpty();
    // Explicit bits win, even 0. Without them "/Out" gives 1 and an empty path gives 0.
    const qint64 options = qint64(spec.destinationOptions.value_or(elsewhere ? 1 : 0));
    document->destination->value(keys::Destination::kOptions.key, kx::ns::Number::withInteger(options).get());
    document->destination->value(keys::Destination::kPath.key, kx::ns::String::make(spec.destination).get());
    document->destination->value(keys::Destination::kSubFolderName.key, kx::ns::String::make(spec.subFolderName).get());

    QString error;
    // An empty text means success to the caller, so a failure that brings no text gets one here.
    if (!document->save(error))
        return error.isEmpty() ? QStringLiteral("cannot save %1").arg(path) : error;
    return {};
}

QList<QJsonObject> errorRecords(const QStringList& outLines)
{
    QList<QJsonObject> found;
    // The marker is six characters with its tab. Malformed JSON still adds an empty object, so the
    // count matches the marked lines.
    for (const QString& line : outLines)
        if (line.startsWith("!KXEO\t"))
            found.append(QJsonDocument::fromJson(line.mid(6).toUtf8()).object());
    return found;
}

QStringList contentTree(const QString& root, bool withPermissions)
{
    QStringList items;
    // Linked folders are listed but not entered, as FollowSymlinks is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString entry = QDir(root).relativeFilePath(info.filePath());
        // Links are tested first because isFile() follows them and would hash the target instead.
        if (info.isSymLink()) {
            entry += " -> " + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                entry += " " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            // These are Qt's flags, not the Unix mode: 0644 reads 6644 for the file's owner.
            if (withPermissions)
                entry += QString(" %1").arg(int(info.permissions()), 0, 16);
        } else {
            entry += "/";
        }
        items.append(entry);
    }
    // QDirIterator promises no order, so comparing two lists needs the sort.
    items.sort();
    return items;
}

} // namespace kxtest::wrapkit
