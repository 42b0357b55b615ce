// What the packing tests share: an emulated Mac with the sample application,
// archive records shown in a row double, the queue's packing employees kept
// in sight, tools and builders replaced by scripts, and the event loop run
// until the employees are done.
#pragma once

#include "tests/app/progress/jobs/JobDoubles.h"

#include "app/progress/jobs/workplace.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/PlatformHooks.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <memory>

namespace kxtest {

inline const QString kDMGCanvasTool = QStringLiteral("/Contents/Resources/dmgcanvas");
inline const QString kDropDMGTool =
    QStringLiteral("/Contents/Frameworks/DropDMGFramework.framework/Versions/A/dropdmg");

class PackingTest : public SandboxTest {
public:
    using SandboxTest::sandbox;

    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::registerGuiServices();
        AppKit::init();
        kx::system::installPlatformHooks();
        sandbox().setEnv("KX_WORKSPACE_RECORD", sandbox().path("workspace.jsonl").toUtf8());
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        m_app = sandbox().path("In/Sample.app");
        makeSampleApp(m_app);
        renewJobs();
    }
    void TearDown() override
    {
        kx::FileItem::setFaultHook(nullptr);
        m_jobs.reset();
        AppKit::registerServices(nullptr);
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        SandboxTest::TearDown();
    }

    // The emulated system's version, and the start-up flag that follows it.
    void runningSystem(const QString& version)
    {
        sandbox().setMacOSVersion(version);
        Tarnkit::operatingSystemisAtLeastBigSur = Tarnkit::operatingSystemIsAtLeastVersion(10, 16, 0);
    }

    static void setDefault(const QString& key, bool value)
    {
        ASSERT_TRUE(kx::ns::UserDefaults::standard().setBool(value, key).has_value());
    }

    QString write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sets one key of the sample application's Info.plist (python's plistlib
    // writes it); an empty value removes the key.
    void setInfoValue(const QString& key, const QString& value)
    {
        const auto changed = runProgram(
            "python3", {"-c",
                        "import plistlib, sys\n"
                        "p = sys.argv[1]; d = plistlib.load(open(p, 'rb'))\n"
                        "d.pop(sys.argv[2], None) if not sys.argv[3] else d.__setitem__(sys.argv[2], sys.argv[3])\n"
                        "plistlib.dump(d, open(p, 'wb'))",
                        m_app + "/Contents/Info.plist", key, value});
        ASSERT_TRUE(changed.ok()) << changed;
    }

    // A bash script: it appends its arguments, one a line, to "<script>.args",
    // then runs `body` (the output file is "$out", the last argument).
    static QByteArray toolScript(const QByteArray& body)
    {
        return "#!/bin/bash\nprintf '%s\\n' \"$@\" >> \"$0.args\"\nout=\"${@: -1}\"\n" + body + "\n";
    }
    QString replaceTool(const QString& macPath, const QByteArray& body)
    {
        return sandbox().replaceTool(macPath, toolScript(body));
    }
    QStringList toolArguments(const QString& scriptPath) const
    {
        QStringList lines = QString::fromUtf8(read(scriptPath + ".args")).split(u'\n');
        lines.removeLast(); // after the last line end
        return lines;
    }

    // A builder bundle in the emulated /Applications with its Info.plist from
    // the stand-ins' sources and, inside it, `tool` as a script with `body`.
    QString installScriptedBuilder(const QString& bundleName, const QString& infoPlist, const QString& tool,
                                   const QByteArray& body)
    {
        const QString bundle = sandbox().root() + "/Applications/" + bundleName;
        QDir().mkpath(bundle + "/Contents");
        QFile::copy(sourceDir() + "/platform/tools/builders/" + infoPlist, bundle + "/Contents/Info.plist");
        const QString script = write(bundle + tool, toolScript(body));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }
    // The real stand-in builders, as the user would have installed them.
    void installBuilders()
    {
        for (const QString bundle : {"DMG Canvas.app", "DropDMG.app"}) {
            const auto copied =
                runProgram("cp", {"-a", toolboxSourceDir() + "/Applications/" + bundle, sandbox().root() + "/Applications/"});
            ASSERT_TRUE(copied.ok()) << copied;
        }
    }

    // An archive record of the job's kind, after the wrap of the sample application.
    template <typename T = kxdProgressArchive>
    std::shared_ptr<T> record(qint64 job, const QString& identifier)
    {
        auto source = std::make_shared<kxdProgressItem>();
        source->file = kx::FileItem(m_app);
        auto item = std::make_shared<T>();
        item->identifier = identifier;
        item->sourceFile = source;
        item->setRow(m_row);
        item->setCurrentJob(job);
        return item;
    }

    // Runs the loop until no employee works any more.
    void runUntilIdle()
    {
        QDeadlineTimer deadline(120000);
        while (!jobs().employees().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(jobs().employees().isEmpty());
        QCoreApplication::processEvents();
    }

    QStringList log() const { return logTexts(*m_row->host->m_log); }
    QString logText() const { return log().join(u'\n'); }

    // The workspace actions asked for: "<action> <first argument>".
    QStringList workspaceActions()
    {
        QStringList actions;
        for (const QByteArray& line : read(sandbox().path("workspace.jsonl")).split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                actions.append(object.value("action").toString() + u' '
                               + object.value("arguments").toArray().first().toString());
        }
        return actions;
    }

    // Everything in the user's Trash, as paths inside it.
    QStringList trashed()
    {
        QStringList paths;
        const QString trash = sandbox().home() + "/.Trash";
        QDirIterator it(trash, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(trash).relativeFilePath(it.next());
            if (!path.startsWith(".kx-trashinfo")) // the Trash's own bookkeeping
                paths.append(path);
        }
        paths.sort();
        return paths;
    }

    // The last employee the queue made, while it is not deleted.
    workplace::packingEmployee* lastEmployee() const
    {
        return m_employees.isEmpty() ? nullptr : m_employees.last().data();
    }

    // The test's own job queue, the one the row double's window holds.
    workplace::JobQueue& jobs() const { return *m_jobs; }
    // A fresh queue in its place: what still works in the old one is
    // terminated. Its packing employees stay in sight.
    void renewJobs()
    {
        m_jobs.reset();
        m_jobs = std::make_unique<workplace::JobQueue>(workplace::SubmissionStarter{}, [this](workplace::JobQueue& queue) {
            auto employee = workplace::employeeBase::make<workplace::packingEmployee>(queue);
            m_employees.append(employee.get());
            return employee;
        });
        m_row->host->queue = m_jobs.get();
    }

    QString m_app;
    bool m_bigSur = false;
    std::shared_ptr<RowDouble> m_row = std::make_shared<RowDouble>();
    QList<QPointer<workplace::packingEmployee>> m_employees;
    std::unique_ptr<workplace::JobQueue> m_jobs;
};

} // namespace kxtest
