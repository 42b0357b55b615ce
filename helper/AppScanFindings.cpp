// The scan's own findings on what code signing will refuse, as error records.
// codesign names a broken bundle only by its effect ("bundle format
// unrecognized", "invalid or unsupported symbolic link"); the scan already
// knows the cause and the item (the Info.plist key that is missing, the link
// that leaves the bundle), so a failed signing or check shows those first.
#include "helper/App.h"

#include "helper/scan/halvaneProcessor.h"

#include "shared/document/kxErrorObject.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

#include <algorithm>

int App::reportScanFindings(const QString& type, const QStringList& messageStarts)
{
    if (!hv || !hv->data)
        return 0;
    std::unique_ptr<kx::SQLiteRowSet> rows = hv->data->select(
        QStringLiteral("SELECT path, message FROM scanLog WHERE code = ? ORDER BY rowid"),
        {qint64(halvaneProcessor::statusCodesign)});
    if (!rows) {
        hv->handleDatabaseError(QStringLiteral("App.reportScanFindings"), QString());
        return 0;
    }
    int reported = 0;
    for (; !rows->atEnd(); rows->moveNext()) {
        const QString path = rows->column(QStringLiteral("path")).toString();
        const QString message = rows->column(QStringLiteral("message")).toString();
        const auto starts = [&message](const QString& start) { return Tarnkit::startsWithText(message, start); };
        if (std::none_of(messageStarts.begin(), messageStarts.end(), starts))
            continue;
        kxErrorObject::printError(-1, type, path + QStringLiteral(": ") + message, QString(), hv->rootPath + path);
        ++reported;
    }
    rows->close();
    return reported;
}
