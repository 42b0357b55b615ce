// What the run tests share: the item view fixture (GUI, AppKit layer, kit,
// manual clock, bus), a run host double over its window, the signing services
// of the document, the sample application in the sandbox with a document for
// it, and readers of the progress list as lines of text.
#pragma once

#include "tests/app/controls/views/StackViewFixture.h"
#include "tests/app/document/runs/RunHostDouble.h"
#include "tests/app/document/runs/WholeRunKit.h"
#include "tests/support/Fixtures.h"

#include "app/core/services/FileTypes1.h"
#include "app/core/services/icons.h"
#include "app/document/preflight/checkingRow.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Label.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include <QDir>
#include <QStringList>

namespace kxtest {

class RunsTest : public StackViewTest {
protected:
    void SetUp() override
    {
        StackViewTest::SetUp();
        kx::system::installPlatformHooks();
        FileTypes1::start();
        Security::installDocumentSigningServices();
        Tarnkit::installInteractionDialogs();
        ASAccount::resetForTesting();
        host = std::make_unique<RunHostDouble>(window);
        rowWindow = std::make_shared<RowWindowDouble>(*host);
        progressRowWindows::setHost(window.get(), rowWindow);
        m_app = m_sandbox.path("In/Sample.app");
        makeSampleApp(m_app);
        window->Show();
        settle();
    }
    void TearDown() override
    {
        if (host && host->checking)
            host->checking->wait();
        progressRowWindows::setHost(window.get(), nullptr);
        ASAccount::resetForTesting();
        host.reset();
        Tarnkit::removeInteractionDialogs();
        StackViewTest::TearDown();
        icons::forgetKeptPicturesForTesting();
    }

    // A document for the sample application (or another source), on the
    // web channel with the hardened runtime on and the zip format only.
    std::shared_ptr<kestrixDocument> makeDocument(const QString& source = {})
    {
        auto doc = kestrixDocument::create();
        QString error;
        doc->sourceApp = TWSourceApplication::createWithFile(kx::FileItem(source.isEmpty() ? m_app : source), error);
        EXPECT_TRUE(doc->sourceApp) << error.toStdString();
        doc->setChannel(1);
        doc->codesigning()->setHardenRuntime(1 | 2 | 8);
        setFormats(*doc, 1);
        host->doc = doc;
        return doc;
    }
    // The archive formats of the document's current channel.
    static void setFormats(kestrixDocument& doc, qint64 formats) { wholerun::setFormats(doc, formats); }
    static void setDestination(kestrixDocument& doc, qint64 options, const QString& path)
    {
        doc.destination->value(QStringLiteral("options"), kx::ns::Number::withInteger(options).get());
        doc.destination->value(QStringLiteral("path"), kx::ns::String::make(path).get());
    }
    // A stored submission account the document names.
    std::shared_ptr<ASAccount> addAccount(kestrixDocument& doc)
    {
        auto account = ASAccount::newBlank();
        account->name = QStringLiteral("Release");
        ASAccount::allAccounts.append(account);
        doc.submission()->setAppleAccountID(account->ID);
        return account;
    }
    // A team of the kit's organisation whose roles are filled by hand.
    static std::shared_ptr<codesigningTeam> setTeam(kestrixDocument& doc)
    {
        auto team = codesigningTeam::create();
        team->name = QStringLiteral("Sample Dev Ltd");
        team->ID = QString::fromLatin1(kFixtureTeamID);
        doc.codesigning()->setTeam(std::make_shared<Security::DocumentTeam>(team));
        return team;
    }
    static std::shared_ptr<certificateProxy> proxy(qint64 status, const QString& summary)
    {
        auto made = certificateProxy::notInstalled(QStringLiteral("Role"));
        made->setStatus(status);
        made->subjectSummary = summary;
        return made;
    }
    // Every role valid.
    std::shared_ptr<codesigningTeam> setValidTeam(kestrixDocument& doc)
    {
        auto team = setTeam(doc);
        team->developerIDApplication = proxy(0, "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");
        team->developerIDInstaller = proxy(0, "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)");
        team->appStoreInstaller = proxy(0, "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)");
        return team;
    }
    static void setDefault(const QString& key, bool value)
    {
        ASSERT_TRUE(kx::ns::UserDefaults::standard().setBool(value, key).has_value());
    }

    // The rows of the progress list, top to bottom (as wholerun::describe
    // writes them).
    QStringList rows() const { return wholerun::rows(*host->progressList); }
    static QString iconName(kx::ns::Object* icon) { return wholerun::iconName(icon); }
    // The record of the job row at `index`.
    std::shared_ptr<kxdProgressItem> jobAt(std::int64_t index) const
    {
        auto* row = dynamic_cast<progressRow*>(host->progressList->item(index));
        return row ? row->item() : nullptr;
    }
    // The chain from `job` on, by name.
    static QStringList chain(std::shared_ptr<kxdProgressItem> job) { return wholerun::chain(std::move(job)); }
    QStringList queuedNames() const
    {
        QStringList names;
        for (const auto& queued : host->queued)
            names << queued.job->identifier;
        return names;
    }

    // The host's own job queue.
    workplace::JobQueue& jobs() const { return *host->jobs; }

    std::unique_ptr<RunHostDouble> host;
    std::shared_ptr<RowWindowDouble> rowWindow;
    QString m_app;
};

} // namespace kxtest
