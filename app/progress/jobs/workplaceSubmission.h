// Submitting archives to Apple's notary service and to App Store Connect, one
// at a time through the one submission shell, and reading the tools' answers:
// the receipt of a notarization upload (kept on the job and in the receipt
// map, then polled for a verdict), the two steps of an App Store submission,
// and every failure as the job's error with the whole answer in its log.
//
// The tools run through xcrun from argument lists. The account's password
// never appears in an argument list or a log: notarytool reads it on standard
// input, altool resolves a keychain or environment reference itself (the
// variable is set for that one child only).
#pragma once

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/packingTexts.h"

#include "platform/core/Shell.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class ASAccount;
class kxErrorObject;

namespace workplace {

using packing::kAppleSubmissionHelp;

// An error record of a submission step, pointing at the submission help.
std::shared_ptr<kxErrorObject> submissionErrorRecord(qint64 code, const QString& message);

class JobQueue;

// A shell that knows which job its command runs for, and the queue that
// holds that job.
class shellWithTag : public kx::Shell {
    Q_OBJECT
public:
    std::shared_ptr<kxdProgressItem> tag;
    JobQueue* queue = nullptr;
};

// One run of a submission tool: what runs, what reaches it outside the
// argument list, and the line a log may show.
struct ToolInvocation {
    QString program;
    QStringList arguments;
    QByteArray standardInput;
    QList<std::pair<QString, QString>> environment;
    // The command as text, values shell-quoted; carries no password.
    QString text() const;
    void startIn(kx::Shell& shell) const;
};

// The submission shell while a submission runs.
extern std::shared_ptr<shellWithTag> uploader;

// Starts the submission of `job`, which `queue` holds.
void submitToAppleStart(JobQueue& queue, const std::shared_ptr<kxdProgressArchive>& job);
void submitToAppleCompleted(shellWithTag& shell);
// Stops the submission tool running for `job`; false when none runs for it.
bool cancelSubmission(const std::shared_ptr<kxdProgressItem>& job);

// The commands of a submission (the account's password already loaded).
ToolInvocation notarytoolSubmit(const kxdProgressArchive& job, ASAccount& account);
ToolInvocation altoolNotarize(const kxdProgressArchive& job, const ASAccount& account);
ToolInvocation altoolAppStore(const kxdProgressArchive& job, const ASAccount& account, bool upload);

struct SubmissionStarter;

// The submission as a job queue's starter (the program's wiring makes its
// queue with it; so do the tests of the submission).
SubmissionStarter notarizationClient();

} // namespace workplace
