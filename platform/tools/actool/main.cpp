// actool: compiles an asset catalogue's application icon into "Assets.car".
// Only the one command line that the icon editor runs is accepted:
//
//   actool --compile <output folder>/ <catalogue>.xcassets --platform macosx
//          --minimum-deployment-target <version> --app-icon <set name>
//          --output-partial-info-plist <plist path>
//
// "Assets.car" here is a form of our own: the magic "KXCAR001", a big-endian
// 32-bit length, a compact JSON manifest (platform, target, icon name, and per
// image its file name, size, scale, offset and length), then the PNG bytes of
// the images one after the other. The partial property list names the icon
// (CFBundleIconFile, CFBundleIconName); a relative path is taken against the
// current folder and its folders are made. On success the output files are
// listed on standard output as a property list, and the status is 0; a
// catalogue that cannot be compiled gives 1, a wrong command line 2.
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtEndian>

using namespace kx::tools;

namespace {

constexpr int kCompileFailed = 1;
constexpr int kUsageStatus = 2;

struct Request {
    QString outputFolder;
    QString catalogue;
    QString target;
    QString appIcon;
    QString partialPlist;
};

bool parse(const QStringList& arguments, Request& request)
{
    // The fixed words at their places; the values between them.
    static const QList<std::pair<int, const char*>> fixed = {
        {0, "--compile"}, {3, "--platform"}, {4, "macosx"}, {5, "--minimum-deployment-target"},
        {7, "--app-icon"}, {9, "--output-partial-info-plist"}};
    if (arguments.size() != 11)
        return false;
    for (const auto& [index, word] : fixed) {
        if (arguments.at(index) != QLatin1String(word))
            return false;
    }
    request = {arguments.at(1), arguments.at(2), arguments.at(6), arguments.at(8), arguments.at(10)};
    return !request.outputFolder.isEmpty() && !request.catalogue.isEmpty() && !request.target.isEmpty()
        && !request.appIcon.isEmpty() && !request.partialPlist.isEmpty();
}

QString xmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

QByteArray plistDocument(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n<dict>\n%1</dict>\n</plist>\n")
        .arg(body)
        .toUtf8();
}

int fail(const QString& message)
{
    writeErr(QStringLiteral("actool: error: %1\n").arg(message));
    return kCompileFailed;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // A volume link whose disk is gone is removed before anything is written through it.
    kx::tools::disks::removeStaleVolumeLinks();
    Request request;
    if (!parse(application.arguments().mid(1), request)) {
        writeErr(QByteArray("Usage: actool --compile <output folder> <catalogue> --platform macosx "
                            "--minimum-deployment-target <version> --app-icon <name> "
                            "--output-partial-info-plist <path>\n"));
        return kUsageStatus;
    }

    const QString output = QDir::cleanPath(request.outputFolder);
    if (!QFileInfo(output).isDir())
        return fail(QStringLiteral("The output folder \"%1\" does not exist.").arg(request.outputFolder));
    if (!QFileInfo(request.catalogue).isDir())
        return fail(QStringLiteral("The catalogue \"%1\" does not exist.").arg(request.catalogue));
    const QString iconSet = QDir(request.catalogue).filePath(request.appIcon + QStringLiteral(".appiconset"));
    QFile contents(QDir(iconSet).filePath(QStringLiteral("Contents.json")));
    if (request.appIcon.contains(u'/') || !contents.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("None of the input catalogs contained a matching app icon set named \"%1\".")
                        .arg(request.appIcon));
    const QJsonDocument description = QJsonDocument::fromJson(contents.readAll());
    if (!description.isObject())
        return fail(QStringLiteral("The app icon set \"%1\" has an unreadable Contents.json.").arg(request.appIcon));

    QJsonArray images;
    QByteArray payload;
    for (const QJsonValue value : description.object().value(QStringLiteral("images")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("filename")).toString();
        if (name.isEmpty() || name.contains(u'/'))
            return fail(QStringLiteral("The app icon set \"%1\" lists an image without a file name.").arg(request.appIcon));
        QFile image(QDir(iconSet).filePath(name));
        if (!image.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("The image \"%1\" of the app icon set \"%2\" is missing.").arg(name, request.appIcon));
        const QByteArray bytes = image.readAll();
        if (!bytes.startsWith("\x89PNG"))
            return fail(QStringLiteral("The image \"%1\" of the app icon set \"%2\" is not a PNG file.").arg(name, request.appIcon));
        images.append(QJsonObject{{QStringLiteral("filename"), name},
                                  {QStringLiteral("size"), entry.value(QStringLiteral("size"))},
                                  {QStringLiteral("scale"), entry.value(QStringLiteral("scale"))},
                                  {QStringLiteral("offset"), payload.size()},
                                  {QStringLiteral("length"), bytes.size()}});
        payload.append(bytes);
    }

    const QByteArray manifest = QJsonDocument(QJsonObject{{QStringLiteral("platform"), QStringLiteral("macosx")},
                                                          {QStringLiteral("minimumDeploymentTarget"), request.target},
                                                          {QStringLiteral("appIcon"), request.appIcon},
                                                          {QStringLiteral("images"), images}})
                                    .toJson(QJsonDocument::Compact);
    char length[4];
    qToBigEndian(quint32(manifest.size()), length);
    const QString car = output + QStringLiteral("/Assets.car");
    if (!writeFile(car, QByteArray("KXCAR001") + QByteArray(length, 4) + manifest + payload))
        return fail(QStringLiteral("Could not write \"%1\".").arg(car));

    const QString plistPath = QFileInfo(request.partialPlist).absoluteFilePath();
    const QString icon = xmlText(request.appIcon);
    if (!QDir().mkpath(QFileInfo(plistPath).path())
        || !writeFile(plistPath, plistDocument(QStringLiteral("\t<key>CFBundleIconFile</key>\n\t<string>%1</string>\n"
                                                              "\t<key>CFBundleIconName</key>\n\t<string>%1</string>\n")
                                                   .arg(icon))))
        return fail(QStringLiteral("Could not write \"%1\".").arg(request.partialPlist));

    writeOut(plistDocument(QStringLiteral("\t<key>com.apple.actool.compilation-results</key>\n\t<dict>\n"
                                          "\t\t<key>output-files</key>\n\t\t<array>\n"
                                          "\t\t\t<string>%1</string>\n\t\t\t<string>%2</string>\n"
                                          "\t\t</array>\n\t</dict>\n")
                               .arg(xmlText(car), xmlText(plistPath))));
    return 0;
}
