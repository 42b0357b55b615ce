// What the progress row tests share: the stack view fixture's window and list
// (AppKit layer, kit, manual clock), the file types, a document window host
// with a real log registered for the window, records and rows bound in the
// list, and a scripted fitted height for labels.
#pragma once

#include "tests/app/controls/views/StackViewFixture.h"
#include "tests/shared/kit/WorkspaceRecord.h"

#include "app/controls/small/windowLog.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/labelMeasuring.h"
#include "app/progress/rows/progressRow.h"
#include "app/progress/rows/progressRowWindow.h"

#include "tests/support/OwnJobQueue.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/icons.h"

#include "platform/foundation/Class.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <optional>

namespace kxtest {

class HostDouble : public progressRowWindow {
public:
    windowLog* log() override { return m_log.get(); }
    bool isBusy() const override { return busy; }
    std::shared_ptr<kestrixDocument> document() const override { return m_document; }
    std::int64_t sharingDelegate() const override { return 0; }
    workplace::JobQueue& jobs() override { return *queue; }

    std::shared_ptr<windowLog> m_log = std::make_shared<windowLog>();
    // The test's own queue.
    workplace::JobQueue* queue = nullptr;
    std::shared_ptr<kestrixDocument> m_document;
    bool busy = false;
};

class RowsTest : public StackViewTest {
protected:
    void SetUp() override
    {
        StackViewTest::SetUp();
        FileTypes1::start();
        m_jobs = std::make_unique<workplace::JobQueue>();
        host->queue = m_jobs.get();
        labelMeasuring::install();
        record = std::make_unique<WorkspaceRecord>(m_sandbox);
        makeView(600, 500);
        progressRowWindows::setHost(window.get(), host);
        show();
    }
    void TearDown() override
    {
        if (m_replacedFits)
            kx::ns::Class::named(QStringLiteral("NSTextField"))->replaceMethod("sizeThatFits:", *m_replacedFits);
        progressRowWindows::setHost(window.get(), nullptr);
        m_jobs.reset();
        StackViewTest::TearDown();
        // The stock pictures are kept in statics that outlive the handle
        // registry at exit; let them go while it still exists.
        icons::forgetKeptPicturesForTesting();
    }

    // Every label answers this height for its text, whatever its width.
    void scriptFittedHeight(double height)
    {
        auto previous = kx::ns::Class::named(QStringLiteral("NSTextField"))
                            ->replaceMethod("sizeThatFits:", [height](kx::ns::Handle, const QByteArray&, const QVariantList& a) {
                                return QVariant::fromValue(QSizeF(a.value(0).toSizeF().width(), height));
                            });
        if (!m_replacedFits)
            m_replacedFits = previous;
    }

    // A row appended to the list and bound to the record.
    progressRow* bind(const std::shared_ptr<kxdProgressItem>& item)
    {
        auto* row = new progressRow();
        view->append(row, false);
        settle();
        row->item(item);
        return row;
    }
    static std::shared_ptr<kxdProgressItem> job(qint64 jobID, const QString& identifier = QStringLiteral("Sample.app"))
    {
        auto item = std::make_shared<kxdProgressItem>();
        item->identifier = identifier;
        item->bundleVersion = QStringLiteral("1.2");
        item->setCurrentJob(jobID);
        return item;
    }
    static std::shared_ptr<kxdProgressArchive> archive(qint64 jobID, const QString& identifier = QStringLiteral("Sample.zip"))
    {
        auto item = std::make_shared<kxdProgressArchive>();
        item->identifier = identifier;
        item->bundleVersion = QStringLiteral("1.2");
        item->setCurrentJob(jobID);
        return item;
    }
    // A minimal application bundle in the scratch folder.
    QString makeApp(const QString& name, const QString& folder = {})
    {
        const QString path = (folder.isEmpty() ? m_sandbox.scratch() : folder) + u'/' + name;
        QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
        QFile plist(path + QStringLiteral("/Contents/Info.plist"));
        plist.open(QIODevice::WriteOnly);
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>com.example.sample</string>"
                    "<key>CFBundleExecutable</key><string>Sample</string></dict></plist>\n");
        return path;
    }
    QString makeFile(const QString& name, const QByteArray& bytes = "data")
    {
        const QString path = m_sandbox.scratch() + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // The test's own job queue, the one the host holds.
    workplace::JobQueue& jobs() const { return *m_jobs; }

    std::unique_ptr<workplace::JobQueue> m_jobs;
    std::shared_ptr<HostDouble> host = std::make_shared<HostDouble>();
    std::unique_ptr<WorkspaceRecord> record;

private:
    std::optional<kx::ns::Implementation> m_replacedFits;
};

} // namespace kxtest
