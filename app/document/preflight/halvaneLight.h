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

class halvaneLight : public kx::ui::NonVisualControl {
public:
    halvaneLight() = default;
    ~halvaneLight() override;

    // Reads `item`; `tag` comes back with both events.
    virtual void read(const kx::FileItem& item, const QString& tag);
    bool isReading() const { return m_reading; }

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
    int m_pending = 0;
};
