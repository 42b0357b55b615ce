// lipo: reports and changes the architectures of universal files. The reading
// and writing is llvm-lipo-14's; this program checks its input first so that
// failures speak the platform tool's words, and builds the repeated -extract
// that llvm-lipo-14 refuses.
//
// Two things of the machine it stands in for: under a broken developer-folder
// selection it fails as the shim in /usr/bin does, before reading anything;
// and -archs of one of this machine's own ELF programs names the machine's
// architecture, as it would for a native program on the Mac (the GUI probes
// its own executable at launch).
//
// -archs of slices whose names both tools spell alike is answered here, in
// llvm-lipo-14's form, without starting it: every wrap asks it of the
// application twice.
//
//   lipo -archs <file>
//   lipo -info <file>...
//   lipo <file> -thin <arch> -output <out>
//   lipo <file> -extract <arch> [-extract <arch>…] -output <out>
//   lipo -create <file>… -output <out>
#include "platform/tools/lipo/LipoTool.h"

#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/DeveloperDirectory.h"
#include "platform/tools/common/Slicing.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/common/UniversalFile.h"

#include "platform/macho/MachOReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QStringList>

#include <optional>

using namespace kx::tools;

namespace {

constexpr const char* kUsage =
    "Usage: lipo [input file] ... [-arch <arch_type> input_file] ... [-info] [-detailed_info] [-output output_file] "
    "[-create] [-arch_blank <arch_type>] [-thin <arch_type>] [-extract <arch_type>] [-remove <arch_type>] "
    "[-replace <arch_type> <file_name>] [-verify_arch <arch_type> ...]\n";

int fatal(const QString& message, bool usage = false)
{
    writeErr(QStringLiteral("fatal error: lipo: ") + message + '\n');
    if (usage)
        writeErr(QByteArray(kUsage));
    return 1;
}

// llvm-lipo-14's own failures, in the platform's form.
int passOn(const SystemToolRun& run)
{
    writeOut(run.out);
    if (run.exitCode != 0) {
        QString message = QString::fromLocal8Bit(run.err).trimmed();
        message.remove(QRegularExpression(QStringLiteral("^llvm-lipo(-14)?: error: ")));
        return fatal(message);
    }
    writeErr(run.err);
    return 0;
}

// The architecture of an ELF program of this machine, as the Mac names it;
// empty for anything else.
QString elfArchitecture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != QByteArray("\x7f" "ELF", 4))
        return {};
    const QString cpu = QSysInfo::buildCpuArchitecture();
    return cpu == QLatin1String("arm64") ? QStringLiteral("arm64") : QStringLiteral("x86_64");
}

// llvm-lipo-14's -archs line for a file whose every slice is one of the
// common architectures, read from each slice's own header as llvm-lipo-14
// reads it (capability bits aside) and named in the slice table alike: each
// name and a blank, then the line's end. Anything else is left to it.
std::optional<QByteArray> archsLine(const QString& path)
{
    static constexpr struct {
        std::uint32_t cpuType;
        std::uint32_t cpuSubtype;
        const char* name;
    } kCommon[] = {
        {0x01000007, 3, "x86_64"}, {0x01000007, 8, "x86_64h"}, {0x0100000C, 0, "arm64"}, {0x0100000C, 2, "arm64e"},
    };
    constexpr std::uint32_t kCapabilities = 0xFF000000;
    const auto nameOf = [](std::uint32_t cpuType, std::uint32_t cpuSubtype) -> const char* {
        for (const auto& common : kCommon)
            if (common.cpuType == cpuType && common.cpuSubtype == (cpuSubtype & ~kCapabilities))
                return common.name;
        return nullptr;
    };
    auto source = kx::macho::FileSource::open(path);
    if (!source)
        return std::nullopt;
    const auto thinName = [&](std::uint64_t offset) -> const char* {
        const std::optional<kx::macho::SliceHeader> header = kx::macho::readSliceHeader(**source, offset);
        if (!header || !header->is64 || !header->littleEndian)
            return nullptr;
        return nameOf(header->cpuType, header->cpuSubtype);
    };
    QByteArray line;
    if (kx::macho::isThinMagic((*source)->readAt(0, 4))) {
        const char* name = thinName(0);
        if (!name)
            return std::nullopt;
        return QByteArray(name) + " \n";
    }
    const std::optional<kx::macho::FatTable> table = kx::macho::readFatTable(**source);
    if (!table || table->count == 0 || !table->complete())
        return std::nullopt;
    for (const kx::macho::FatEntry& entry : table->entries) {
        const char* name = thinName(entry.offset);
        if (!name || nameOf(entry.cpuType, entry.cpuSubtype) != name)
            return std::nullopt;
        line += QByteArray(name) + ' ';
    }
    return line + '\n';
}

struct Request {
    bool archs = false;
    bool info = false;
    bool create = false;
    QString thin;
    QStringList extract;
    QString output;
    QStringList inputs;
};

// The file's slices, or the platform's message for an unreadable or foreign file.
std::optional<MachOKind> readInput(const QString& path, int* status)
{
    QString error;
    std::optional<MachOKind> kind = inspectMachO(path, &error);
    if (!kind) {
        *status = error.isEmpty()
            ? fatal(QStringLiteral("can't figure out the architecture type of: ") + path)
            : fatal(QStringLiteral("can't open input file: %1 (%2)").arg(path, error));
    }
    return kind;
}

