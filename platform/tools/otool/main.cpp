// otool -l: prints the load commands of a Mach-O file. llvm-otool-14 does the
// printing but shows only one slice of a universal file and ignores -arch, so
// each slice is thinned into a temporary file first and printed under the
// platform's heading "<file> (architecture <arch>):".
//
//   otool -l <file>...
#include "platform/tools/common/Slicing.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/common/UniversalFile.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kx::tools;

namespace {

constexpr const char* kUsage =
    "Usage: otool [-arch arch_type] [-fahlLDtdorSTMRIHGvVcXmqQjCP] [-mcpu=arg] [--version] <object file> ...\n"
    "\t-l print the load commands\n";

QByteArray inPlatformWords(QByteArray text)
{
    return text.replace(QByteArray(kLlvmOtool) + ": ", "otool: ").replace("llvm-otool-14: ", "otool: ");
}

// Runs llvm-otool-14 -l on `file`, heading the output with `heading` instead of the file's own name.
int printLoadCommands(const QString& file, const QString& heading, const QString& shownName)
{
    const SystemToolRun run = runSystemTool(QString::fromLatin1(kLlvmOtool), {QStringLiteral("-l"), file});
    QByteArray out = run.out;
    const QByteArray ownHeading = file.toLocal8Bit() + ":\n";
    if (out.startsWith(ownHeading))
        out.replace(0, ownHeading.size(), heading.toLocal8Bit() + ":\n");
    writeOut(out);
    QByteArray err = inPlatformWords(run.err);
    err.replace(file.toLocal8Bit(), shownName.toLocal8Bit());
    writeErr(err);
    return run.started ? run.exitCode : 1;
}

int printFile(const QString& path)
{
    const std::optional<MachOKind> kind = inspectMachO(path);
    if (!kind || !kind->universal)
        return printLoadCommands(path, path, path);

    QTemporaryDir work;
    if (!work.isValid()) {
        writeErr(QStringLiteral("otool: error: cannot create a temporary folder\n"));
        return 1;
    }
    int status = 0;
    for (const QString& architecture : kind->architectures) {
        const QString slice = work.filePath(architecture);
        const kx::Expected<bool> thinned = keepSlices(path, {architecture}, slice, SliceForm::ThinWhenOne);
        if (!thinned) {
            writeErr(QStringLiteral("otool: error: '%1': %2\n").arg(path, thinned.error()));
            status = 1;
            continue;
        }
        const int sliceStatus =
            printLoadCommands(slice, QStringLiteral("%1 (architecture %2)").arg(path, architecture), path);
        if (sliceStatus != 0)
            status = sliceStatus;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    bool loadCommands = false;
    QStringList files;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("-l"))
            loadCommands = true;
        else if (argument.startsWith('-') && argument.size() > 1) {
            writeErr(QStringLiteral("otool: error: unknown option: %1\n").arg(argument));
            writeErr(QByteArray(kUsage));
            return 1;
        } else
            files << argument;
    }
    if (!loadCommands || files.isEmpty()) {
        if (!loadCommands)
            writeErr(QStringLiteral("otool: error: one of -fahlLtdoOrTMRIHCGScisPjm must be specified\n"));
        writeErr(QByteArray(kUsage));
        return 1;
    }
    int status = 0;
    for (const QString& file : files) {
        const int fileStatus = printFile(file);
        if (fileStatus != 0)
            status = fileStatus;
    }
    return status;
}
