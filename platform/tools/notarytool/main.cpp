// notarytool: submit, info, log and history against the local notary service.
//   notarytool submit <file> --apple-id <id> [--password <p>] --team-id <team> [--wait]
//   notarytool info <id> … | log <id> [<output file>] … | history …
//   --output-format text|json|plist (plist and json carry the same keys)
// In text form a waited-for submission that is not accepted lists the
// developer log's issues after its status.
//
// Credentials: without --password the password is the first line of standard
// input. That is the channel to use: an argument list can be read by every
// process of the machine, standard input only by this one.
#include "platform/foundation/Array.h"
#include "platform/foundation/String.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/notary/NotaryService.h"
#include "platform/tools/notary/ToolOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

using namespace kx;
using namespace kx::notary;
using kx::tools::writeErr;
using kx::tools::writeOut;
namespace believed = kx::tools::believed;

namespace {

// Exit status usage() returns for a refused command line. Failures met after that, in credentials,
// service or files, return believed::kNotarytoolFailureStatus instead.
constexpr int kUsageStatus = 64;

// What parse() gathers from the command line. An empty string means the option was not given, so
// main() can test for missing ones with isEmpty().
struct Options {
    QString command;
    QStringList operands;
    QString appleId;
    // Unset means --password was absent and standard input is to be read; set but empty means an
    // empty password was passed. main() treats the two differently, so the optional must stay.
    std::optional<QByteArray> password;
    QString teamId;
    QString keychainProfile;
    QString format = QStringLiteral("text");
    bool wait = false;
};

// Returns the exit status as well as printing, so main() can return the call directly and parse()
// can store the result in its status argument.
int usage(const QString& problem)
{
    writeErr(QStringLiteral("Error: %1\nUsage: notarytool <subcommand> [options]\n"
                            "  Subcommands: submit, info, log, history\n").arg(problem));
    return kUsageStatus;
}

// Returns the base Object type, so that strings fit as values in the same dictionary literals that
// also hold an array.
ns::Ref<ns::Object> text(const QString& value)
{
    return ns::String::make(value);
}

// The closing Z is literal text in the pattern, so the date must be converted to UTC first. A
// local 14:05:09.007 two hours ahead of UTC ends as T12:05:09.007Z.
QString isoDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Callers prepare both forms, the dictionary and the text, and the format picks one here. parse()
// has already rejected other format names, so the last branch means text. The constant 0 lets
// main() end a successful command with return print(...).
int print(const Options& options, const ns::Ref<ns::Dictionary>& answer, const QString& textForm)
{
    if (options.format == QStringLiteral("plist"))
        writeOut(plistText(*answer));
    else if (options.format == QStringLiteral("json"))
        writeOut(jsonText(*answer));
    else
        writeOut(textForm.toUtf8());
    return 0;
}

// Turns a fault that access() reported into its message and exit status. The switch has no default
// and lists each value by name, so a compiler that warns about unhandled enum values will point
// here when a Fault is added.
int fault(Fault which)
{
    switch (which) {
    case Fault::ConnectTimeout: writeErr(QByteArray(believed::kNotarytoolTimeout)); break;
    case Fault::Agreement: writeErr(QByteArray(believed::kNotarytool403)); break;
    case Fault::Internal: writeErr(QByteArray(believed::kNotarytool500)); break;
    case Fault::RecordNotFound:
    case Fault::None: break;
    }
    return believed::kNotarytoolFailureStatus;
}

// The developer log's issues, one line each ("  issue: <path>: <message>").
QString issueLines(const QByteArray& developerLog)
{
    QString lines;
    // Bytes that are not JSON, an empty log, or one whose "issues" is absent or null end as an
    // empty array through Qt's fallbacks. The function then returns an empty string and the status
    // is shown without issues.
    const QJsonArray issues = QJsonDocument::fromJson(developerLog).object().value(QStringLiteral("issues")).toArray();
    for (const QJsonValue& value : issues) {
        const QJsonObject issue = value.toObject();
        // Both values go into one arg() call because chained calls would scan inserted text again:
        // a path containing "%2" would then swallow the message.
        lines += QStringLiteral("  issue: %1: %2\n")
                     .arg(issue.value(QStringLiteral("path")).toString(), issue.value(QStringLiteral("message")).toString());
    }
    return lines;
}

// Gives the options, or nothing with the exit status in `status`, which is left alone on success.
// Options and bare words may be mixed: "submit a.zip --team-id T --wait" and "--wait submit
// --team-id T a.zip" give the same result. Whether the command exists and has what it needs is
// checked in main().
std::optional<Options> parse(const QStringList& arguments, int& status)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Takes the following argument as the option's value and moves the loop index past it, so
        // the value is not read again as a command or operand. With nothing left it returns false
        // and leaves the target untouched.
        auto value = [&](QString& into) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments[++i];
            return true;
        };
        bool ok = true;
        if (argument == QStringLiteral("--apple-id")) {
            ok = value(options.appleId);
        } else if (argument == QStringLiteral("--password")) {
            QString password;
            ok = value(password);
            options.password = password.toUtf8();
        } else if (argument == QStringLiteral("--team-id")) {
            ok = value(options.teamId);
        } else if (argument == QStringLiteral("--keychain-profile") || argument == QStringLiteral("-p")) {
            ok = value(options.keychainProfile);
        } else if (argument == QStringLiteral("--output-format") || argument == QStringLiteral("-f")) {
            ok = value(options.format);
            // The leading ok matters: for a trailing "-f" without a value the format still holds
            // its default "text", which would pass the comparison by itself.
            ok = ok && (options.format == QStringLiteral("text") || options.format == QStringLiteral("json")
                        || options.format == QStringLiteral("plist"));
        } else if (argument == QStringLiteral("--wait")) {
            options.wait = true;
        } else if (argument == QStringLiteral("--verbose") || argument == QStringLiteral("--no-progress")) {
        } else if (argument.startsWith(QStringLiteral("-"))) {
            // This test has to follow the known options and precede the bare words; otherwise a
            // mistyped option would become the command or a file name.
            status = usage(QStringLiteral("Unknown option '%1'").arg(argument));
            return std::nullopt;
        } else if (options.command.isEmpty()) {
            options.command = argument;
        } else {
            options.operands.append(argument);
        }
        if (!ok) {
            // The reference was bound before the index moved, so the message names the option and
            // not its value: "-f xml" reports '-f'.
            status = usage(QStringLiteral("Missing or invalid value for '%1'").arg(argument));
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before arguments() is called below; mid(1) then drops the program's own name.
    QCoreApplication application(argc, argv);
    int status = 0;
    std::optional<Options> parsed = parse(application.arguments().mid(1), status);
    if (!parsed)
        return status;
    Options& options = *parsed;
    static const QStringList commands = {QStringLiteral("submit"), QStringLiteral("info"), QStringLiteral("log"),
                                         QStringLiteral("history")};
    // The code after the history branch tells only info from the rest and treats the rest as log.
    // A subcommand added to this list therefore needs its own branch before that point.
    if (!commands.contains(options.command))
        return usage(options.command.isEmpty() ? QStringLiteral("Missing subcommand")
                                               : QStringLiteral("Unknown subcommand '%1'").arg(options.command));
    // After this check operands.first() is valid for submit, info and log. history takes no
    // operand, so it is exempt.
    if (options.command != QStringLiteral("history") && options.operands.isEmpty())
        return usage(QStringLiteral("Missing expected argument"));
    if (!options.keychainProfile.isEmpty()) {
        // Profiles are stored by notarytool store-credentials, which this machine has not run.
        writeErr(QStringLiteral("Error: No Keychain password item found for profile: %1\n").arg(options.keychainProfile));
        return believed::kNotarytoolFailureStatus;
    }
    if (options.appleId.isEmpty() || options.teamId.isEmpty())
        return usage(QStringLiteral("Missing --apple-id or --team-id"));
    // Standard input is touched only when --password was absent, so a run that passes one does not
    // wait for input.
    if (!options.password)
        options.password = passwordFromStandardInput();
    if (options.password->isEmpty()) {
        writeErr(QByteArray(believed::kNotarytoolNoPassword));
        return believed::kNotarytoolFailureStatus;
    }

    NotaryService service;
    // Asked before access(), so a refused folder is reported as itself and not as a credentials
    // failure.
    if (const QString refused = service.folderRefusal(); !refused.isEmpty()) {
        writeErr(QStringLiteral("Error: %1\n").arg(refused).toUtf8());
        return believed::kNotarytoolFailureStatus;
    }
    // Filled in by access() and read only when that returns AccessResult::Fault, to choose the
    // message in fault().
    Fault pending = Fault::None;
    const AccessResult access = service.access(options.appleId, *options.password, options.teamId, pending);
    if (access == AccessResult::Fault)
        return fault(pending);
    if (access == AccessResult::BadCredentials) {
        writeErr(QByteArray(believed::kNotarytool401));
        return believed::kNotarytoolFailureStatus;
    }

    if (options.command == QStringLiteral("submit")) {
        // Made absolute once, so the service, the messages and the printed "path" all use the same
        // name whatever folder the tool was run in.
        const QString path = QFileInfo(options.operands.first()).absoluteFilePath();
        if (!QFileInfo(path).isFile()) {
            writeErr(QStringLiteral("Error: File not found: %1\n").arg(path));
            return believed::kNotarytoolFailureStatus;
        }
        auto submission = service.submit(path, options.appleId, options.teamId);
        if (!submission) {
            writeErr(QStringLiteral("Error: %1\n").arg(submission.error()));
            return believed::kNotarytoolFailureStatus;
        }
        const qint64 size = QFileInfo(path).size();
        // The C locale keeps the size the same under any user settings, and the SI form counts in
        // thousands without decimals: 1234567 bytes show as "1 MB".
        QString lines = QStringLiteral("Conducting pre-submission checks for %1 and initiating connection to the Apple notary service...\n"
                                       "Submission ID received\n  id: %2\n"
                                       "Upload progress: 100.00% (%3 of %3)\n"
                                       "Successfully uploaded file\n  id: %2\n  path: %4\n")
                            .arg(submission->name, submission->id, QLocale::c().formattedDataSize(size, 0, QLocale::DataSizeSIFormat), path);
        // Without --wait the run ends before any query, so no verdict is printed, just the id to
        // ask about later.
        if (!options.wait)
            return print(options,
                         ns::Dictionary::make({{QStringLiteral("id"), text(submission->id)},
                                               {QStringLiteral("message"), text(QStringLiteral("Successfully uploaded file"))},
                                               {QStringLiteral("path"), text(path)}}),
                         lines);
        lines += QStringLiteral("Waiting for processing to complete. Wait timeout is set to 3600.0 second(s).\n");
        Verdict told = Verdict::InProgress;
        // The service answers at once; the waiting is its count of polls.
        bool waited = false;
        // query() has to come first in the condition, since it updates `told` before the
        // comparison. If two queries say in progress and the third gives a verdict, the body runs
        // twice, yet the progress line is added once. A query that returns nothing also ends the
        // loop.
        while (service.query(submission->id, options.appleId, told) && told == Verdict::InProgress)
            waited = true;
        if (waited)
            lines += QStringLiteral("Current status: In Progress...\n");
        lines += QStringLiteral("Current status: %1........Processing complete\n  id: %2\n  status: %1\n")
                     .arg(NotaryService::verdictText(told), submission->id);
        // Not accepted: the text form says why, from the developer log.
        if (told == Verdict::Invalid)
            lines += issueLines(service.developerLog(submission->id, options.appleId).value_or(QByteArray()));
        // print() returns 0 whatever the verdict, so a caller has to read "status" to learn
        // whether the submission was accepted.
        return print(options,
                     ns::Dictionary::make({{QStringLiteral("id"), text(submission->id)},
                                           {QStringLiteral("status"), text(NotaryService::verdictText(told))},
                                           {QStringLiteral("message"), text(QStringLiteral("Processing complete"))}}),
                     lines);
    }

    if (options.command == QStringLiteral("history")) {
        QList<ns::Ref<ns::Object>> entries;
        QString lines = QStringLiteral("Successfully received submission history.\n");
        const QList<Submission> all = service.submissions();
        // Walks the list from its end, so the last stored submission is shown first. Submissions
        // of other Apple IDs are skipped; with none left the answer holds an empty array and the
        // text form just its heading.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->appleId != options.appleId)
                continue;
            // The shown status is worked out from the stored poll count, not through query(). With
            // inProgressPolls at 2, counts 0 to 2 show as in progress and 3 shows the judged
            // verdict.
            const QString shown = it->polls <= service.settings().inProgressPolls ? NotaryService::verdictText(Verdict::InProgress)
                                                                                   : NotaryService::verdictText(it->judged);
            entries.append(ns::Dictionary::make({{QStringLiteral("createdDate"), text(isoDate(it->created))},
                                                 {QStringLiteral("id"), text(it->id)},
                                                 {QStringLiteral("name"), text(it->name)},
                                                 {QStringLiteral("status"), text(shown)}}));
            lines += QStringLiteral("  --------------------------------------------------\n  createdDate: %1\n  id: %2\n  name: %3\n  status: %4\n")
                         .arg(isoDate(it->created), it->id, it->name, shown);
        }
        return print(options,
                     ns::Dictionary::make({{QStringLiteral("history"), ns::Array::make(entries)},
                                           {QStringLiteral("message"), text(QStringLiteral("Successfully received submission history."))}}),
                     lines);
    }

    const QString id = options.operands.first();
    if (options.command == QStringLiteral("info")) {
        Verdict told = Verdict::InProgress;
        // The same call the wait loop of submit makes, here once: info reports the present state,
        // which may still be in progress.
        const std::optional<Submission> submission = service.query(id, options.appleId, told);
        if (!submission) {
            writeErr(QString::fromLatin1(believed::kNotarytoolUnknownSubmission).arg(id));
            return believed::kNotarytoolFailureStatus;
        }
        const QString status = NotaryService::verdictText(told);
        return print(options,
                     ns::Dictionary::make({{QStringLiteral("createdDate"), text(isoDate(submission->created))},
                                           {QStringLiteral("id"), text(id)},
                                           {QStringLiteral("message"), text(QStringLiteral("Successfully received submission info"))},
                                           {QStringLiteral("name"), text(submission->name)},
                                           {QStringLiteral("status"), text(status)}}),
                     QStringLiteral("Successfully received submission info\n  createdDate: %1\n  id: %2\n  name: %3\n  status: %4\n")
                         .arg(isoDate(submission->created), id, submission->name, status));
    }

    // log: the developer log itself, or into a file when one is named.
    const std::optional<QByteArray> log = service.developerLog(id, options.appleId);
    if (!log) {
        writeErr(QStringLiteral("Error: Submission log is not yet available or submissionId does not exist.\n  id: %1\n").arg(id));
        return believed::kNotarytoolFailureStatus;
    }
    if (options.operands.size() > 1) {
        QSaveFile file(options.operands[1]);
        // The order of the tests is the order of the work. QSaveFile writes to a temporary file
        // and replaces the target in commit(), so a failed or short write leaves an existing file
        // as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(*log) != log->size() || !file.commit()) {
            writeErr(QStringLiteral("Error: %1: %2\n").arg(options.operands[1], file.errorString()));
            return believed::kNotarytoolFailureStatus;
        }
        return print(options,
                     ns::Dictionary::make({{QStringLiteral("id"), text(id)},
                                           {QStringLiteral("location"), text(QFileInfo(options.operands[1]).absoluteFilePath())},
                                           {QStringLiteral("message"), text(QStringLiteral("Successfully downloaded submission log"))}}),
                     QStringLiteral("Successfully downloaded submission log\n  id: %1\n  location: %2\n")
                         .arg(id, QFileInfo(options.operands[1]).absoluteFilePath()));
    }
    // Written as the service gave it; --output-format has no effect on a log sent to standard
    // output.
    writeOut(*log);
    return 0;
}
