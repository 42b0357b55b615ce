#include "platform/system/Workspace.h"

#include "platform/core/RecordLine.h"

#include "platform/system/StandardFolders.h"
#include "platform/system/URLDelivery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <unistd.h>

namespace kx::system::workspace {

namespace {

// KX_WORKSPACE_LAUNCH=0 keeps this machine's desktop out of it: test runs
// record what would open and open nothing.
void launch(const QString& argument)
{
    if (qgetenv("KX_WORKSPACE_LAUNCH") == "0")
        return;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        QProcess::startDetached(opener, {argument});
}

bool looksLikeUrl(const QString& text)
{
    const QUrl url(text);
    return !text.startsWith('/') && url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

// CFBundleIdentifier of an XML Info.plist; empty for other forms.
QString bundleIdentifierOf(const QString& bundle)
{
    QFile file(bundle + "/Contents/Info.plist");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    int depth = 0;
    bool wantValue = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Only the keys of the top dictionary (plist > dict > key) count.
            if (depth == 3 && xml.name() == QLatin1String("key")) {
                wantValue = xml.readElementText() == QLatin1String("CFBundleIdentifier");
                --depth;
            } else if (depth == 3 && wantValue) {
                return xml.name() == QLatin1String("string") ? xml.readElementText().trimmed() : QString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return {};
}

} // namespace

void record(const QString& action, const QStringList& arguments)
{
    appendRecordLine("KX_WORKSPACE_RECORD",
                     QJsonObject{{QStringLiteral("action"), action}, {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}});
}

void reveal(const QStringList& paths)
{
    record(kReveal, paths);
    QStringList folders;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString folder = info.isDir() && !info.isSymLink() ? info.absoluteFilePath() : info.absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        launch(folder);
}

Expected<void> open(const QString& pathOrUrl)
{
    if (!looksLikeUrl(pathOrUrl)) {
        const QString path = QUrl(pathOrUrl).isLocalFile() ? QUrl(pathOrUrl).toLocalFile() : pathOrUrl;
        if (!QFileInfo::exists(path))
            return unexpected(QStringLiteral("The file \"%1\" does not exist.").arg(path));
    }
    record(kOpen, {pathOrUrl});
    // Our own scheme goes to the running program (or the one that handles it),
    // never to the desktop's opener.
    if (QUrl(pathOrUrl).scheme().compare(QLatin1String("kx4"), Qt::CaseInsensitive) == 0)
        return delivery::openURL(pathOrUrl);
    launch(pathOrUrl);
    return {};
}

Expected<void> openWithApplication(const QStringList& files, const QString& application)
{
    if (!QFileInfo(application).isDir())
        return unexpected(QStringLiteral("The application \"%1\" cannot be found.").arg(application));
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            return unexpected(QStringLiteral("The file \"%1\" does not exist.").arg(file));
    }
    record(kOpenWithApplication, QStringList{application} + files);
    // A macOS application cannot run here; the files open with their own handlers.
    for (const QString& file : files)
        launch(file);
    return {};
}

QString applicationForBundleIdentifier(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return {};
    const QStringList places{folders::applications(), folders::systemPath("/System/Applications"),
                             folders::home() + "/Applications"};
    for (const QString& place : places) {
        QStringList candidates;
        const QDir folder(place);
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (entry.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0)
                candidates << entry.absoluteFilePath();
            else
                for (const QFileInfo& inner :
                     QDir(entry.absoluteFilePath()).entryInfoList({"*.app"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                    candidates << inner.absoluteFilePath();
        }
        for (const QString& candidate : candidates) {
            if (bundleIdentifierOf(candidate).compare(bundleIdentifier, Qt::CaseInsensitive) == 0)
                return candidate;
        }
    }
    return {};
}

} // namespace kx::system::workspace
