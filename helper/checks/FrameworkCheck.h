// The shape a framework needs before it can be signed: it sits where nested
// code belongs, its content lives in a version folder inside Versions, the
// links Versions/Current, Resources and the executable point into that
// version, and the version's Info.plist carries the framework keys. Findings
// go to the scan log; nothing on disk changes (the keys to add exist only in
// the log entry).
#pragma once

#include <QString>

#include <functional>

class halvaneProcessor;

namespace kx {
class SQLiteRowSet;
}

namespace kxhelper::checks {

class FrameworkCheck {
public:
    explicit FrameworkCheck(halvaneProcessor& processor) : m_hv(processor) {}

    // The row set is on the framework's row; it stays there.
    void checkFramework(kx::SQLiteRowSet& row, const QString& name);

private:
    QString currentVersion(const QString& framework, const std::function<QString(const QString&)>& executableIn);
    QString plistExecutable(const QString& framework, const QString& version, const QString& folderName);
    void proposePropertyListKeys(const QString& framework, const QString& version, const QString& executableName);

    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