int run(const QStringList& arguments)
{
    // Like the real shim, lipo fails before reading anything under a
    // selection that names a missing folder.
    if (const kx::tools::DeveloperDirectory developer = kx::tools::activeDeveloperDirectory(); developer.broken) {
        writeErr(QString::fromUtf8(kx::tools::believed::kXcrunInvalidDeveloperPath).arg(developer.path));
        return 1;
    }
    Request request;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&](const char* option) -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                fatal(QStringLiteral("missing argument(s) to %1 option").arg(QLatin1String(option)), true);
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == QLatin1String("-archs")) {
            request.archs = true;
        } else if (argument == QLatin1String("-info")) {
            request.info = true;
        } else if (argument == QLatin1String("-create")) {
            request.create = true;
        } else if (argument == QLatin1String("-thin") || argument == QLatin1String("-extract")) {
            const std::optional<QString> architecture = value(argument == QLatin1String("-thin") ? "-thin" : "-extract");
            if (!architecture)
                return 1;
            if (!isKnownArchitecture(*architecture))
                return fatal(QStringLiteral("unknown architecture name: %1 given with the %2 option")
                                 .arg(*architecture, argument));
            if (argument == QLatin1String("-thin")) {
                if (!request.thin.isEmpty())
                    return fatal(QStringLiteral("more than one -thin option specified"), true);
                request.thin = *architecture;
            } else if (!request.extract.contains(*architecture)) {
                request.extract << *architecture;
            }
        } else if (argument == QLatin1String("-output") || argument == QLatin1String("-o")) {
            const std::optional<QString> output = value("-output");
            if (!output)
                return 1;
            if (!request.output.isEmpty())
                return fatal(QStringLiteral("more than one -output option specified"), true);
            request.output = *output;
        } else if (argument.startsWith('-') && argument.size() > 1) {
            return fatal(QStringLiteral("unknown flag: ") + argument, true);
        } else {
            request.inputs << argument;
        }
    }

    const int operations = int(request.archs) + int(request.info) + int(request.create)
        + int(!request.thin.isEmpty()) + int(!request.extract.isEmpty());
    if (operations != 1)
        return fatal(operations == 0
                         ? QStringLiteral("one of -create, -thin <arch_type>, -extract <arch_type>, -remove <arch_type>, "
                                          "-replace <arch_type> <file_name>, -verify_arch <arch_type> ... , -archs, "
                                          "-info, or -detailed_info must be specified")
                         : QStringLiteral("only one of -create, -thin, -extract, -archs or -info may be specified"),
                     true);
    if (request.inputs.isEmpty())
        return fatal(QStringLiteral("no input files specified"), true);
    const bool writes = request.create || !request.thin.isEmpty() || !request.extract.isEmpty();
    if (writes && request.output.isEmpty())
        return fatal(QStringLiteral("no output file specified"), true);
    if (!writes && !request.output.isEmpty())
        return fatal(QStringLiteral("-output can only be used with -create, -thin, -extract"), true);
    if ((request.archs || !request.thin.isEmpty() || !request.extract.isEmpty()) && request.inputs.size() != 1)
        return fatal(QStringLiteral("only one input file can be specified with this option"), true);

    if (request.archs) {
        if (const QString own = elfArchitecture(request.inputs.first()); !own.isEmpty()) {
            writeOut((own + QLatin1Char('\n')).toUtf8());
            return 0;
        }
    }

    int status = 0;
    std::vector<MachOKind> kinds;
    for (const QString& input : request.inputs) {
        std::optional<MachOKind> kind = readInput(input, &status);
        if (!kind)
            return status;
        kinds.push_back(*kind);
    }

    if (request.archs) {
        if (const std::optional<QByteArray> line = archsLine(request.inputs.first())) {
            writeOut(*line);
            return 0;
        }
    }
    if (request.archs || request.info) {
        QStringList arguments{request.archs ? QStringLiteral("-archs") : QStringLiteral("-info")};
        return passOn(runSystemTool(QString::fromLatin1(kLlvmLipo), arguments + request.inputs));
    }
    if (request.create)
        return passOn(runSystemTool(QString::fromLatin1(kLlvmLipo),
                                    QStringList{QStringLiteral("-create")} + request.inputs
                                        + QStringList{QStringLiteral("-output"), request.output}));

    const QString& input = request.inputs.first();
    const MachOKind& kind = kinds.front();
    const QString option = request.thin.isEmpty() ? QStringLiteral("-extract") : QStringLiteral("-thin");
    if (!kind.universal)
        return fatal(QStringLiteral("input file (%1) must be a fat file when the %2 option is specified").arg(input, option));
    const QStringList wanted = request.thin.isEmpty() ? request.extract : QStringList{request.thin};
    for (const QString& architecture : wanted) {
        if (kind.architectures.contains(architecture))
            continue;
        if (!request.thin.isEmpty())
            return fatal(QStringLiteral("fat input file (%1) does not contain the specified architecture (%2) to thin it to")
                             .arg(input, architecture));
        return fatal(QStringLiteral("-extract %1 specified but fat file: %2 does not contain that architecture")
                         .arg(architecture, input));
    }
    const kx::Expected<bool> written = keepSlices(
        input, wanted, request.output, request.thin.isEmpty() ? SliceForm::AlwaysUniversal : SliceForm::ThinWhenOne);
    if (!written) {
        QString message = written.error();
        message.remove(QRegularExpression(QStringLiteral("^llvm-lipo(-14)?: error: ")));
        return fatal(message);
    }
    return 0;
}

} // namespace

namespace kx::tools {

int lipoTool(const QStringList& arguments)
{
    return run(arguments);
}

} // namespace kx::tools
