#include "tests/helper/codesign/CheckerTestSupport.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kxtest::checkers {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void writeInfoPlist(const QString& path, const QString& executable, const QString& identifier)
{
    QByteArray body;
    if (!executable.isEmpty())
        body += "\t<key>CFBundleExecutable</key>\n\t<string>" + executable.toUtf8() + "</string>\n";
    if (!identifier.isEmpty())
        body += "\t<key>CFBundleIdentifier</key>\n\t<string>" + identifier.toUtf8() + "</string>\n";
    writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n<dict>\n"
                        + body + "</dict>\n</plist>\n");
}

void makeLink(const QString& path, const QString& target)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
}

QString makeVersionedFramework(const QString& folder, const QString& name)
{
    const QString framework = folder + "/" + name + ".framework";
    const QString version = framework + "/Versions/A";
    QDir().mkpath(version + "/Resources");
    QFile::copy(fixture("macho/dylib-universal"), version + "/" + name);
    QFile(version + "/" + name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeInfoPlist(version + "/Resources/Info.plist", name, "com.example." + name.toLower());
    makeLink(framework + "/Versions/Current", "A");
    makeLink(framework + "/" + name, "Versions/Current/" + name);
    makeLink(framework + "/Resources", "Versions/Current/Resources");
    return framework;
}

QStringList layout(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = path.mid(root.size());
        if (info.isSymLink()) {
            QByteArray buffer(4096, '\0');
            const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
            entries << relative + " -> " + QFile::decodeName(buffer.left(std::max<ssize_t>(size, 0)));
        } else if (info.isDir()) {
            entries << relative + "/";
        } else {
            entries << relative;
        }
    }
    entries.sort();
    return entries;
}

QStringList issueLines(const appComponentChecker& checker)
{
    QStringList lines;
    for (const appComponentIssue& issue : checker.problems)
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(issue.code)
                     .arg(issue.message, issue.resolution, issue.fileName(), issue.canBeFIxed ? "true" : "false");
    return lines;
}

} // namespace kxtest::checkers
