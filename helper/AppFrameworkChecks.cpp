// The repair pass over the frameworks the scan found: each one is examined by
// the framework checker with repairs on, innermost first (the reverse of the
// scan's order). The first framework that keeps problems ends the pass; its
// problems go to standard output as "FFE " lines for the GUI.

#include "helper/App.h"
#include "helper/HelperOutput.h"
#include "helper/codesign/appCheckFramework.h"
#include "helper/scan/halvaneProcessor.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

#include <QFileInfo>

namespace {

// A repair deletes stray files and remakes links; the rows of what is gone
// are marked deleted, so that cleaning, the permission reset and signing do
// not report failures on files the repair meant to remove.
void forgetRemovedItems(halvaneProcessor& hv, const QString& frameworkPath)
{
    auto rows = hv.data->select(QStringLiteral("SELECT id, parentPath, name FROM files WHERE action <> ? AND ")
                                    + halvaneProcessor::belowFolderCondition(frameworkPath) + QStringLiteral(" ORDER BY id"),
                                QList<kx::Variant>{qint64(halvaneProcessor::actionDeleted)}
                                    + halvaneProcessor::belowFolderValues(frameworkPath));
    if (!rows)
        return;
    QList<qint64> gone;
    for (; !rows->atEnd(); rows->moveNext()) {
        const QFileInfo item(hv.rootPath + rows->column(QStringLiteral("parentPath")).toString()
                             + rows->column(QStringLiteral("name")).toString());
        if (!item.exists() && !item.isSymLink())
            gone << rows->column(QStringLiteral("id")).toInt64();
    }
    rows->close();
    for (const qint64 id : std::as_const(gone))
        hv.data->execute(QStringLiteral("UPDATE files SET action = ? WHERE id = ?"), {qint64(halvaneProcessor::actionDeleted), id});
}

} // namespace

bool App::checkFrameworks()
{
    if (!hv || !hv->data)
        return true;
    // Only numbers in the statement: nothing from the bundle reaches its text.
    auto rows = hv->data->select(QStringLiteral("SELECT * FROM files WHERE files.itemType = ")
                                 + QString::number(int(halvaneProcessor::itemBundle))
                                 + QStringLiteral(" ORDER BY files.ID DESC;"));
    if (!rows)
        return true;
    const QString shownPrefix = appToProcess ? appToProcess->file().name() + QStringLiteral("/Contents") : QString();

    for (; !rows->atEnd(); rows->moveNext()) {
        const QString name = rows->column(QStringLiteral("name")).toString();
        if (!Tarnkit::sameText(Tarnkit::nameExtension(name), QStringLiteral("framework")))
            continue;
        const QString relative = rows->column(QStringLiteral("parentPath")).toString() + name;
        printMessage(QStringLiteral("CheckFramework"), Tarnkit::removeFirstText(relative, shownPrefix));

        appCheckFramework checker;
        checker.run = helperRun();
        checker.component = kx::FileItem(hv->rootPath + relative);
        const bool fixed = checker.fix();
        forgetRemovedItems(*hv, relative);
        if (fixed)
            continue;

        printError(QStringLiteral("Failed to fix"), checker.component.nativePath());
        for (const appComponentIssue& issue : std::as_const(checker.problems))
            kxhelper::writeLine(QStringLiteral("FFE ") + kxhelper::escapeLineValue(issue.message) + QLatin1Char('\t')
                                + kxhelper::escapeLineValue(issue.filePath));
        return false;
    }
    return true;
}
