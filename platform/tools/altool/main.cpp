// altool: the older notarization path and the App Store's uploads.
//   altool --notarize-app -f <file> --primary-bundle-id <id> -u <user> -p <password ref> [--asc-provider <p>]
//   altool --notarization-info <uuid> -u <user> -p <password ref>
//   altool --validate-app -f <pkg> -t osx -u <user> -p <password ref>
//   altool --upload-app -f <pkg> -t osx -u <user> -p <password ref>
//   altool --list-providers -u <user> -p <password ref>
//   --output-format xml prints property lists; otherwise the same as text.
//
// The password is a reference altool resolves itself: "@keychain:<service>"
// (a generic-password item of the login keychain, account = the user) or
// "@env:<variable>". A literal password is refused: it would sit in the
// argument list, which every process of the machine can read.
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/GenericPassword.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/notary/NotaryService.h"
#include "platform/tools/notary/ToolOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUuid>

using namespace kx;
using namespace kx::notary;
using kx::tools::writeErr;
using kx::tools::writeOut;
namespace believed = kx::tools::believed;

namespace {

constexpr int kUsageStatus = 64;

struct Options {
    QString action;      // "notarize-app", "notarization-info", "validate-app", "upload-app", "list-providers"
    QString operand;     // the request id of --notarization-info
    QString file;
    QString bundleId;
    QString user;
    QString passwordReference;
    QString format;
};

ns::Ref<ns::Object> text(const QString& value)
{
    return ns::String::make(value);
}

void print(const Options& options, const ns::Ref<ns::Dictionary>& answer)
{
    if (options.format == QStringLiteral("xml")) {
        writeOut(plistText(*answer));
        return;
    }
    // Text form: the messages a person reads.
    if (auto message = answer->objectForKey(QStringLiteral("success-message")))
        writeOut((message->description() + QLatin1Char('\n')).toUtf8());
    if (auto upload = ns::refCast<ns::Dictionary>(answer->objectForKey(QStringLiteral("notarization-upload"))))
        writeOut(QStringLiteral("RequestUUID = %1\n").arg(upload->objectForKey(QStringLiteral("RequestUUID"))->description()).toUtf8());
    if (auto info = ns::refCast<ns::Dictionary>(answer->objectForKey(QStringLiteral("notarization-info")))) {
        // Keys right-aligned on their colons, after a blank line.
        qsizetype width = 0;
        for (const QString& key : info->keys())
            width = std::max(width, key.size() + 1);
        writeOut("\n");
        for (const QString& key : info->keys())
            writeOut(QStringLiteral("%1 %2\n").arg((key + u':').rightJustified(width), info->objectForKey(key)->description()).toUtf8());
    }
}

int usage(const QString& problem);

// The account's requests, newest first, as the text table a person reads:
// date, request id, status, code and message in fixed columns, a page at a time.
int printHistory(const NotaryService& service, const Options& options)
{
    bool number = false;
    const int page = options.operand.toInt(&number);
    if (!number || page < 0)
        return usage(QStringLiteral("Invalid page '%1'.").arg(options.operand));
    QList<Submission> mine;
    for (const Submission& submission : service.submissions())
        if (submission.appleId.compare(options.user, Qt::CaseInsensitive) == 0)
            mine.prepend(submission);
    const Settings settings = service.settings();
    const int pageSize = std::max(1, settings.historyPageSize);
    QString out = QString::fromUtf8(believed::kAltoolHistorySuccess) + QStringLiteral("\n\n");
    out += QStringLiteral("   Notarization History - page %1\n\n").arg(page);
    const auto row = [](const QString& date, const QString& id, const QString& status, const QString& code,
                        const QString& message) {
        return date.leftJustified(25) + u' ' + id.leftJustified(36) + u' ' + status.leftJustified(11) + u' '
            + code.leftJustified(11) + u' ' + message + u'\n';
    };
    out += row(QStringLiteral("Date"), QStringLiteral("RequestUUID"), QStringLiteral("Status"), QStringLiteral("Status Code"),
               QStringLiteral("Status Message"));
    out += QString(25, u'-') + u' ' + QString(36, u'-') + u' ' + QString(11, u'-') + u' ' + QString(11, u'-') + u' '
        + QString(30, u'-') + u'\n';
    const qsizetype first = qsizetype(page) * pageSize;
    for (qsizetype i = first; i < std::min(mine.size(), first + pageSize); ++i) {
        const Submission& s = mine.at(i);
        const bool running = s.polls < settings.inProgressPolls;
        const bool accepted = s.judged == Verdict::Accepted;
        out += row(s.created.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000"), s.id,
                   running ? QStringLiteral("in progress") : accepted ? QStringLiteral("success") : QStringLiteral("invalid"),
                   running ? QString() : accepted ? QStringLiteral("0") : QStringLiteral("2"),
                   running ? QString() : accepted ? QStringLiteral("Package Approved") : QStringLiteral("Package Invalid"));
    }
    if (first + pageSize < mine.size())
        out += QStringLiteral("\nNext page value: %1\n").arg(page + 1);
    writeOut(out.toUtf8());
    return 0;
}

// The account's providers as the local service keeps them (by default one,
// named by the account's team).
void printProviders(const Options& options, const QString& teamId, const QList<Provider>& known)
{
    const auto providers = ns::Array::makeMutable();
    for (const Provider& provider : known) {
        const QString publicId =
            QUuid::createUuidV5(QUuid(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}")), provider.shortName)
                .toString(QUuid::WithoutBraces);
        providers->addObject(ns::Dictionary::make({{QString::fromUtf8(believed::kAltoolProviderName), text(provider.longName)},
                                                   {QString::fromUtf8(believed::kAltoolProviderShortname), text(provider.shortName)},
                                                   {QString::fromUtf8(believed::kAltoolProviderPublicID), text(publicId)},
                                                   {QString::fromUtf8(believed::kAltoolProviderTeamID), text(teamId)}}));
    }
    if (options.format == QStringLiteral("xml")) {
        writeOut(plistText(*ns::Dictionary::make(
            {{QStringLiteral("os-version"), text(QStringLiteral("14.5.0"))},
             {QString::fromUtf8(believed::kAltoolProvidersKey), providers},
             {QStringLiteral("success-message"), text(QString::fromUtf8(believed::kAltoolListProvidersSuccess))},
             {QStringLiteral("tool-version"), text(QStringLiteral("4.071.1221"))}})));
        return;
    }
    QString table = QStringLiteral("ProviderName\tProviderShortname\tPublicID\tWWDRTeamID\n");
    for (const auto& element : providers->objects()) {
        const auto provider = ns::refCast<ns::Dictionary>(element);
        QStringList fields;
        for (const char* key : {believed::kAltoolProviderName, believed::kAltoolProviderShortname,
                                believed::kAltoolProviderPublicID, believed::kAltoolProviderTeamID})
            fields << provider->objectForKey(QString::fromUtf8(key))->description();
        table += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    writeOut(table.toUtf8());
}

int productError(const Options& options, int code, const QString& message, const QString& reason)
{
    const auto userInfo = ns::Dictionary::make({{QStringLiteral("NSLocalizedDescription"), text(message)},
                                                {QStringLiteral("NSLocalizedFailureReason"), text(reason)}});
    const auto error = ns::Dictionary::make({{QStringLiteral("code"), ns::Number::withInteger(code)},
                                             {QStringLiteral("message"), text(message)},
                                             {QStringLiteral("userInfo"), userInfo}});
    const auto answer = ns::Dictionary::make({{QStringLiteral("os-version"), text(QStringLiteral("14.5.0"))},
                                              {QStringLiteral("product-errors"), ns::Array::make({error})},
                                              {QStringLiteral("tool-version"), text(QStringLiteral("4.071.1221"))}});
    if (options.format == QStringLiteral("xml"))
        writeOut(plistText(*answer));
    else
        writeErr(QStringLiteral("*** Error: %1 (%2)\n*** Error: %3\n").arg(message).arg(code).arg(reason));
    return believed::kAltoolFailureStatus;
}

int usage(const QString& problem)
{
    writeErr(QStringLiteral("*** Error: %1\nUsage: altool --notarize-app | --notarization-info <uuid> | --validate-app | "
                            "--upload-app -f <file> -u <username> -p <password reference>\n").arg(problem));
    return kUsageStatus;
}

// The password a reference names; none when it names nothing (`why` says why).
std::optional<QByteArray> resolvePassword(const Options& options, QString& why)
{
    const QString& reference = options.passwordReference;
    if (reference.startsWith(QStringLiteral("@env:"))) {
        const QByteArray name = reference.mid(5).toUtf8();
        if (name.isEmpty() || !qEnvironmentVariableIsSet(name.constData())) {
            why = QStringLiteral("The environment variable \"%1\" is not set.").arg(QString::fromUtf8(name));
            return std::nullopt;
        }
        return qgetenv(name.constData());
    }
    if (reference.startsWith(QStringLiteral("@keychain:"))) {
        security::GenericPasswordItem item;
        QByteArray password;
        const auto status = security::GenericPassword::find(security::KeychainSearchList::loginKeychainPath(),
                                                                reference.mid(10), options.user, item, password);
        if (status != security::errSecSuccess) {
            why = security::copyErrorMessageString(status);
            return std::nullopt;
        }
        return password;
    }
    why = QStringLiteral("Passwords are taken only as @keychain:<service> or @env:<variable>.");
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        auto take = [&](QString& into) {
            if (!hasValue)
                return false;
            into = arguments[++i];
            return true;
        };
        bool ok = true;
        if (argument == QStringLiteral("--notarize-app") || argument == QStringLiteral("--validate-app")
            || argument == QStringLiteral("--upload-app") || argument == QStringLiteral("--list-providers")) {
            options.action = argument.mid(2);
        } else if (argument == QStringLiteral("--notarization-info") || argument == QStringLiteral("--notarization-history")) {
            options.action = argument.mid(2);
            ok = take(options.operand);
        } else if (argument == QStringLiteral("-f") || argument == QStringLiteral("--file")) {
            ok = take(options.file);
        } else if (argument == QStringLiteral("--primary-bundle-id")) {
            ok = take(options.bundleId);
        } else if (argument == QStringLiteral("-u") || argument == QStringLiteral("--username")) {
            ok = take(options.user);
        } else if (argument == QStringLiteral("-p") || argument == QStringLiteral("--password")) {
            ok = take(options.passwordReference);
        } else if (argument == QStringLiteral("--output-format")) {
            ok = take(options.format);
        } else if (argument == QStringLiteral("-t") || argument == QStringLiteral("--type")
                   || argument == QStringLiteral("--asc-provider") || argument == QStringLiteral("--team-id")) {
            QString ignored;
            ok = take(ignored);
        } else if (argument == QStringLiteral("--verbose") || argument == QStringLiteral("--show-progress")) {
        } else {
            return usage(QStringLiteral("Unknown option '%1'.").arg(argument));
        }
        if (!ok)
            return usage(QStringLiteral("Missing value for '%1'.").arg(argument));
    }
    if (options.action.isEmpty())
        return usage(QStringLiteral("No action given."));
    if (options.user.isEmpty() || options.passwordReference.isEmpty())
        return usage(QStringLiteral("Username and password reference are required."));
    const bool takesFile = options.action != QStringLiteral("notarization-info")
        && options.action != QStringLiteral("notarization-history") && options.action != QStringLiteral("list-providers");
    if (takesFile && options.file.isEmpty())
        return usage(QStringLiteral("No file given (-f)."));

    QString why;
    const std::optional<QByteArray> password = resolvePassword(options, why);
    if (!password)
        return productError(options, believed::kAltoolMissingPassword, QStringLiteral("Unable to get the password."), why);

    NotaryService service;
    if (const QString refused = service.folderRefusal(); !refused.isEmpty()) {
        writeErr(QStringLiteral("altool: %1\n").arg(refused).toUtf8());
        return 1;
    }
    Fault pending = Fault::None;
    const AccessResult access = service.access(options.user, *password, {}, pending);
    if (access == AccessResult::Fault) {
        switch (pending) {
        case Fault::ConnectTimeout:
            return productError(options, believed::kAltoolTimeout, QString::fromUtf8(believed::kAltoolTimeoutText),
                                QStringLiteral("HTTPClientError.connectTimeout"));
        case Fault::Agreement:
            return productError(options, believed::kAltoolAgreement, QString::fromUtf8(believed::kAltoolAgreementText),
                                QString::fromUtf8(believed::kAltoolAgreementText));
        default:
            return productError(options, believed::kAltoolInternal, QString::fromUtf8(believed::kAltoolInternalText),
                                QString::fromUtf8(believed::kAltoolInternalText));
        }
    }
    if (access == AccessResult::BadCredentials)
        return productError(options, believed::kAltoolBadCredentials, QString::fromUtf8(believed::kAltoolBadCredentialsText),
                            QString::fromUtf8(believed::kAltoolBadCredentialsReason));

    if (options.action == QStringLiteral("notarization-history"))
        return printHistory(service, options);
    if (options.action == QStringLiteral("list-providers")) {
        printProviders(options, service.teamOf(options.user).value_or(QString()), service.providersOf(options.user));
        return 0;
    }

    const QString path = options.file.isEmpty() ? QString() : QFileInfo(options.file).absoluteFilePath();
    if (!path.isEmpty() && !QFileInfo(path).isFile())
        return productError(options, -43, QStringLiteral("Could not find the file '%1'.").arg(path),
                            QStringLiteral("No such file or directory"));

    if (options.action == QStringLiteral("notarize-app")) {
        auto submission = service.submit(path, options.user, {});
        if (!submission)
            return productError(options, believed::kAltoolInternal, QString::fromUtf8(believed::kAltoolInternalText),
                                submission.error());
        print(options, ns::Dictionary::make(
                           {{QStringLiteral("notarization-upload"),
                             ns::Dictionary::make({{QStringLiteral("RequestUUID"), text(submission->id)}})},
                            {QStringLiteral("os-version"), text(QStringLiteral("14.5.0"))},
                            {QStringLiteral("success-message"),
                             text(QString::fromUtf8(believed::kAltoolUploadSuccess).arg(QFileInfo(path).fileName()))},
                            {QStringLiteral("tool-version"), text(QStringLiteral("4.071.1221"))}}));
        return 0;
    }
    if (options.action == QStringLiteral("notarization-info")) {
        Verdict told = Verdict::InProgress;
        const std::optional<Submission> submission = service.query(options.operand, options.user, told);
        if (!submission)
            return productError(options, believed::kAltoolUnknownRequest, QString::fromUtf8(believed::kAltoolUnknownRequestText),
                                QStringLiteral("The RequestUUID \"%1\" is unknown.").arg(options.operand));
        const auto info = ns::Dictionary::makeMutable();
        info->setObject(text(submission->created.toString(Qt::ISODate)), QStringLiteral("Date"));
        info->setObject(text(submission->sha256), QStringLiteral("Hash"));
        info->setObject(text(submission->id), QStringLiteral("RequestUUID"));
        if (told == Verdict::InProgress) {
            info->setObject(text(QStringLiteral("in progress")), QStringLiteral("Status"));
        } else {
            const bool accepted = told == Verdict::Accepted;
            const QString base = service.settings().logBaseUrl;
            if (!base.isEmpty())
                info->setObject(text(base + submission->id), QStringLiteral("LogFileURL"));
            info->setObject(text(accepted ? QStringLiteral("success") : QStringLiteral("invalid")), QStringLiteral("Status"));
            info->setObject(ns::Number::withInteger(accepted ? 0 : 2), QStringLiteral("Status Code"));
            info->setObject(text(accepted ? QStringLiteral("Package Approved") : QStringLiteral("Package Invalid")),
                            QStringLiteral("Status Message"));
        }
        print(options, ns::Dictionary::make({{QStringLiteral("notarization-info"), info},
                                             {QStringLiteral("os-version"), text(QStringLiteral("14.5.0"))},
                                             {QStringLiteral("success-message"), text(QString::fromUtf8(believed::kAltoolNotarizationSuccess))},
                                             {QStringLiteral("tool-version"), text(QStringLiteral("4.071.1221"))}}));
        return 0;
    }
    QString message;
    QString reason;
    const bool upload = options.action == QStringLiteral("upload-app");
    const int code = upload ? service.uploadToAppStore(path, options.user, message, reason)
                            : service.validateForAppStore(path, options.user, message, reason);
    if (code != 0)
        return productError(options, code, message, reason);
    const char* success = upload ? believed::kAltoolUploadSuccess : believed::kAltoolValidateSuccess;
    print(options, ns::Dictionary::make({{QStringLiteral("os-version"), text(QStringLiteral("14.5.0"))},
                                         {QStringLiteral("success-message"), text(QString::fromUtf8(success).arg(path))},
                                         {QStringLiteral("tool-version"), text(QStringLiteral("4.071.1221"))}}));
    return 0;
}
