// The pre-flight checking thread of a document window: it walks the result
// rows it was handed, in order, and reports on the main thread (the start, the
// row it works on, the end). The window keeps the latest one and stops it
// when the user closes the window while it runs.
//
// The worker sees only a snapshot of the rows' identifiers; the rows, the
// window's busy counter and the bus are touched only by the updates, which
// the main thread delivers, and only while the window lives.
#pragma once

#include "shared/kit/NotificationBus.h"

#include "platform/core/Dictionary.h"
#include "platform/core/Thread.h"

#include <QList>
#include <QString>

#include <memory>

class checkingRow;
class kestrixDocument;
class taskProgress;
class windowLog;

namespace kx::ui {
class Control;
class Window;
} // namespace kx::ui

// What the thread reaches of its window, all held weakly.
struct kx4CheckingWindow {
    // The window as a bus listener: the start goes straight to it.
    twNotificationCenter::ListenerReferencePtr listener;
    // The window's lifetime; the busy counter and the rows go with it.
    std::weak_ptr<kx::ui::Window> lifetime;
    taskProgress* busyIndicator = nullptr;
    std::weak_ptr<windowLog> log;
    std::shared_ptr<kestrixDocument> document;
};

// Result rows held weakly: a row the list has closed reads as null.
class checkingRowList {
public:
    void append(checkingRow* row);
    int size() const { return int(m_rows.size()); }
    checkingRow* at(int index) const;

private:
    QList<std::pair<checkingRow*, std::weak_ptr<kx::ui::Control>>> m_rows;
};

class kx4CheckingThread : public kx::Thread, public std::enable_shared_from_this<kx4CheckingThread> {
    Q_OBJECT
public:
    kx4CheckingThread();
    ~kx4CheckingThread() override;

    // Links the thread to its window and takes the window's document.
    void scriptEditor(const kx4CheckingWindow& window);
    std::shared_ptr<kestrixDocument> document() const { return m_window.document; }

    // The rows to check, in the order the checks run.
    checkingRowList UIElements;

    // Starts the run over a snapshot of the rows; false when it already runs.
    bool start();
    // The framework's thread state: 0 running, 2 suspended, 4 not running.
    int state() const { return isSuspended() ? 2 : isRunning() ? 0 : 4; }
    // Asks the run to end; it stops before the next row.
    void stop() { requestStop(); }

    // The row whose check runs (or ran last); null before the first.
    checkingRow* currentRow() const { return UIElements.at(m_current); }

    static inline const QString kItemIsBusy = QStringLiteral("com.tarnwell.appleSubmissionHandler.itemIsBusy");

private:
    void run(kx::Thread& thread, const QStringList& identifiers);
    void Event_UserInterfaceUpdate(const kx::Dictionary& data);
    bool windowLives() const;
    void logLine(const QString& text) const;

    kx4CheckingWindow m_window;
    int m_current = -1;
};
