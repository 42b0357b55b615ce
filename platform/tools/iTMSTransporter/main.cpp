// iTMSTransporter: the stand-in for Apple's transporter in the one mode the
// program uses, the provider listing of an account:
//   iTMSTransporter -m provider -u <apple id> -p <password | @env:NAME> -v <level>
// It asks the local notary service: right credentials print a few bracketed
// log lines, "Provider listing:", an indented column line and one line per
// provider (its number, long name and short name, as the service keeps them
// for the account: by default one named by its team) and exit 0; wrong ones print a log line with
// "ERROR: " and the reason and exit 1. The wordings are believed.
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/notary/NotaryService.h"

#include <QCoreApplication>
#include <QDateTime>

using namespace kx::notary;
using kx::tools::writeErr;
using kx::tools::writeOut;

namespace {

QString logLine(const QString& level, const QString& text)
{
    return QStringLiteral("[%1] <main> %2: %3\n")
        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")), level, text);
}

int usage(const QString& problem)
{
    writeErr(QStringLiteral("%1\nusage: iTMSTransporter -m provider -u <username> -p <password|@env:NAME> [-v <level>]\n")
                 .arg(problem));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QString mode, user, password, verbosity;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        QString* into = option == QStringLiteral("-m")   ? &mode
                        : option == QStringLiteral("-u") ? &user
                        : option == QStringLiteral("-p") ? &password
                        : option == QStringLiteral("-v") ? &verbosity
                                                         : nullptr;
        if (!into)
            return usage(QStringLiteral("Unknown option '%1'.").arg(option));
        if (i + 1 >= arguments.size())
            return usage(QStringLiteral("Missing value for '%1'.").arg(option));
        *into = arguments[++i];
    }
    if (mode != QStringLiteral("provider"))
        return usage(QStringLiteral("Only the provider mode is known here."));
    if (user.isEmpty())
        return usage(QStringLiteral("No username given."));
    QByteArray secret = password.toUtf8();
    if (password.startsWith(QStringLiteral("@env:"))) {
        const QByteArray name = password.mid(5).toUtf8();
        secret = qgetenv(name.constData());
    }

    QString out = logLine(QStringLiteral("INFO"), QStringLiteral("Configuring logging..."));
    out += logLine(QStringLiteral("INFO"), QStringLiteral("Logging level set to %1").arg(verbosity.isEmpty() ? "eXtreme" : verbosity));
    NotaryService service;
    if (const QString refused = service.folderRefusal(); !refused.isEmpty()) {
        out += logLine(QStringLiteral("ERROR"), refused);
        writeOut(out.toUtf8());
        return 1;
    }
    Fault pending = Fault::None;
    if (service.access(user, secret, {}, pending) != AccessResult::Granted) {
        out += logLine(QStringLiteral("ERROR"), QString::fromUtf8(kx::tools::believed::kTransporterBadCredentials));
        writeOut(out.toUtf8());
        return 1;
    }
    out += QStringLiteral("\nProvider listing:\n");
    out += QStringLiteral("   - Long Name -                   - Short Name -\n");
    int number = 0;
    for (const Provider& provider : service.providersOf(user))
        out += QStringLiteral("%1  %2%3\n").arg(++number).arg(provider.longName.leftJustified(31) + u' ', provider.shortName);
    out += QStringLiteral("\n") + logLine(QStringLiteral("INFO"), QStringLiteral("Done."));
    writeOut(out.toUtf8());
    return 0;
}
