// The local notary service's state file (accounts, settings, submissions),
// as the notarization tools read it for every request: settings, each
// submission's status, poll and developer log, each account's team and
// providers, tickets. Besides not crashing or hanging: whatever the state
// names (submission ids are its keys), the service reads and writes inside
// its own folder only. Credentials are not checked here: the state sets the
// digest's iteration count, which the service's own writer fixes.

#include "platform/tools/notary/NotaryService.h"

#include "tests/fuzz/FuzzHome.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kxfuzz::listing;
using kxfuzz::write;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::notary;
    const QByteArray state(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString work = kxfuzz::freshWorkFolder();
    const QString folder = work + QStringLiteral("/service");
    write(folder + QStringLiteral("/state.json"), state);
    write(work + QStringLiteral("/outside/log.json"), "{}");
    write(folder + QStringLiteral("/tickets/0123456789abcdef0123456789abcdef01234567"), "ticket");
    qputenv("KX_NOTARY_AUTHORITY", QFile::encodeName(work + QStringLiteral("/no-authority")));
    const QStringList before = listing(work, folder);

    NotaryService service(folder);
    (void)service.settings();
    const QJsonObject parsed = QJsonDocument::fromJson(state).object();
    for (const QString& appleId : parsed.value(QStringLiteral("accounts")).toObject().keys()) {
        (void)service.teamOf(appleId);
        (void)service.providersOf(appleId);
    }
    for (const Submission& submission : service.submissions()) {
        (void)service.submission(submission.id, submission.appleId);
        (void)service.developerLog(submission.id, submission.appleId);
        Verdict told = Verdict::InProgress;
        (void)service.query(submission.id, submission.appleId, told);
        (void)service.developerLog(submission.id, submission.appleId);
    }
    for (const QString& id : parsed.value(QStringLiteral("submissions")).toObject().keys())
        (void)service.developerLog(id, QString());
    (void)service.ticket(QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567"));
    (void)service.ticket(QStringLiteral("../outside/log.json"));
    if (listing(work, folder) != before)
        std::abort();
    return 0;
}
