// spctl --assess: the system policy's verdict on code, installers and disk
// images. Options: --assess/-a, --type/-t exec|execute|install|open,
// --context context:primary-signature, -v (repeatable, also -vvv and
// --verbose), then one or more paths. Lines go to stderr: "<path>: <verdict>",
// from -v "source=<source>", from -vv "origin=<signer>". Exit 0 when every item
// is accepted, 3 when one is rejected, 1 when one cannot be read, 2 for bad
// options.
#include "platform/tools/spctl/SpctlTool.h"

#include "platform/tools/spctl/Assessment.h"

#include "platform/tools/common/SystemTool.h"

#include <QStringList>

using namespace kx::tools;

namespace {

constexpr int kUsageStatus = 2;

int usage()
{
    writeErr(QByteArray("System Policy Basic Usage:\n"
                        "       spctl --assess [--type type] [-v] path ... # assessment\n"));
    return kUsageStatus;
}

} // namespace

namespace kx::tools {

int spctlTool(const QStringList& arguments)
{
    bool assessing = false;
    bool primarySignature = false;
    int verbosity = 0;
    AssessmentType type = AssessmentType::Execute;
    QStringList paths;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!paths.isEmpty() || !argument.startsWith(QLatin1Char('-'))) {
            paths.append(argument);
        } else if (argument == QStringLiteral("--assess") || argument == QStringLiteral("-a")) {
            assessing = true;
        } else if (argument == QStringLiteral("--verbose")) {
            ++verbosity;
        } else if (argument.size() > 1 && argument.count(QLatin1Char('v')) == argument.size() - 1 && argument[1] == QLatin1Char('v')) {
            verbosity += int(argument.size()) - 1;
        } else if ((argument == QStringLiteral("--type") || argument == QStringLiteral("-t")) && i + 1 < arguments.size()) {
            const QString value = arguments[++i];
            if (value == QStringLiteral("exec") || value == QStringLiteral("execute"))
                type = AssessmentType::Execute;
            else if (value == QStringLiteral("install"))
                type = AssessmentType::Install;
            else if (value == QStringLiteral("open"))
                type = AssessmentType::Open;
            else
                return usage();
        } else if (argument == QStringLiteral("--context") && i + 1 < arguments.size()) {
            const QString value = arguments[++i];
            if (value == QStringLiteral("context:primary-signature"))
                primarySignature = true;
        } else if (argument == QStringLiteral("--")) {
            paths.append(arguments.mid(i + 1));
            break;
        } else {
            return usage();
        }
    }
    if (!assessing || paths.isEmpty())
        return usage();

    int status = 0;
    for (const QString& path : std::as_const(paths)) {
        const Assessment result = assess(path, type, primarySignature);
        QString lines = path + QStringLiteral(": ") + result.verdict + QLatin1Char('\n');
        if (verbosity >= 1 && !result.source.isEmpty())
            lines += QStringLiteral("source=") + result.source + QLatin1Char('\n');
        if (verbosity >= 2 && !result.origin.isEmpty())
            lines += QStringLiteral("origin=") + result.origin + QLatin1Char('\n');
        // Silent acceptance without -v, as the real tool.
        if (result.exitCode != 0 || verbosity >= 1)
            writeErr(lines);
        if (result.exitCode == 1 || (result.exitCode != 0 && status == 0))
            status = result.exitCode;
    }
    return status;
}

} // namespace kx::tools
