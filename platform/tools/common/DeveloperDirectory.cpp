#include "platform/tools/common/DeveloperDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace kx::tools {

namespace {

constexpr const char* kXcodeDeveloper = "/Applications/Xcode.app/Contents/Developer";
constexpr const char* kCommandLineTools = "/Library/Developer/CommandLineTools";

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// What a symbolic link says, unresolved; empty when it is none.
QString linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length > 0 && size_t(length) < sizeof buffer ? QFile::decodeName(QByteArray(buffer, int(length))) : QString();
}

} // namespace

QString emulatedPath(const QString& macPath)
{
    const QString root = qEnvironmentVariable("KX_ROOT", QStringLiteral("/"));
    return QDir::cleanPath((root.isEmpty() ? QStringLiteral("/") : root) + QLatin1Char('/') + macPath);
}

QString xcodeSelectLinkPath()
{
    return emulatedPath(QStringLiteral("/var/db/xcode_select_link"));
}

DeveloperDirectory activeDeveloperDirectory()
{
    DeveloperDirectory directory;
    QString chosen = qEnvironmentVariable("DEVELOPER_DIR");
    if (chosen.isEmpty())
        chosen = linkText(xcodeSelectLinkPath());
    if (!chosen.isEmpty()) {
        // The link's target is the Mac's path; a target already inside the
        // emulated root (as `ln -s` from a test may write it) is taken back out.
        const QString root = QDir::cleanPath(qEnvironmentVariable("KX_ROOT", QStringLiteral("/")));
        if (root != QStringLiteral("/") && chosen.startsWith(root + QLatin1Char('/')))
            chosen = chosen.mid(root.size());
        directory.path = withoutTrailingSlash(QDir::cleanPath(chosen));
        // Selecting the Xcode application means its developer folder.
        if (directory.path.endsWith(QStringLiteral(".app")))
            directory.path += QStringLiteral("/Contents/Developer");
        directory.selected = true;
        directory.broken = !QFileInfo(emulatedPath(directory.path)).isDir();
        return directory;
    }
    directory.path = QFileInfo(emulatedPath(QStringLiteral("/Applications/Xcode.app"))).isDir()
        ? QString::fromLatin1(kXcodeDeveloper)
        : QString::fromLatin1(kCommandLineTools);
    return directory;
}

QString DeveloperDirectory::xcodeApplication() const
{
    static const QRegularExpression pattern(QStringLiteral("^(.*\\.app)/Contents/Developer$"));
    const QRegularExpressionMatch match = pattern.match(path);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString DeveloperDirectory::xcodeVersion() const
{
    return xcodeVersionValue(QStringLiteral("CFBundleShortVersionString"));
}

QString DeveloperDirectory::xcodeVersionValue(const QString& key) const
{
    const QString application = xcodeApplication();
    if (application.isEmpty())
        return {};
    QFile file(emulatedPath(application + QStringLiteral("/Contents/version.plist")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression pattern(QStringLiteral("<key>%1</key>\\s*<string>([^<]*)</string>")
                                         .arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(file.read(1 << 20)));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

int compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int x = i < left.size() ? left[i].toInt() : 0;
        const int y = i < right.size() ? right[i].toInt() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace kx::tools
