#include "shared/kit/PackageCopyJournal.h"

#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/Identifiers.h"

#include "platform/system/ExclusiveRename.h"
#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace PackageCopyJournal {

namespace {

const QString kFolderName = QStringLiteral("Unfinished Copies");
const QString kSettingsFile = QStringLiteral("mainData.plist");

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString hiddenBeside(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + suffix);
}

bool exists(const QString& path)
{
    return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

bool isDocument(const QString& package)
{
    return QFileInfo(package).isDir() && QFileInfo::exists(package + QLatin1Char('/') + kSettingsFile);
}

QStringList sweptSaveAs(const Record& record)
{
    // A package with its settings is a document, whatever else the save
    // still meant to write into it.
    if (!exists(record.to) || isDocument(record.to))
        return {};
    QString sentence = QStringLiteral("A Save As that did not finish left %1 without its settings: it is no document.")
                           .arg(quoted(record.to));
    if (!record.from.isEmpty())
        sentence += QStringLiteral(" The document is still at %1.").arg(quoted(record.from));
    return {sentence};
}

QStringList sweptMoveTo(const Record& record)
{
    QStringList told;
    QString documentAt = record.to;
    if (!exists(record.to)) {
        documentAt = record.from;
        // The original was set aside, but the copy never got its name: the
        // original goes back to where it was, unless something took its place.
        if (exists(record.setAside) && !exists(record.from)) {
            if (kx::system::renameWithoutReplacing(record.setAside, record.from) == 0)
                told << QStringLiteral("A Move To that did not finish had set %1 aside; it is back in its place.")
                            .arg(quoted(record.from));
            else
                told << QStringLiteral("A Move To that did not finish set the document %1 aside as %2.")
                            .arg(quoted(record.from), quoted(record.setAside));
        }
    }
    if (exists(record.copying))
        told << QStringLiteral("A Move To that did not finish left an unfinished copy at %1: it is no document. "
                               "The document is at %2.")
                    .arg(quoted(record.copying), quoted(documentAt));
    if (documentAt == record.to && exists(record.setAside))
        told << QStringLiteral("A Move To that did not finish left what remains of the original at %1. "
                               "The document is at %2.")
                    .arg(quoted(record.setAside), quoted(record.to));
    return told;
}

} // namespace

QString defaultFolder()
{
    // The GUI's own folder by its identifier, as the hand-back tokens name
    // theirs, whichever bundle runs.
    const QString support = kx::system::folders::applicationSupport();
    return support.isEmpty() ? QString() : support + u'/' + DataFolderSetting::kDomain + u'/' + kFolderName;
}

QString copyingNameFor(const QString& to)
{
    return hiddenBeside(to, QStringLiteral("-copying"));
}

QString setAsideNameFor(const QString& from)
{
    return hiddenBeside(from, QStringLiteral("-set-aside"));
}

QString begin(const QString& folder, const Record& record, QString& error)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        error = QStringLiteral("The folder for unfinished copies cannot be made at %1.").arg(quoted(folder));
        return {};
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QJsonObject object{
        {QStringLiteral("step"), record.step == Step::SaveAs ? QStringLiteral("Save As") : QStringLiteral("Move To")},
        {QStringLiteral("from"), record.from},
        {QStringLiteral("to"), record.to},
        {QStringLiteral("copying"), record.copying},
        {QStringLiteral("setAside"), record.setAside},
    };
    const QString file = QDir(folder).filePath(Tarnkit::UUIDCreate() + QStringLiteral(".json"));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(object).toJson()) < 0 || !out.commit()) {
        error = QStringLiteral("The step cannot be recorded in %1: %2").arg(quoted(folder), out.errorString());
        return {};
    }
    return file;
}

void end(const QString& recordFile)
{
    if (!recordFile.isEmpty())
        QFile::remove(recordFile);
}

QStringList sweep(const QString& folder)
{
    QStringList told;
    if (folder.isEmpty())
        return told;
    const QFileInfoList records =
        QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : records) {
        QFile file(info.filePath());
        const QJsonObject object =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.read(1 << 16)).object() : QJsonObject();
        file.close();
        Record record;
        record.step = object.value(QStringLiteral("step")).toString() == QLatin1String("Move To") ? Step::MoveTo : Step::SaveAs;
        record.from = object.value(QStringLiteral("from")).toString();
        record.to = object.value(QStringLiteral("to")).toString();
        record.copying = object.value(QStringLiteral("copying")).toString();
        record.setAside = object.value(QStringLiteral("setAside")).toString();
        // A record that names no new place is no step of ours to look into.
        if (!record.to.isEmpty())
            told << (record.step == Step::SaveAs ? sweptSaveAs(record) : sweptMoveTo(record));
        QFile::remove(info.filePath());
    }
    return told;
}

} // namespace PackageCopyJournal
