// system_profiler SPHardwareDataType [-detaillevel mini|basic|full]: the
// hardware overview of the emulated Mac. Facts come from this machine (/proc,
// /etc/machine-id); settings override them so that tests and demonstrations
// can show a given Mac:
//   KX_HW_MODEL_NAME, KX_HW_MODEL ("Model Identifier"), KX_SERIAL_NUMBER,
//   KX_HARDWARE_UUID, KX_PROVISIONING_UDID.
// The identifiers are personal and left out at the "mini" level, as on macOS.
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

using namespace kx::tools;

namespace {

QString setting(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString firstMatch(const QByteArray& text, const char* pattern)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QLatin1String(pattern), QRegularExpression::MultilineOption).match(QString::fromUtf8(text));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QByteArray readFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The machine id (32 hex digits) in the platform's UUID form.
QString machineUuid()
{
    QString id = QString::fromLatin1(readFile("/etc/machine-id")).trimmed().toUpper();
    if (!QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch())
        id = QStringLiteral("00000000000000000000000000000000");
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(id.mid(0, 8), id.mid(8, 4), id.mid(12, 4), id.mid(16, 4), id.mid(20, 12));
}

QString memoryText()
{
    const double kilobytes = firstMatch(readFile("/proc/meminfo"), "^MemTotal:\\s*(\\d+)").toDouble();
    const double gigabytes = std::max(1.0, std::round(kilobytes / 1024.0 / 1024.0));
    return QStringLiteral("%1 GB").arg(gigabytes, 0, 'f', 0);
}

QByteArray overview(bool personal)
{
    const QByteArray cpuinfo = readFile("/proc/cpuinfo");
    const QString uuid = setting("KX_HARDWARE_UUID", machineUuid());
    const double megahertz = firstMatch(cpuinfo, "^cpu MHz\\s*:\\s*([0-9.]+)").toDouble();
    const int cores = int(cpuinfo.count("\nprocessor")) + (cpuinfo.startsWith("processor") ? 1 : 0);
    QString processor = firstMatch(cpuinfo, "^model name\\s*:\\s*(.*)$");
    if (processor.isEmpty())
        processor = QStringLiteral("Unknown");

    QStringList lines{
        QStringLiteral("Model Name: ") + setting("KX_HW_MODEL_NAME", QStringLiteral("iMac")),
        QStringLiteral("Model Identifier: ") + setting("KX_HW_MODEL", QStringLiteral("iMac20,1")),
        QStringLiteral("Processor Name: ") + processor,
        QStringLiteral("Processor Speed: %1 GHz").arg(megahertz > 0 ? megahertz / 1000.0 : 0.0, 0, 'f', 1),
        QStringLiteral("Number of Processors: 1"),
        QStringLiteral("Total Number of Cores: %1").arg(std::max(cores, 1)),
        QStringLiteral("Memory: ") + memoryText(),
    };
    if (personal) {
        lines << QStringLiteral("Serial Number (system): ")
                + setting("KX_SERIAL_NUMBER", QStringLiteral("C02") + uuid.right(9).remove('-'))
              << QStringLiteral("Hardware UUID: ") + uuid
              << QStringLiteral("Provisioning UDID: ") + setting("KX_PROVISIONING_UDID", uuid);
    }
    QByteArray text = "Hardware:\n\n    Hardware Overview:\n\n";
    for (const QString& line : lines)
        text += "      " + line.toUtf8() + '\n';
    return text + '\n';
}

int usage()
{
    writeErr(QByteArray("Usage: system_profiler [-listDataTypes]\n"
                        "       system_profiler [-xml | -json] [-timeout n] [-detailLevel n] [dataType1 ... dataTypeN]\n"
                        "  -detailLevel n   specifies the level of detail for the report:\n"
                        "                   mini = short report (contains no identifying or personal information)\n"
                        "                   basic = basic hardware and network information\n"
                        "                   full = all available information\n"));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    bool personal = true;
    QStringList types;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.compare(QLatin1String("-detaillevel"), Qt::CaseInsensitive) == 0) {
            if (i + 1 >= arguments.size())
                return usage();
            const QString level = arguments[++i];
            if (level != QLatin1String("mini") && level != QLatin1String("basic") && level != QLatin1String("full"))
                return usage();
            personal = level != QLatin1String("mini");
        } else if (argument.startsWith('-')) {
            return usage();
        } else {
            types << argument;
        }
    }
    // Data types this Mac does not have give no report, as on macOS.
    if (types.contains(QStringLiteral("SPHardwareDataType")))
        writeOut(overview(personal));
    return 0;
}
