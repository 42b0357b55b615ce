// Bundles for the executables check: a small application whose main
// executable and nested files are Mach-O files of the fixture kit, checked
// with the thread's Contents folder and Info.plist set as the structure and
// Info.plist rows would leave them.
#pragma once

#include "tests/app/document/preflight/CheckFixture.h"

#include "shared/kit/NSMutableDictionary.h"

#include <QFile>

namespace kxtest {

class ExecutablesTest : public CheckTest {
public:
    struct Nested {
        QString path;      // below the bundle: "Contents/Frameworks/libA.dylib"
        QString source;    // a kit name ("dylib-universal") or an absolute path
    };

protected:
    static inline const QString kInfo = QStringLiteral(
        "{'CFBundleExecutable': 'Sample', 'CFBundleIdentifier': 'com.example.sample', "
        "'CFBundlePackageType': 'APPL', 'LSMinimumSystemVersion': '10.13'}");

    static QString kit(const QString& name)
    {
        return name.startsWith(QLatin1Char('/')) ? name : fixture(QStringLiteral("macho/") + name);
    }

    static void copyProgram(const QString& source, const QString& target)
    {
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(kit(source), target)) << source.toStdString() << " -> " << target.toStdString();
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                     | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }

    // x/<name>: Info.plist from the python dictionary (none when empty), the
    // main executable Contents/MacOS/Sample and the nested files.
    QString makeApp(const QString& mainExecutable, const QList<Nested>& nested = {}, const QString& info = kInfo,
                    const QString& name = QStringLiteral("Sample.app"))
    {
        const QString app = m_sandbox.path(QStringLiteral("x/") + name);
        QDir(app).removeRecursively();
        QDir().mkpath(app + QStringLiteral("/Contents/MacOS"));
        if (!info.isEmpty())
            writePlist(app + QStringLiteral("/Contents/Info.plist"), info);
        copyProgram(mainExecutable, app + QStringLiteral("/Contents/MacOS/Sample"));
        for (const Nested& file : nested)
            copyProgram(file.source, app + QLatin1Char('/') + file.path);
        return app;
    }

    // The document's channel and the architectures it keeps (the web list for
    // channel 1, the App Store list for the others); then the source.
    void prepare(const QString& app, quint64 channel = 1, const QString& allowed = QStringLiteral("x86_64 arm64"),
                 bool appStoreIssues = false)
    {
        document->setChannel(channel);
        if (channel == 1)
            document->cleaning()->setAllowedArchitecturesWeb(allowed);
        else
            document->cleaning()->setAllowedArchitecturesAppStore(allowed);
        setSource(app);
        useBundleFolders(app);
        thread->checkForAppStoreIssues = appStoreIssues;
    }

    // What the structure and Info.plist rows leave for a bundle at `app`.
    void useBundleFolders(const QString& app)
    {
        thread->contentsFolder = kx::FileItem(app + QStringLiteral("/Contents"));
        const kx::FileItem info(app + QStringLiteral("/Contents/Info.plist"));
        thread->bundlePlist = info.exists() ? Foundation::NSMutableDictionary::createWithFile(info) : nullptr;
    }

    // Runs the check; the error records as lines.
    QStringList runCheck()
    {
        check([](CheckedThread& checking) { checking.checkExecutables(); });
        return posted();
    }

    // The log lines of the check (function checkExecutables), texts only.
    QStringList checkLogs() const
    {
        QStringList lines;
        for (const kx::Dictionary& record : records) {
            if (record.hasKey(QStringLiteral("log"))
                && record.value(QStringLiteral("function")).toString() == QLatin1String("kx4CheckingThread.checkExecutables"))
                lines << record.value(QStringLiteral("log")).toString();
        }
        return lines;
    }

    static QString join(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }
};

} // namespace kxtest
