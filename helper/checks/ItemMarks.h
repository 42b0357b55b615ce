// Marking an item of the scanned bundle, and everything below it, to be
// deleted (action 8, with a scan-log entry) or to be left alone (action 7).
// The reason is kept on every marked row. A folder-like item (item type above
// 0) takes its subtree with it; rows that already carry the same mark keep
// their first reason.
#pragma once

#include <QString>

class halvaneProcessor;

namespace kxhelper::checks {

class ItemMarks {
public:
    explicit ItemMarks(halvaneProcessor& processor) : m_hv(processor) {}

    // The item by its row id; its scan-log entry (code 8) is written even when
    // no row has that id.
    void itemMarkForDeletion(const QString& path, qint64 itemID, const QString& reason);
    // The item by its relative path (exact, then ignoring letter case); a path
    // without a row does nothing.
    void itemMarkForIgnore(const QString& path, const QString& reason);

private:
    void markSubtree(const QString& path, int action, const QString& reason, const QString& place);

    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
