#include "tests/helper/checks/ScanTestSupport.h"

#include "helper/App.h"
#include "helper/checks/ScanChecks.h"
#include "helper/localizedLogging.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/FileItem.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/AppKit.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kxtest::checks {

namespace {

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QStringList& recordLines()
{
    static QStringList lines;
    return lines;
}

} // namespace

void LayoutBuilder::folder(const QString& relative) const
{
    QDir().mkpath(path(relative));
}

void LayoutBuilder::file(const QString& relative, const QByteArray& contents) const
{
    writeFile(path(relative), contents);
}

void LayoutBuilder::machO(const QString& relative, const QString& fixture) const
{
    QFile source(kxtest::fixture(QStringLiteral("macho/") + fixture));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing Mach-O fixture " + fixture.toStdString());
    writeFile(path(relative), source.readAll());
    QFile::setPermissions(path(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

void LayoutBuilder::link(const QString& relative, const QString& destination) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile::remove(path(relative));
    if (!QFile::link(destination, path(relative)))
        throw std::runtime_error("cannot link " + relative.toStdString());
}

void LayoutBuilder::remove(const QString& relative) const
{
    const QFileInfo info(path(relative));
    if (info.isDir() && !info.isSymLink())
        QDir(path(relative)).removeRecursively();
    else
        QFile::remove(path(relative));
}

void LayoutBuilder::plist(const QString& relative, const QList<std::pair<QString, QString>>& values) const
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : values)
        text += "\t<key>" + key.toHtmlEscaped().toUtf8() + "</key>\n\t<string>" + value.toHtmlEscaped().toUtf8()
                + "</string>\n";
    text += "</dict>\n</plist>\n";
    writeFile(path(relative), text);
}

void LayoutBuilder::bundle(const QString& relative, const QString& executable) const
{
    plist(relative + QStringLiteral("/Contents/Info.plist"),
          {{QStringLiteral("CFBundleExecutable"), executable},
           {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.") + executable}});
    machO(relative + QStringLiteral("/Contents/MacOS/") + executable);
    folder(relative + QStringLiteral("/Contents/Resources"));
}

void LayoutBuilder::framework(const QString& relative) const
{
    const QString name = QFileInfo(relative).completeBaseName();
    machO(relative + QStringLiteral("/Versions/A/") + name, QStringLiteral("dylib-universal"));
    plist(relative + QStringLiteral("/Versions/A/Resources/Info.plist"),
          {{QStringLiteral("CFBundleExecutable"), name},
           {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.") + name},
           {QStringLiteral("CFBundleName"), name},
           {QStringLiteral("CFBundleVersion"), QStringLiteral("1")},
           {QStringLiteral("CFBundleSignature"), QStringLiteral("????")},
           {QStringLiteral("CFBundlePackageType"), QStringLiteral("FMWK")},
           {QStringLiteral("CFBundleInfoDictionaryVersion"), QStringLiteral("6.0")},
           {QStringLiteral("CFBundleSupportedPlatforms"), QStringLiteral("MacOSX")}});
    link(relative + QStringLiteral("/Versions/Current"), QStringLiteral("A"));
    link(relative + QLatin1Char('/') + name, QStringLiteral("Versions/Current/") + name);
    link(relative + QStringLiteral("/Resources"), QStringLiteral("Versions/Current/Resources"));
}

std::shared_ptr<halvaneProcessor> newProcessor()
{
    App::resetInstance();
    AppKit::consoleInit();
    kxhelper::checks::installScanChecks();
    // The application object is the run's output, so its session log shows
    // what the checks print.
    auto processor = std::make_shared<halvaneProcessor>(App::instance().helperRun());
    processor->allowedArchitectures = QStringLiteral("x86_64 arm64");
    return processor;
}

std::shared_ptr<halvaneProcessor> scanned(const QString& path)
{
    auto processor = newProcessor();
    processor->scan(kx::FileItem(path), false);
    return processor;
}

QList<Row> rows(halvaneProcessor& processor, const QString& where, const QList<kx::Variant>& values)
{
    QList<Row> result;
    auto set = processor.data->select(QStringLiteral("SELECT * FROM files ")
                                          + (where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where)
                                          + QStringLiteral(" ORDER BY id"),
                                      values);
    EXPECT_TRUE(set) << processor.data->errorMessage().toStdString();
    for (; set && !set->atEnd(); set->moveNext()) {
        Row row;
        row.id = set->column(QStringLiteral("id")).toInt64();
        row.parentPath = set->column(QStringLiteral("parentPath")).toString();
        row.name = set->column(QStringLiteral("name")).toString();
        row.displayType = set->column(QStringLiteral("displayType")).toString();
        row.itemType = set->column(QStringLiteral("itemType")).toInt64();
        row.status = set->column(QStringLiteral("status")).toInt64();
        const kx::Variant depth = set->column(QStringLiteral("nestedDepth"));
        row.nestedDepth = depth.isNil() ? -1 : depth.toInt64();
        row.bundleID = set->column(QStringLiteral("bundleID")).toInt64();
        row.action = set->column(QStringLiteral("action")).toInt64();
        row.actionValue = set->column(QStringLiteral("actionValue")).toString();
        row.entitlements = set->column(QStringLiteral("entitlements")).toString();
        row.architectures = set->column(QStringLiteral("architectures")).toString();
        row.permissions = set->column(QStringLiteral("permissions")).toString();
        result << row;
    }
    return result;
}

Row row(halvaneProcessor& processor, const QString& relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf(QLatin1Char('/'));
    const QList<Row> found = rows(processor, QStringLiteral("parentPath = ? AND name = ?"),
                                  {relativePath.left(slash + 1), relativePath.mid(slash + 1)});
    EXPECT_EQ(found.size(), 1) << "rows for " << relativePath.toStdString();
    return found.value(0);
}

QList<LogEntry> scanLog(halvaneProcessor& processor)
{
    QList<LogEntry> result;
    auto set = processor.data->select(QStringLiteral("SELECT code, message, path, itemID FROM scanLog ORDER BY rowid"));
    for (; set && !set->atEnd(); set->moveNext())
        result << LogEntry{set->columnAt(0).toInt64(), set->columnAt(1).toString(), set->columnAt(2).toString(),
                           set->columnAt(3).toInt64()};
    return result;
}

QList<LogEntry> scanLogFor(halvaneProcessor& processor, const QString& relativePath)
{
    QList<LogEntry> result;
    for (const LogEntry& entry : scanLog(processor)) {
        if (entry.path == relativePath)
            result << entry;
    }
    return result;
}

QStringList attributes(halvaneProcessor& processor, qint64 itemID, int type)
{
    QStringList result;
    auto set = processor.data->select(QStringLiteral("SELECT value FROM attributes WHERE itemID = ? AND typeID = ? "
                                                     "ORDER BY id"),
                                      {itemID, type});
    for (; set && !set->atEnd(); set->moveNext())
        result << set->columnAt(0).toString();
    return result;
}

QStringList loggedLines()
{
    return App::instance().log->allData().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void captureErrorRecords()
{
    recordLines().clear();
    kxMessageObject::setLineWriter([](const QString& line) { recordLines() << line; });
}

QStringList errorRecords()
{
    return recordLines();
}

} // namespace kxtest::checks
