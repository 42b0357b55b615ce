// The document window's bundle inventory reader: it reads the items of the
// source application one request at a time and tells when a read starts and
// when it is complete, so the window shows its background work meanwhile.
// Requests that arrive during a read wait and are taken up after it, in order.
//
// A window places it on itself as a control (no view of its own). Main
// thread only.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/Event.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace kx {
class SQLiteDatabase;
}

class halvaneLight : public kx::ui::NonVisualControl {
public:
    halvaneLight();
    ~halvaneLight() override;

    // Reads `item`; `tag` comes back with both events.
    virtual void read(const kx::FileItem& item, const QString& tag);
    bool isReading() const { return m_reading; }
    // A scan is under way (the window ends it when it closes busy).
    bool isRunning() const { return m_reading; }
    // Drops the inventory and the waiting requests: the next read starts
    // afresh.
    virtual void reset();
    // Ends the scan by request; waiting requests are dropped.
    virtual void terminate();
    bool terminatedByRequest() const { return m_terminated; }
    // The in-memory inventory database: made when a read starts, none
    // before the first read and after a reset.
    kx::SQLiteDatabase* database() const { return m_database.get(); }
    // Copies the whole inventory into a new database file at `file`; false
    // when there is no inventory or the file cannot be made.
    bool dumpToFile(const kx::FileItem& file);

    kx::ui::Event<void(halvaneLight&, const QString& tag)> startedRead{this, "startedRead"};
    kx::ui::Event<void(halvaneLight&, const QString& tag)> completedRead{this, "completedRead"};

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<halvaneLight>(); }

private:
    void startNext();
    void complete();

    QList<QPair<kx::FileItem, QString>> m_waiting;
    QString m_tag;
    bool m_reading = false;
    bool m_terminated = false;
    int m_pending = 0;
    std::unique_ptr<kx::SQLiteDatabase> m_database;
};
