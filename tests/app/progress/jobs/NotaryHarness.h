// What the notarization client's tests share: a scripted xcrun that answers
// each tool command from files and records how it was called (arguments, its
// own /proc/<pid>/cmdline, standard input and the password variable), and a
// fixture with an account, a job and the queue on a manual clock.
#pragma once

#include "tests/app/progress/jobs/JobDoubles.h"
#include "tests/app/submission/accounts/MemoryKeychain.h"

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/jobs/workplaceEmployees.h"

#include "platform/core/ManualClock.h"

#include "tests/support/GuiFixture.h"

#include <QString>
#include <QStringList>

#include <memory>

class ASAccount;

namespace kxtest {

// One recorded call of the scripted xcrun.
struct ToolCall {
    QStringList arguments;
    QString cmdline;
    QByteArray standardInput;
    QString passwordVariable;
};

class NotaryTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The answer of one command ("notarytool-submit", "altool--notarize-app",
    // "notarytool-info", "stapler-staple", …); `call` > 0 answers only that
    // call of the command (1 the first), 0 every call without its own.
    void answer(const QString& command, const QByteArray& output, int exitCode = 0, int call = 0);
    // Every call of `command` runs until it is stopped, answering nothing;
    // heldRunning waits until one does, and lets later calls answer again.
    void hold(const QString& command);
    bool heldRunning(const QString& command);
    QList<ToolCall> calls() const;

    // An archive job of `channel` for the sample archive at `path`.
    std::shared_ptr<kxdProgressArchive> archiveJob(const QString& path, quint64 channel = 1);
    // The job's "On Packing Completion" script, confirmed by the user: it
    // appends its one argument to a file; completionRuns reads them back.
    void withCompletionScript(kxdProgressArchive& job);
    QStringList completionRuns() const;
    // Lets child processes end and their completions arrive, until `done`.
    static bool runUntil(const std::function<bool()>& done, int milliseconds = 60000);
    QStringList log() const { return logTexts(*m_row->host->m_log); }
    // The whole text of the job's log, one string.
    QString logText() const { return log().join(u'\n'); }
    // The log's entries whole, columns and all.
    QString rawLog() const { return m_row->host->m_log->data.join(u'\n'); }

    QString answers() const { return m_sandbox.path("answers"); }

    // The test's own job queue, with the notarization client.
    workplace::JobQueue& jobs() const { return *m_jobs; }

    kx::ManualClock m_clock;
    std::unique_ptr<workplace::JobQueue> m_jobs;
    std::shared_ptr<RowDouble> m_row = std::make_shared<RowDouble>();
    std::shared_ptr<MemoryKeychain> m_keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<ASAccount> m_account;
    static constexpr const char* kPassword = "abcd-efgh-ijkl-mnop";
};

// A plist as the tools print it (the writer's header), from a dictionary body.
QByteArray plist(const QByteArray& body);

} // namespace kxtest
