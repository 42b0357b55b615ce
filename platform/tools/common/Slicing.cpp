/*
 * Cuts a universal file down to chosen architectures through one or more runs of llvm-lipo-14. A
 * single architecture takes one run, several take one run each and a last one to join them. The
 * first run that fails ends the work, and its message becomes the error.
 */
#include "platform/tools/common/Slicing.h"

#include "platform/tools/common/SystemTool.h"

#include <QTemporaryDir>

namespace kx::tools {

namespace {

Expected<bool> lipo(const QStringList& arguments)
{
    const SystemToolRun run = runSystemTool(QString::fromLatin1(kLlvmLipo), arguments);
    if (!run.ok())
        return unexpected(QString::fromLocal8Bit(run.err).trimmed());
    return true;
}

} // namespace

Expected<bool> keepSlices(const QString& input, const QStringList& architectures, const QString& output,
                          SliceForm form)
{
    if (architectures.size() == 1) {
        if (form == SliceForm::ThinWhenOne)
            return lipo({QStringLiteral("-thin"), architectures.first(), input, QStringLiteral("-output"), output});
        // -extract keeps the universal wrapper around the one slice, where -thin drops it.
        return lipo({input, QStringLiteral("-extract"), architectures.first(), QStringLiteral("-output"), output});
    }
    // Holds the slices until the join has run; the folder is removed when this object goes, on the
    // early returns too.
    QTemporaryDir work;
    if (!work.isValid())
        return unexpected(QStringLiteral("cannot create a temporary folder: ") + work.errorString());
    QStringList create{QStringLiteral("-create")};
    for (const QString& architecture : architectures) {
        const QString slice = work.filePath(architecture);
        const Expected<bool> thinned =
            lipo({QStringLiteral("-thin"), architecture, input, QStringLiteral("-output"), slice});
        if (!thinned)
            return thinned;
        create << slice;
    }
    create << QStringLiteral("-output") << output;
    return lipo(create);
}

} // namespace kx::tools
