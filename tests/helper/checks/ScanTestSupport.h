// Bundles made on disk for the scan checks, scanned by a real processor with
// the checks installed, and the rows and findings read back.
#pragma once

#include "platform/core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class halvaneProcessor;

namespace kxtest::checks {

// Lays out items below a root folder; paths are relative to it.
class LayoutBuilder {
public:
    explicit LayoutBuilder(QString root) : m_root(std::move(root)) {}

    QString root() const { return m_root; }
    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    void folder(const QString& relative) const;
    void file(const QString& relative, const QByteArray& contents = "text\n") const;
    // A copy of a Mach-O fixture of build/fixtures/macho.
    void machO(const QString& relative, const QString& fixture = QStringLiteral("exe-universal")) const;
    void link(const QString& relative, const QString& destination) const;
    void remove(const QString& relative) const;
    // An XML property list of string values.
    void plist(const QString& relative, const QList<std::pair<QString, QString>>& values) const;
    // An application-style bundle: Contents/Info.plist naming the executable,
    // Contents/MacOS/<executable>, Contents/Resources.
    void bundle(const QString& relative, const QString& executable) const;
    // A versioned framework: Versions/A/<name> and its Resources/Info.plist,
    // Versions/Current -> A, and the top-level links.
    void framework(const QString& relative) const;

private:
    QString m_root;
};

struct Row {
    qint64 id = 0;
    QString parentPath;
    QString name;
    QString displayType;
    qint64 itemType = 0;
    qint64 status = 0;
    qint64 nestedDepth = -1;   // -1 for NULL
    qint64 bundleID = 0;
    qint64 action = 0;
    QString actionValue;
    QString entitlements;
    QString architectures;
    QString permissions;
    QString path() const { return parentPath + name; }
};

struct LogEntry {
    qint64 code = 0;
    QString message;
    QString path;
    qint64 itemID = 0;
    friend bool operator==(const LogEntry& a, const LogEntry& b)
    {
        return a.code == b.code && a.message == b.message && a.path == b.path && a.itemID == b.itemID;
    }
};

// A processor with the checks installed, the helper's application object
// fresh, the workspace started and the allowed architectures covering every
// fixture slice (so the executable check changes nothing unless a test asks).
std::shared_ptr<halvaneProcessor> newProcessor();
std::shared_ptr<halvaneProcessor> scanned(const QString& path);

QList<Row> rows(halvaneProcessor& processor, const QString& where = {}, const QList<kx::Variant>& values = {});
// The row of a relative path; a failed expectation when there is none.
Row row(halvaneProcessor& processor, const QString& relativePath);
QList<LogEntry> scanLog(halvaneProcessor& processor);
QList<LogEntry> scanLogFor(halvaneProcessor& processor, const QString& relativePath);
QStringList attributes(halvaneProcessor& processor, qint64 itemID, int type);

// The lines the helper's application object logged since it was made.
QStringList loggedLines();
// The error records printed since the last call of captureErrorRecords.
void captureErrorRecords();
QStringList errorRecords();

} // namespace kxtest::checks
