// Shared by the stand-in tool tests: each test runs in its own sandbox and calls
// the stand-in from the sandbox's toolbox by its macOS path.
#pragma once

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QList>
#include <QMap>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kxtest {

// Every item of a tree by relative path: its type, mode, size, link target and contents.
inline QMap<QString, QString> describeTree(const QString& root)
{
    QMap<QString, QString> items;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        QString text = QString::number(info.st_mode, 8);
        if (S_ISLNK(info.st_mode))
            text += " -> " + QFileInfo(path).symLinkTarget().remove(QFileInfo(path).absolutePath() + '/');
        else if (S_ISREG(info.st_mode)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            text += " " + QString::fromLatin1(file.readAll().toHex().left(64)) + " " + QString::number(info.st_size);
        }
        items.insert(QDir(root).relativeFilePath(path), text);
    }
    return items;
}

// One hostile archive: the attack, the archive's path and the entry an
// extractor must refuse.
struct HostileArchive {
    QString attack;
    QString archive;
    QString refused;
};

// The hostile archives of a kind ("zip" or "iso"), one per attack, made in
// `folder` by real tools (hostile-archives.py says how). `victim` is a folder
// beside the destination that nothing may reach.
inline QList<HostileArchive> hostileArchives(const QString& kind, const QString& folder, const QString& victim)
{
    const auto made = runProgram("python3", {sourceDir() + "/tests/platform/tools/hostile-archives.py", kind, folder, victim});
    EXPECT_TRUE(made.ok()) << made;
    QList<HostileArchive> archives;
    for (const QString& line : made.outLines()) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 3)
            archives.append({fields[0], fields[1], fields[2]});
    }
    return archives;
}

class ToolTest : public SandboxTest {
protected:
    ProgramResult tool(const QString& macPath, const QStringList& arguments, const RunOptions& options = {})
    {
        return runProgram(sandbox().toolbox() + macPath, arguments, options);
    }

    // A tool run as `tool` runs it, and the most memory it held resident at
    // once, in KiB, as the kernel counts it for a child that has ended.
    // `cpuMs`, when given, gets the processor time the tool took (user and
    // system), a figure of its work that the machine's load does not swell.
    ProgramResult measuredTool(const QString& macPath, const QStringList& arguments, qint64& peakKib, const RunOptions& options = {},
                               qint64* cpuMs = nullptr)
    {
        const QString figure = sandbox().path(".peak-memory");
        const ProgramResult result = runProgram(
            "python3",
            QStringList{"-c",
                        "import resource, subprocess, sys\n"
                        "status = subprocess.run(sys.argv[2:]).returncode\n"
                        "used = resource.getrusage(resource.RUSAGE_CHILDREN)\n"
                        "open(sys.argv[1], 'w').write('%d %d' % (used.ru_maxrss, (used.ru_utime + used.ru_stime) * 1000))\n"
                        "sys.exit(status if status >= 0 else 128 - status)\n",
                        figure, sandbox().toolbox() + macPath}
                + arguments,
            options);
        QFile file(figure);
        const QList<QByteArray> figures = file.open(QIODevice::ReadOnly) ? file.readAll().split(' ') : QList<QByteArray>();
        peakKib = figures.size() == 2 ? figures[0].toLongLong() : -1;
        if (cpuMs)
            *cpuMs = figures.size() == 2 ? figures[1].toLongLong() : -1;
        return result;
    }

    QString writeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The kit's root among the system's anchors, and the kit's `files` (names
    // in build/fixtures/certs) in the user's login keychain.
    void installKitKeychain(const QStringList& files)
    {
        const QString roots = sandbox().root() + "/System/Library/Keychains/SystemRootCertificates.keychain";
        QDir().mkpath(roots);
        QFile::copy(fixture("certs/root-ca.pem"), roots + "/root-ca.pem");
        const QString keychain = sandbox().home() + "/Library/Keychains/login.keychain-db";
        QDir().mkpath(keychain);
        for (const QString& file : files)
            QFile::copy(fixture("certs/" + file), keychain + "/" + file);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace kxtest
