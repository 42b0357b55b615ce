// The scan stores the architectures to keep under its own normalised names
// ("ARM64", "x86_64"); lipo wants the file's slice names ("arm64e"), so each
// executable's slices are read first and every slice whose normalised name is
// to stay is kept. One slice is thinned to, several are extracted together.
#include "helper/scan/halvaneCleaningOptions.h"

#include "helper/run/BundleWrites.h"
#include "helper/run/MessageLog.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/core/Shell.h"
#include "shared/kit/LetterCase.h"

#include <QFileInfo>

namespace {

const QString kThinningKey = QStringLiteral("cleaning");
const QString kThinningPlace = QStringLiteral("halvaneCleaningOptions.lipoExecutables");
const QString kLipo = QStringLiteral("lipo");

// Output trimmed: the slice list and error texts end with a line break.
kx::ShellResult runLipo(const QStringList& arguments)
{
    kx::ShellResult run = kx::Shell().run(kLipo, arguments);
    run.output = run.output.trimmed();
    return run;
}

// The file's slices whose normalised names are among `keep`, in file order.
QStringList slicesToKeep(const QString& path, const QStringList& keep, kx::ShellResult& archs)
{
    // The whole result goes back through `archs`, so the caller can tell a failed lipo from a file
    // in which no slice matched; both return an empty list.
    archs = runLipo({QStringLiteral("-archs"), path});
    QStringList found;
    if (archs.exitCode != 0)
        return found;
    for (const QString& slice : archs.output.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString normalised = halvaneProcessor::filterArchitectureType(slice);
        for (const QString& name : keep) {
            // The comparison uses the normalised name but the list gets lipo's own spelling, which
            // the later calls need. Leaving the inner loop at the first match keeps a slice from
            // being listed twice when two kept names are equal.
            if (!normalised.isEmpty() && Tarnkit::sameText(normalised, name)) {
                found << slice;
                break;
            }
        }
    }
    return found;
}

} // namespace

// Thins the executables whose rows carry action 10 to the architectures in actionValue. Without
// applyChanges it only reports what would be done and touches neither files nor rows. A failure on
// one file is logged and the loop goes on with the next, and `errors` is left as it came.
void halvaneCleaningOptions::lipoExecutables(QStringList& errors, bool applyChanges)
{
    Q_UNUSED(errors);
    halvaneProcessor* owner = parent();
    if (!owner || !owner->data)
        return;

    auto rows = owner->data->select(QStringLiteral("SELECT id, parentPath, name, actionValue FROM files WHERE action = 10"));
    if (!rows) {
        owner->handleDatabaseError(kThinningPlace, {});
        return;
    }
    struct Mark {
        qint64 id;
        QString path;
        QString keep;
    };
    // Rows are copied out and the query closed before the slow lipo runs and the updates to the
    // same table.
    QList<Mark> marks;
    for (; !rows->atEnd(); rows->moveNext()) {
        marks.append({rows->column(QStringLiteral("id")).toInt64(),
                      rows->column(QStringLiteral("parentPath")).toString() + rows->column(QStringLiteral("name")).toString(),
                      rows->column(QStringLiteral("actionValue")).toString()});
    }
    rows->close();

    bool changed = false;
    for (const Mark& mark : marks) {
        const QString shown = shownPath(mark.path, owner->rootName);
        const kx::FileItem item = owner->trueFolderitem(mark.path);
        if (item.nativePath().isEmpty() || !item.exists()) {
            kxhelper::printMessage(kThinningKey, QStringLiteral("Failed to find ") + shown);
            continue;
        }
        // "ARM64 x86_64" becomes two names. An empty value gives no names, hence no slices, and
        // ends in the failure message below instead of a rewrite.
        const QStringList keep = mark.keep.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!applyChanges) {
            kxhelper::printMessage(kThinningKey, QStringLiteral("Would be thinned ") + shown + QStringLiteral("; to ")
                                             + keep.join(QLatin1Char(' ')) + QStringLiteral(", requires confirmation"));
            continue;
        }

        // lipo writes by path: the path it is given meets no link on its way
        // and is not one itself, so the output never lands outside.
        auto writes = owner->bundleWrites();
        // If the writer could not be had, its error is carried over into `within`, so both kinds
        // of failure meet in the one message below.
        auto within = writes ? (*writes)->pathWithin(item, false) : kx::Expected<QString>(kx::unexpected(writes.error()));
        if (within && QFileInfo(*within).isSymLink())
            within = kx::unexpected(*within + QStringLiteral(" is a symbolic link"));
        if (!within) {
            kxhelper::printMessage(kThinningKey, QStringLiteral("Failed to lipo ") + shown + QStringLiteral("; error: ") + within.error());
            continue;
        }
        const QString path = *within;
        kx::ShellResult archs;
        const QStringList slices = slicesToKeep(path, keep, archs);
        kx::ShellResult run;
        // Each case leaves its outcome in `run`, so a failed slice listing, a file without a
        // wanted slice and a failed rewrite share one error report.
        if (archs.exitCode != 0) {
            run = archs;
        } else if (slices.isEmpty()) {
            // A made-up result with exit code 1: lipo is not called to write, and the file keeps
            // its slices. The text names both the wanted and the present architectures.
            run = {1, QStringLiteral("the file has no slice of ") + keep.join(QLatin1Char(' '))
                          + QStringLiteral(" (it has ") + archs.output + QStringLiteral(")"), {}};
        } else if (slices.size() == 1) {
            run = runLipo({QStringLiteral("-thin"), slices.first(), path, QStringLiteral("-output"), path});
        } else {
            // For slices x86_64 and arm64e the arguments are: path, -extract x86_64, -extract
            // arm64e, -output path. Input and output are the same path, so the file is replaced in
            // place.
            QStringList arguments{path};
            for (const QString& slice : slices)
                arguments << QStringLiteral("-extract") << slice;
            arguments << QStringLiteral("-output") << path;
            run = runLipo(arguments);
        }
        if (run.exitCode != 0) {
            kxhelper::printMessage(kThinningKey, QStringLiteral("Failed to lipo ") + shown + QStringLiteral("; error: ") + run.output);
            continue;
        }
        kxhelper::printMessage(kThinningKey, QStringLiteral("Thinned ") + shown + QStringLiteral(" to ") + slices.join(QLatin1Char(' ')));
        // The new action takes the row out of the query above, so a later call does not thin this
        // file again. The result is not tested here; hasError() is asked once after the loop.
        owner->data->execute(QStringLiteral("UPDATE files SET action = 2 WHERE id = ?"), {mark.id});
        changed = true;
    }

    // With nothing thinned, a transaction the caller has open is left as it was.
    if (!changed)
        return;
    // No transaction is begun here, so commit or rollback applies only to one already open,
    // together with everything else in it. A rollback restores rows only; files that lipo has
    // rewritten stay thinned.
    if (owner->data->hasError()) {
        owner->handleDatabaseError(kThinningPlace, {});
        if (owner->data->inTransaction())
            owner->data->rollback();
    } else if (owner->data->inTransaction()) {
        owner->data->commit();
    }
}
