// One pre-flight check run by itself on the test's thread: a thread without a
// window over a document whose source is a bundle in the sandbox, the check
// called directly (its inventory, when it needs one, is listed synchronously
// right there), and the records it posted read back in order as
// "kind: text @level [function]" lines.
#pragma once

#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bridge/Foundation.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"

#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>

namespace kxtest {

// The checks made callable from a test.
class CheckedThread : public kx4CheckingThread {
public:
    using kx4CheckingThread::checkBundleStructure;
    using kx4CheckingThread::checkCodesigning;
    using kx4CheckingThread::checkDestDisk;
    using kx4CheckingThread::checkDestFolder;
    using kx4CheckingThread::checkEntitlements;
    using kx4CheckingThread::checkExecutables;
    using kx4CheckingThread::checkIcon;
    using kx4CheckingThread::checkInfoPlist;
    using kx4CheckingThread::checkPacking;
    using kx4CheckingThread::checkPackingDMG;
    using kx4CheckingThread::checkPackingPKG;
    using kx4CheckingThread::checkProvisionProfile;
    using kx4CheckingThread::checkSubmission;
    using kx4CheckingThread::checkSymlinks;
    using kx4CheckingThread::validateFolderItem;
    using kx4CheckingThread::checkInfoPlist_exportedUTIs;
    using kx4CheckingThread::checkInfoPlist_docTypes;
    using kx4CheckingThread::checkExecutablesRequiringEntitlements;
};

class CheckTest : public GuiTest {
protected:
    std::shared_ptr<CheckedThread> thread;
    std::shared_ptr<kestrixDocument> document;
    // Every record posted since the last renew(), in order.
    QList<kx::Dictionary> records;
    // What a check raised: the exception's class and message.
    QString raised;

    void SetUp() override
    {
        GuiTest::SetUp();
        kx::LocalizedText::setCurrentLanguage("en");
        // The program's start-up: the Foundation class table the document's
        // values need, and the workspace that tells the source's kind.
        Foundation::init();
        AppKit::consoleInit();
        document = kestrixDocument::create();
        renew();
    }

    // A new thread for the next check; the document as it stands now.
    void renew()
    {
        thread = std::make_shared<CheckedThread>();
        records.clear();
        raised.clear();
        QObject::connect(thread.get(), &kx::Thread::userInterfaceUpdate, thread.get(),
                         [this](const kx::Dictionary& record) { records << record; });
        relink();
    }
    // The thread reads a copy of the document made here: call after edits.
    void relink() { thread->scriptEditor({nullptr, {}, nullptr, {}, document}); }

    // The sample application (or a variant of it) at x/<name> in the sandbox.
    QString sampleApp(const QString& name = QStringLiteral("Sample.app"), const QString& variant = {})
    {
        QDir().mkpath(m_sandbox.path("x"));
        const QString app = m_sandbox.path("x/" + name);
        makeSampleApp(app, variant);
        return app;
    }

    // The document's source application, then a new thread over it.
    void setSource(const QString& path)
    {
        QString error;
        document->sourceApp = TWSourceApplication::createWithPath(path, error);
        ASSERT_TRUE(document->sourceApp) << error.toStdString();
        renew();
    }

    // Calls the check on this thread and lets its records arrive. What it
    // raises is kept in `raised` (a run would end there).
    void check(const std::function<void(CheckedThread&)>& call)
    {
        try {
            call(*thread);
        } catch (const kx::RuntimeException& error) {
            raised = error.className() + ": " + error.message();
        }
        // Records travel through the event queue even from this thread.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    // The records as lines, logs left out unless asked for:
    // "error: message; explanation @3 [checkIcon]", "append: text [checkIcon]".
    QStringList posted(bool withLogs = false) const
    {
        QStringList lines;
        for (const kx::Dictionary& record : records) {
            for (const QString kind : {"log", "updateTitle", "append", "error", "appendWithCheck"}) {
                if (!record.hasKey(kind) || (kind == QLatin1String("log") && !withLogs))
                    continue;
                QString line = kind + ": " + record.value(kind).toString();
                if (record.hasKey("errorLevel"))
                    line += " @" + record.value("errorLevel").toString();
                lines << line + " [" + record.value("function").toString().section('.', -1) + "]";
            }
        }
        return lines;
    }

    static void writeFile(const QString& path, const QByteArray& bytes = "text\n")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static void runTool(const QString& program, const QStringList& arguments, const QString& folder = {})
    {
        QProcess process;
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    }

    // A property list written by python3's plistlib ("xml" or "binary").
    static void writePlist(const QString& path, const QString& pythonDict, const QString& format = "xml")
    {
        QDir().mkpath(QFileInfo(path).path());
        const QString script = "import plistlib,sys\n"
                               "d=" + pythonDict + "\n"
                               "open(sys.argv[1],'wb').write(plistlib.dumps(d, fmt=plistlib.FMT_"
                               + (format == "binary" ? "BINARY" : "XML") + "))\n";
        runTool("python3", {"-c", script, path});
    }
};

} // namespace kxtest
