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
#include "platform/core/FileItem.h"
#include "platform/core/Thread.h"

#include <QList>
#include <QString>

#include <memory>

class checkingRow;
class halvaneLight;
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

    // Inventory of the checked bundle
public:
    // The run's bundle inventory: none until a check gathers it, then kept
    // for the thread's life. Made and filled on the main thread; the checks
    // query its database once assembleHVL() has returned.
    std::shared_ptr<halvaneLight> hvl;
    // On the checking thread, before a check's first query of the inventory:
    // lists the source application, a single executable's run-path folders
    // and the document's additions for the channel (each below the bundle
    // folder it will occupy), waits for the listings, and returns with the
    // additions not to be signed marked "dncs". Returns at once after the
    // first call of a run, and at once without posting when the run is
    // stopped meanwhile. kx::DatabaseException when the inventory could not
    // be made; kx::NilObjectException for a document without a source file.
    void assembleHVL();
    // On the main thread, when the inventory has processed its last listing.
    void hvlCompleted(halvaneLight& inventory);
    // Report records (also from the main thread while the run waits): a log
    // line, and a finding at `level` on the current row.
    void log(const QString& function, const QString& text);
    void addError(const QString& message, const QString& explanation, qint64 level, const QString& function);
    // Ticks when the run began; records carry the ticks since.
    double startTime = 0;
    // A finding was posted for the current row.
    bool hasError = false;

private:
    struct DoNotSign {
        QString name;
        kx::FileItem file;
    };
    void hvlFailed(halvaneLight& inventory, const QString& message);
    void post(const QString& kind, const kx::Variant& value, const QString& function, qint64 level = -1);
    bool m_hvlGathering = false;
    QList<DoNotSign> m_doNotSign;
    QString m_hvlFailure;

private:
    void run(kx::Thread& thread, const QStringList& identifiers);
    void Event_UserInterfaceUpdate(const kx::Dictionary& data);
    bool windowLives() const;
    void logLine(const QString& text) const;

    kx4CheckingWindow m_window;
    int m_current = -1;
};
