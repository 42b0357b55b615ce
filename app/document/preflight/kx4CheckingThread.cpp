// The checking thread itself: its link to the window, its start, and the run
// that walks the rows and dispatches each to its check. A check that fails
// with an exception ends the run on that row with a finding that says so; the
// exception then goes to the program's handler of unexpected errors.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/checkAreas.h"
#include "app/document/preflight/checkingRow.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"

#include "platform/core/Clock.h"
#include "platform/core/EventBoundary.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/windows/Window.h"

#include <exception>

namespace {

// The run's own label in the log (lower-case c, no method).
const QString kRunLabel = QStringLiteral("kx4checkingThread");

} // namespace

void checkingRowList::append(checkingRow* row)
{
    m_rows.append({row, row ? row->guard() : std::weak_ptr<kx::ui::Control>()});
}

checkingRow* checkingRowList::at(int index) const
{
    if (index < 0 || index >= m_rows.size() || m_rows[index].second.expired())
        return nullptr;
    return m_rows[index].first;
}

kx4CheckingThread::kx4CheckingThread()
{
    connect(this, &kx::Thread::userInterfaceUpdate, this,
            [this](const kx::Dictionary& record) { Event_UserInterfaceUpdate({record}); });
}

kx4CheckingThread::~kx4CheckingThread()
{
    // The run reads this object's members: it has to be over before they
    // go, not only before the base's thread does.
    requestStop();
    wait();
}

void kx4CheckingThread::scriptEditor(const kx4CheckingWindow& window)
{
    m_window = window;
    m_document = nullptr;
    submissionAccount = nullptr;
    if (!window.document)
        return;
    QString error;
    m_document = window.document->snapshot(error);
    if (!m_document)
        Tarnkit::log(QStringLiteral("kx4CheckingThread.scriptEditor.Set the document could not be copied: ") + error);
    takeSubmissionAccount();
}

bool kx4CheckingThread::windowLives() const
{
    return !m_window.lifetime.expired();
}

bool kx4CheckingThread::start()
{
    if (isRunning())
        return false;
    // Taken here, on the main thread: the run never reads a row, and the
    // application's facts are read where they live.
    m_rows.clear();
    for (int index = 0; index < UIElements.size(); ++index) {
        checkingRow* row = UIElements.at(index);
        RowReference reference;
        if (row) {
            reference.identifier = row->identifier;
            reference.row = kx::Variant::fromGuardedObject(
                std::weak_ptr<checkingRow>(std::static_pointer_cast<checkingRow>(row->guard().lock())));
        }
        m_rows.append(reference);
    }
    m_openingLine = QStringLiteral("started checking. Kestrix Version ") + Tarnkit::infoVersionString()
                  + QStringLiteral(" running on macOS ") + Tarnkit::infoOSVersion();
    setRun([this](kx::Thread&) { Run(); });
    return kx::Thread::start();
}

void kx4CheckingThread::suspendUntilResumed()
{
    if (!suspend())
        throw Stopped{};
}

void kx4CheckingThread::Run()
{
    try {
        startTime = kx::Clock::current().ticks();
        bundleIDs = kx::Dictionary();
        kx::Dictionary started;
        started.setValue(QStringLiteral("start"), qint64(1));
        post(started);
        log(kRunLabel, m_openingLine);
        if (!m_document)
            throw kx::NilObjectException(QStringLiteral("The document to check could not be copied."));
        const quint64 channel = m_document->channel();
        if (channel == 2)
            checkForAppStoreIssues = true;
        if (channel == 1)
            checkForNotarizationIssues = true;

        // The window hands every row over before the start, so the walk
        // takes the list as it was then.
        for (const RowReference& reference : std::as_const(m_rows)) {
            kx::Dictionary select;
            select.setValue(QStringLiteral("select"), reference.row);
            post(select);
            hasError = false;
            dispatch(reference.identifier);
            if (!yieldPoint())
                return;
        }
        log(kRunLabel, QStringLiteral("finished"));
        kx::Dictionary finished;
        finished.setValue(QStringLiteral("finished"), kx::Variant());
        post(finished);
    } catch (const Stopped&) {
        // The window stopped the run while it waited: nothing more is said.
    } catch (...) {
        stopOnException(std::current_exception());
    }
}

void kx4CheckingThread::dispatch(const QString& identifier)
{
    // A row the window reports on by itself (no identifier) is only selected.
    if (const CheckArea* area = checkAreaNamed(identifier))
        (this->*area->check)();
}

void kx4CheckingThread::stopOnException(const std::exception_ptr& failure)
{
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const kx::RuntimeException& exception) {
        text = exception.message();
    } catch (const std::exception& exception) {
        text = QString::fromLocal8Bit(exception.what());
    } catch (...) {
        text = QStringLiteral("an unknown failure");
    }
    // The row shows why it never finished, and the window is not left busy.
    try {
        addError(QStringLiteral("The check stopped: ") + text, QString(), FindingLevel::stop, kRunLabel);
        log(kRunLabel, QStringLiteral("finished"));
        kx::Dictionary finished;
        finished.setValue(QStringLiteral("finished"), kx::Variant());
        post(finished);
    } catch (...) {
        // Nothing more can be said; the failure itself still goes on below.
    }
    // Queued behind the records, so the handler sees the run already ended.
    QMetaObject::invokeMethod(
        this, [failure] { kx::atEventBoundary([&failure] { std::rethrow_exception(failure); }); },
        Qt::QueuedConnection);
}
