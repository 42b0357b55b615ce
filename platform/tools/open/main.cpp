// open: asks the desktop to open files and URLs. Here every request is recorded
// (KX_WORKSPACE_RECORD names the file; one line of compact JSON per request,
// the same form the workspace actions of the system layer write), so that runs
// and tests can see what would have been opened.
//
//   open <file or URL>...
//
// kx4:// URLs go to the running Kestrix over its local socket; with none
// running, Kestrix itself (where its record or its helper link names it) is
// started and handed the URL over the socket, and without it the request
// fails as the system's does. They are recorded either way.
#include "platform/core/RecordLine.h"
#include "platform/tools/common/SystemTool.h"

#include "platform/system/URLDelivery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace kx::tools;

namespace {

constexpr const char* kUsage =
    "Usage: open [-e] [-t] [-f] [-W] [-R] [-n] [-g] [-h] [-s <partial SDK name>][-b <bundle identifier>] "
    "[-a <application>] [-u URL] [filenames] [--args arguments]\n";

bool isUrl(const QString& argument)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:."));
    return scheme.match(argument).hasMatch();
}

bool record(const QStringList& arguments)
{
    QString error;
    if (kx::appendRecordLine("KX_WORKSPACE_RECORD", QJsonObject{{QStringLiteral("action"), QStringLiteral("open")},
                                                                {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}},
                             &error))
        return true;
    writeErr(QStringLiteral("open: cannot record the request in %1: %2\n").arg(QString::fromLocal8Bit(qgetenv("KX_WORKSPACE_RECORD")), error));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        writeErr(QByteArray(kUsage));
        return 1;
    }
    for (const QString& argument : arguments) {
        if (argument.startsWith('-')) {
            writeErr(QStringLiteral("open: unrecognized option `%1'\n").arg(argument));
            writeErr(QByteArray(kUsage));
            return 1;
        }
        if (!isUrl(argument) && !QFileInfo::exists(argument)) {
            writeErr(QStringLiteral("The file %1 does not exist.\n").arg(QDir::cleanPath(QDir::current().absoluteFilePath(argument))));
            return 1;
        }
    }
    if (!record(arguments))
        return 1;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String("kx4:"), Qt::CaseInsensitive))
            continue;
        const auto opened = kx::system::delivery::openURL(argument);
        if (!opened) {
            writeErr(opened.error() + QLatin1Char('\n'));
            return 1;
        }
    }
    return 0;
}
