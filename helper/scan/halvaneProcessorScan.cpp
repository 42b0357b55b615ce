// The analysis run: list the item's tree with find and file, parse the
// listing, then run the structure checks over the whole database in a fixed
// order and sum up. A single executable is followed by the folders its run
// paths name, which join the same database.
//
// The listing runs find and file without a command shell, so every character
// of a path reaches find unchanged; file gets -0 so that names holding ":" or
// line breaks come back whole.
#include "helper/scan/halvaneProcessor.h"

#include "helper/scan/ScanServices.h"
#include "platform/core/Clock.h"
#include "shared/bundle/BundleListing.h"
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"

#include <QLocale>

namespace {


QString elapsedText(double startTicks)
{
    const double seconds = (kx::Clock::current().ticks() - startTicks) / 60.0;
    return Tarnkit::formatTimeDuration(seconds, Tarnkit::kTimeFraction | Tarnkit::kTimeClockWithHours);
}

} // namespace

void halvaneProcessor::scanListingOf(const QString& path)
{
    // The listing is file's standard output alone; complaints of find stay
    // out of it. Its rows are made as file writes it, so a large bundle's
    // listing is never held whole.
    {
        ListingParse parse(*this);
        BundleListing::list(path, {QStringLiteral("-0")}, [&parse](QByteArrayView bytes) { parse.add(bytes); });
        parse.finish();
    }
    checkListed();
}

void halvaneProcessor::scan(const kx::FileItem& item, bool addToCurrent)
{
    startTime = kx::Clock::current().ticks();
    if (!addToCurrent)
        buildDatabase();
    scanListingOf(item.nativePath());
    if (item.isFolder())
        return;

    const QString savedRootName = rootName;
    const QString savedRootPath = rootPath;
    QString error;
    const std::shared_ptr<MachO2020> file = MachO2020::createWithFile(item, error);
    if (!file)
        return;
    const QStringList runPaths = file->runPaths();
    if (runPaths.isEmpty())
        return;

    const QString parentFolder = item.parent().nativePath();
    for (QString runPath : runPaths) {
        const qsizetype marker = runPath.indexOf(QLatin1String("@executable_path"));
        if (marker >= 0)
            runPath.replace(marker, 16, parentFolder);
        // Only absolute folders: a relative run path (or one with another
        // loader prefix) would otherwise name a folder below wherever the
        // helper happens to run, and its items would be cleaned and signed.
        if (!runPath.startsWith(QLatin1Char('/')))
            continue;
        const kx::FileItem folder(runPath);
        if (folder.isNull() || !folder.exists())
            continue;
        run.printMessage(QStringLiteral("Halvane"),
                         QStringLiteral("Auto scanning \"") + folder.nativePath() + QStringLiteral("\"..."));
        scanListingOf(folder.nativePath());
        halvaneScan::giveEventsATurn();
    }
    rootName = savedRootName;
    rootPath = savedRootPath;
}

void halvaneProcessor::scan(const QString& listing, bool fresh)
{
    if (fresh) {
        startTime = kx::Clock::current().ticks();
        buildDatabase();
    }
    processListing(listing);
    checkListed();
}

void halvaneProcessor::checkListed()
{
    const QString place = QStringLiteral("halvaneProcessor.scan");

    // Latest id first: the listing names every folder before its contents, so
    // a nested bundle is always checked before the bundle that holds it.
    if (auto rows = data ? data->select(QStringLiteral("SELECT * FROM files WHERE itemType = 5 ORDER BY id DESC")) : nullptr) {
        for (; !rows->atEnd(); rows->moveNext()) {
            checkPotentialBundle(*rows, rows->column(QStringLiteral("name")).toString());
            halvaneScan::giveEventsATurn();
        }
        rows->close();
    } else {
        handleDatabaseError(place, QString());
    }

    if (auto rows = data ? data->select(QStringLiteral("SELECT * FROM files WHERE itemType = 3 ORDER BY id DESC")) : nullptr) {
        for (; !rows->atEnd(); rows->moveNext()) {
            const QString name = rows->column(QStringLiteral("name")).toString();
            if (Tarnkit::sameText(name.section(QLatin1Char('.'), -1), QStringLiteral("framework")))
                checkFramework(*rows, name);
            else
                checkBundle(*rows, name);
            halvaneScan::giveEventsATurn();
        }
        rows->close();
    } else {
        handleDatabaseError(place, QString());
    }

    if (auto rows = data ? data->select(QStringLiteral("SELECT id FROM files WHERE itemType = 3 AND bundleID = 1 ORDER BY id"))
                         : nullptr) {
        for (; !rows->atEnd(); rows->moveNext()) {
            itemAttributeAdd(rows->columnAt(0).toInt64(), attributeFileList, QStringLiteral("Bundle"));
            halvaneScan::giveEventsATurn();
        }
        rows->close();
    } else {
        handleDatabaseError(place, QString());
    }

    if (run.options.stripOnCopy)
        checkExecutables();
    checkSymlinks();

    if (auto rows = unclaimedResourcesFolders()) {
        for (; !rows->atEnd(); rows->moveNext()) {
            scanLogAppend(statusWarning, QStringLiteral("May cause signing issues"),
                          rows->column(QStringLiteral("parentPath")).toString()
                              + rows->column(QStringLiteral("name")).toString(),
                          rows->column(QStringLiteral("id")).toInt64());
            halvaneScan::giveEventsATurn();
        }
        rows->close();
    } else {
        handleDatabaseError(place, QStringLiteral("Getting unclaimed resources folders"));
    }

    resultHeader = QString::number(resultCode) + kSep + QStringLiteral("Analysis of ") + QLocale().toString(itemCount + 1)
                   + QStringLiteral(" items completed in ") + elapsedText(startTime) + QLatin1Char('\n');
}

QString halvaneProcessor::createTimedMessage(const QString& text)
{
    QString message = text;
    const qsizetype at = message.indexOf(QLatin1String("<time/>"));
    if (at >= 0)
        message.replace(at, 7, elapsedText(startTime));
    return message;
}
