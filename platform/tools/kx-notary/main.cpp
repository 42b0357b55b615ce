// kx-notary: administers the local notary service.
//   kx-notary add-account <apple id> <team id>      (the password on standard input)
//   kx-notary register <apple id> <bundle identifier>
//   kx-notary add-provider <apple id> <long name> <short name>
//   kx-notary set <in-progress-polls|history-page-size|log-base-url|fault> <value>
//   kx-notary settings
//   kx-notary submissions
// The service folder is $KX_NOTARY_SERVICE (default ~/.kx-notary-service).
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/notary/NotaryService.h"
#include "platform/tools/notary/ToolOutput.h"

#include <QCoreApplication>

using namespace kx::notary;
using kx::tools::writeErr;
using kx::tools::writeOut;

namespace {

// Returns 64, the conventional exit status for a wrong command line, which a script can tell from
// the 1 of a command that was understood but failed.
int usage()
{
    writeErr(QByteArray("usage: kx-notary add-account <apple id> <team id>   (password on standard input)\n"
                        "       kx-notary register <apple id> <bundle identifier>\n"
                        "       kx-notary add-provider <apple id> <long name> <short name>\n"
                        "       kx-notary set in-progress-polls|history-page-size|log-base-url|fault <value>\n"
                        "       kx-notary settings\n"
                        "       kx-notary submissions\n"
                        "faults: none, connect-timeout, agreement, internal, record-not-found\n"));
    return 64;
}

// Turns the outcome of a command that changes the service into the exit status: success prints
// nothing and gives 0, an error goes to standard error and gives 1.
int finish(const kx::Expected<void>& result)
{
    if (!result) {
        writeErr(QStringLiteral("kx-notary: %1\n").arg(result.error()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    // Has to come before first() below, which needs a non-empty list.
    if (arguments.isEmpty())
        return usage();
    NotaryService service;
    // Asked before any command is looked at, so a refused service folder ends even the commands
    // that only print, with status 1.
    if (const QString refused = service.folderRefusal(); !refused.isEmpty()) {
        writeErr(QStringLiteral("kx-notary: %1\n").arg(refused).toUtf8());
        return 1;
    }
    const QString& command = arguments.first();
    // The counts include the command word itself: add-account with its two values makes 3. A known
    // command with the wrong number of values matches no branch and ends at the usage text.
    if (command == QStringLiteral("add-account") && arguments.size() == 3) {
        // Read from standard input, the password never appears in the argument list, where other
        // processes could see it. An empty one stops here, before the service is called.
        const QByteArray password = passwordFromStandardInput();
        if (password.isEmpty()) {
            writeErr(QByteArray("kx-notary: give the password on standard input\n"));
            return 1;
        }
        return finish(service.addAccount(arguments[1], arguments[2], password));
    }
    if (command == QStringLiteral("register") && arguments.size() == 3)
        return finish(service.registerIdentifier(arguments[1], arguments[2]));
    if (command == QStringLiteral("add-provider") && arguments.size() == 4)
        return finish(service.addProvider(arguments[1], arguments[2], arguments[3]));
    if (command == QStringLiteral("set") && arguments.size() == 3)
        return finish(service.setSetting(arguments[1], arguments[2]));
    if (command == QStringLiteral("settings") && arguments.size() == 1) {
        const Settings settings = service.settings();
        // The two texts are filled in by one arg() call, in a single pass, so a percent sequence
        // in the URL, such as %20, is not taken for a place marker.
        writeOut(QStringLiteral("in-progress-polls\t%1\nhistory-page-size\t%2\nlog-base-url\t%3\nfault\t%4\n")
                     .arg(settings.inProgressPolls)
                     .arg(settings.historyPageSize)
                     .arg(settings.logBaseUrl, faultName(settings.fault))
                     .toUtf8());
        return 0;
    }
    if (command == QStringLiteral("submissions") && arguments.size() == 1) {
        // One tab-separated line for each submission; with none, nothing is printed and the status
        // is still 0.
        for (const Submission& submission : service.submissions())
            writeOut(QStringLiteral("%1\t%2\t%3\t%4\t%5\tpolls=%6\n")
                         .arg(submission.id, submission.created.toString(Qt::ISODate), submission.appleId, submission.name,
                              NotaryService::verdictText(submission.judged))
                         .arg(submission.polls)
                         .toUtf8());
        return 0;
    }
    return usage();
}
