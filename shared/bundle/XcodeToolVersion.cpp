#include "shared/bundle/XcodeToolVersion.h"

#include "platform/core/Shell.h"

#include <QRegularExpression>

namespace Xcodecheck {

QString toolVersion(const kx::FileItem& item)
{
    if (item.isNull())
        return QStringLiteral("Not Found");

    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    shell.setOutput(kx::Shell::Output::Separate);
    shell.execute(QStringLiteral("/usr/bin/otool"), {QStringLiteral("-l"), item.nativePath()});
    if (shell.exitCode() != 0)
        return {};

    return sourceVersionInOtoolOutput(shell.result());
}

QString sourceVersionInOtoolOutput(const QString& output)
{
    // The block is the command's own line and the two after it (cmdsize,
    // version); "version" lines of other commands (minimum system, SDK) do not count.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (!lines.at(index).contains(QLatin1String("LC_SOURCE_VERSION")))
            continue;
        for (qsizetype line = index; line <= index + 2 && line < lines.size(); ++line) {
            const QStringList fields = lines.at(line).trimmed().split(blanks, Qt::SkipEmptyParts);
            if (fields.size() >= 2 && fields.first() == QLatin1String("version"))
                return fields.at(1);
        }
    }
    return {};
}

} // namespace Xcodecheck
