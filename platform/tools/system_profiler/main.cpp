// system_profiler SPHardwareDataType [-detaillevel mini|basic|full]: the
// hardware overview of the emulated Mac, from the same machine facts the
// programs read (their KX_* settings override the host's). The provisioning
// UDID defaults to the hardware UUID; KX_PROVISIONING_UDID overrides it.
// The identifiers are personal and left out at the "mini" level, as on macOS.
#include "platform/system/MachineFacts.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QThread>
#include <QRegularExpression>

#include <cmath>

using namespace kx::tools;
namespace machine = kx::system::machine;

namespace {

// An unset variable and one set to an empty string both give the fallback.
QString setting(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString memoryText()
{
    // Rounds to the nearest whole 1024-based gigabyte, with a floor of one: 15.6 shows as "16 GB",
    // while 0.3 rounds to 0 and is raised to "1 GB".
    const double gigabytes = std::max(1.0, std::round(double(machine::physicalMemory()) / (1024.0 * 1024.0 * 1024.0)));
    return QStringLiteral("%1 GB").arg(gigabytes, 0, 'f', 0);
}

QByteArray overview(bool personal)
{
    const QString model = machine::model();
    QString modelName = model;
    // Strips digits and commas from the end only, so "MacBookPro18,3" becomes "MacBookPro" and a
    // digit inside the name would stay.
    modelName.remove(QRegularExpression(QStringLiteral("[0-9,]+$")));
    const QString uuid = machine::hardwareUUID();
    const QString processor = machine::cpuBrand();

    // The order here is the order printed. The frequency is divided from hertz, so 2400000000
    // shows as "2.4 GHz".
    QStringList lines{
        QStringLiteral("Model Name: ") + modelName,
        QStringLiteral("Model Identifier: ") + model,
        QStringLiteral("Processor Name: ") + (processor.isEmpty() ? QStringLiteral("Unknown") : processor),
        QStringLiteral("Processor Speed: %1 GHz").arg(double(machine::cpuFrequency()) / 1e9, 0, 'f', 1),
        QStringLiteral("Number of Processors: 1"),
        QStringLiteral("Total Number of Cores: %1").arg(std::max(QThread::idealThreadCount(), 1)),
        QStringLiteral("Memory: ") + memoryText(),
    };
    // These lines are appended last, so leaving them out does not disturb the rest of the report.
    // The hardware UUID was read once above, which keeps both identifiers equal when no override
    // is set.
    if (personal) {
        lines << QStringLiteral("Serial Number (system): ") + machine::serialNumber()
              << QStringLiteral("Hardware UUID: ") + uuid
              << QStringLiteral("Provisioning UDID: ") + setting("KX_PROVISIONING_UDID", uuid);
    }
    QByteArray text = "Hardware:\n\n    Hardware Overview:\n\n";
    for (const QString& line : lines)
        text += "      " + line.toUtf8() + '\n';
    return text + '\n';
}

// Writes to the error stream and hands back the failure status, so a caller can return the result
// directly.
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

// The whole command line is parsed before any report is written, so a bad option late in the list
// yields the usage text alone. When the level is given more than once, the last one decides.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    bool personal = true;
    QStringList types;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The option name matches in any letter case, but its value does not: "-detailLevel mini"
        // is accepted and "-detailLevel Mini" gives the usage text.
        if (argument.compare(QLatin1String("-detaillevel"), Qt::CaseInsensitive) == 0) {
            // Must run before the index moves on, or a trailing option without a value would read
            // past the end of the list.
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
    // Success is returned whether or not a report was written. Naming the hardware type twice
    // still prints one report, since the list is only tested for containing it.
    return 0;
}
