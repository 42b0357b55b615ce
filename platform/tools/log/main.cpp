// log stream --process <pid> [--style compact]: the system log of one process.
// Linux has no unified system log that our programs write to, so the stream
// carries the heading and no entries; it ends when the process it follows ends
// (or on SIGINT/SIGTERM), instead of running until it is interrupted, so a
// recording started by the GUI never outlives it.
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <ctime>

using namespace kx::tools;

namespace {

constexpr int kUsageStatus = 64;

volatile std::sig_atomic_t g_stop = 0;

void stop(int) { g_stop = 1; }

int usage(const QString& problem)
{
    writeErr(QStringLiteral("log: %1\n").arg(problem));
    writeErr(QByteArray("usage:\n    log stream [--process <pid>] [--style default|compact|json|ndjson|syslog]\n"));
    return kUsageStatus;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() != QLatin1String("stream"))
        return usage(arguments.isEmpty() ? QStringLiteral("missing command") : QStringLiteral("unknown command: ") + arguments.first());
    QString process;
    QString style = QStringLiteral("default");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if ((argument == QLatin1String("--process") || argument == QLatin1String("--style")) && i + 1 < arguments.size()) {
            (argument == QLatin1String("--process") ? process : style) = arguments[++i];
        } else {
            return usage(QStringLiteral("invalid argument: ") + argument);
        }
    }
    bool numeric = false;
    const qlonglong pid = process.toLongLong(&numeric);
    if (!numeric || pid <= 0)
        return usage(QStringLiteral("--process needs a process identifier"));
    static const QStringList styles{QStringLiteral("default"), QStringLiteral("compact"), QStringLiteral("json"),
                                    QStringLiteral("ndjson"), QStringLiteral("syslog")};
    if (!styles.contains(style))
        return usage(QStringLiteral("invalid style: ") + style);

    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    writeOut(QStringLiteral("Filtering the log data using \"processID == %1\"\n").arg(pid).toUtf8());
    if (style == QLatin1String("compact"))
        writeOut(QByteArray("Timestamp               Ty Process[PID:TID]\n"));
    else if (style == QLatin1String("default"))
        writeOut(QByteArray("Timestamp                       Thread     Type        Activity             PID    TTL  \n"));
    const QString procEntry = QStringLiteral("/proc/%1").arg(pid);
    while (!g_stop && QFileInfo::exists(procEntry)) {
        const timespec pause{0, 200 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return 0;
}
