#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/checkingRow.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"

#include "shared/document/kestrixDocument.h"

#include "platform/core/Variant.h"
#include "platform/ui/windows/Window.h"

namespace {

const QString kAction = QStringLiteral("action");
const QString kIndex = QStringLiteral("index");
const QString kLogHeading = QStringLiteral("kx4CheckingThread");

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
            [this](const kx::Dictionary& data) { Event_UserInterfaceUpdate(data); });
}

kx4CheckingThread::~kx4CheckingThread() = default;

void kx4CheckingThread::scriptEditor(const kx4CheckingWindow& window)
{
    m_window = window;
}

bool kx4CheckingThread::start()
{
    if (isRunning())
        return false;
    QStringList identifiers;
    for (int index = 0; index < UIElements.size(); ++index) {
        const checkingRow* row = UIElements.at(index);
        identifiers << (row ? row->identifier : QString());
    }
    setRun([this, identifiers](kx::Thread& thread) { run(thread, identifiers); });
    return kx::Thread::start();
}

void kx4CheckingThread::run(kx::Thread& thread, const QStringList& identifiers)
{
    kx::Dictionary started;
    started.setValue(kAction, QStringLiteral("start"));
    thread.addUserInterfaceUpdate(started);
    for (int index = 0; index < identifiers.size() && !thread.stopRequested(); ++index) {
        kx::Dictionary select;
        select.setValue(kAction, QStringLiteral("select"));
        select.setValue(kIndex, qint64(index));
        thread.addUserInterfaceUpdate(select);
        // The checks of each area come with the check runner; until then a
        // row is selected and passed over.
    }
    kx::Dictionary finished;
    finished.setValue(kAction, QStringLiteral("finished"));
    thread.addUserInterfaceUpdate(finished);
}

bool kx4CheckingThread::windowLives() const
{
    return !m_window.lifetime.expired();
}

void kx4CheckingThread::logLine(const QString& text) const
{
    if (const auto log = m_window.log.lock())
        log->append(kLogHeading, text, -1);
}

void kx4CheckingThread::Event_UserInterfaceUpdate(const kx::Dictionary& data)
{
    if (!windowLives())
        return;
    const QString action = data.value(kAction).toString();
    if (action == QStringLiteral("start")) {
        QString name;
        if (m_window.document && m_window.document->sourceApp)
            name = m_window.document->sourceApp->file().displayName();
        if (m_window.listener)
            twNotificationCenter::sendDirectly(m_window.listener, kItemIsBusy,
                                               QStringLiteral("Checking \"") + name + QStringLiteral("\""),
                                               kx::Variant::fromObject(weak_from_this().lock()));
        logLine(QStringLiteral("Started"));
    } else if (action == QStringLiteral("select")) {
        if (checkingRow* previous = currentRow())
            previous->setChecking(false);
        m_current = data.value(kIndex).toInt();
        if (checkingRow* row = currentRow())
            row->setChecking(true);
    } else if (action == QStringLiteral("finished")) {
        if (checkingRow* row = currentRow())
            row->setChecking(false);
        logLine(QStringLiteral("finished"));
        if (m_window.busyIndicator)
            m_window.busyIndicator->userTaskRemove();
    }
}
