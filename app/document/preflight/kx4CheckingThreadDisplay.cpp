// The display of the report records, on the main thread: the current row, its
// wheel and status icon, titles, message lines and levels, the help button,
// a reporting row's move to the second place, the window's log and its busy
// task from the start of the run to its end.
//
// A record the display cannot apply (a row-level record with no current row,
// anything after the window has gone, a row no list holds any more) is
// skipped with a line in the system log; the records after it still apply.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/checkingRow.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"

#include <algorithm>

namespace {

const QString kDisplayFunction = QStringLiteral("function");
const QString kTime = QStringLiteral("time");
const QString kErrorLevel = QStringLiteral("errorLevel");
const QString kPrefix = QStringLiteral("kx4CheckingThread.");
const QString kCheck = QStringLiteral("check");

const QStringList kKinds = {QStringLiteral("select"), QStringLiteral("start"),  QStringLiteral("updateTitle"),
                            QStringLiteral("finished"), QStringLiteral("log"), QStringLiteral("append"),
                            QStringLiteral("error"),  QStringLiteral("appendWithCheck")};

// The kind a key names, letter case ignored; empty for any other key.
QString kindOf(const QString& key)
{
    for (const QString& kind : kKinds)
        if (Tarnkit::sameText(key, kind))
            return kind;
    return {};
}

// "kx4CheckingThread.checkInfoPlist" → "InfoPlist"; "kx4checkingThread" stays.
QString shortFunction(const QString& function)
{
    QString name = Tarnkit::replaceAllText(function, kPrefix, QString());
    if (Tarnkit::sameText(name.left(kCheck.size()), kCheck))
        name = name.mid(kCheck.size());
    return name;
}

} // namespace

checkingRow* kx4CheckingThread::currentElement() const
{
    // A row its list has closed is as good as gone: it is deleted soon.
    return m_currentGuard.expired() || m_current->isClosed() ? nullptr : m_current;
}

void kx4CheckingThread::skipped(const QString& kind, const QString& reason) const
{
    kx::SystemLog::write(QStringLiteral("kx4CheckingThread.UserInterfaceUpdate skipped a \"") + kind
                         + QStringLiteral("\" record: ") + reason);
}

void kx4CheckingThread::Event_UserInterfaceUpdate(const QList<kx::Dictionary>& records)
{
    // The groups of lines this delivery makes show at its end, all at once.
    const checkingRow::LineGroupHold hold;
    for (const kx::Dictionary& record : records)
        if (record)
            apply(record);
}

void kx4CheckingThread::endCurrentRow()
{
    if (checkingRow* row = currentElement())
        row->showStatusIcon();
}

void kx4CheckingThread::logRecord(const kx::Dictionary& record, const QString& kind)
{
    if (const std::shared_ptr<windowLog> log = m_window.log.lock())
        log->append(record.lookup(kDisplayFunction, QString()).toString(), record.lookup(kind, QString()).toString(),
                    record.lookup(kTime, 0.0).toDouble());
}

void kx4CheckingThread::apply(kx::Dictionary record)
{
    // The short name is written into a copy: the record itself is never
    // changed once posted.
    record = record.clone();
    if (record.hasKey(kDisplayFunction))
        record.setValue(kDisplayFunction, shortFunction(record.value(kDisplayFunction).toString()));

    const QList<kx::Variant> keys = record.keys();
    for (const kx::Variant& key : keys) {
        const QString kind = kindOf(key.toString());
        if (kind.isEmpty())
            continue;
        const kx::Variant value = record.value(key);
        const bool rowLevel = kind != QLatin1String("select") && kind != QLatin1String("start")
                           && kind != QLatin1String("log");
        if (kind != QLatin1String("select") && !windowLives()) {
            skipped(kind, QStringLiteral("the window has gone"));
            continue;
        }

        if (kind == QLatin1String("select")) {
            endCurrentRow();
            const std::shared_ptr<checkingRow> row = value.toObject<checkingRow>();
            m_current = row.get();
            m_currentGuard = row ? row->guard() : std::weak_ptr<kx::ui::Control>();
            if (!row) {
                skipped(kind, QStringLiteral("its row has gone"));
                continue;
            }
            row->pWheel()->setVisible(true);
        } else if (kind == QLatin1String("start")) {
            QString name;
            if (m_window.document && m_window.document->sourceApp)
                name = m_window.document->sourceApp->file().displayName();
            if (m_window.listener)
                twNotificationCenter::sendDirectly(m_window.listener, kItemIsBusy,
                                                   QStringLiteral("Checking \"") + name + QStringLiteral("\""),
                                                   kx::Variant::fromObject(shared_from_this()));
        } else if (kind == QLatin1String("log")) {
            logRecord(record, kind);
        } else if (kind == QLatin1String("finished")) {
            endCurrentRow();
            // The busy task ends even when no row is left to end.
            if (m_window.busyIndicator)
                m_window.busyIndicator->userTaskRemove();
        } else if (checkingRow* row = currentElement(); !row) {
            if (rowLevel)
                skipped(kind, QStringLiteral("no row is current"));
        } else if (kind == QLatin1String("updateTitle")) {
            row->itemName()->setText(value.toString());
            logRecord(record, kind);
        } else if (kind == QLatin1String("append")) {
            row->appendMessage(value.toString(), FindingLevel::none);
            logRecord(record, kind);
        } else if (kind == QLatin1String("appendWithCheck")) {
            row->appendMessage(value.toString(), FindingLevel::passed);
            logRecord(record, kind);
        } else if (kind == QLatin1String("error")) {
            const qint64 level = record.lookup(kErrorLevel, qint64(0)).toInt64();
            row->appendMessage(value.toString(), FindingLevel(level));
            logRecord(record, kind);
            if (row->helpIdentiier.isEmpty()) {
                if (const std::shared_ptr<windowLog> log = m_window.log.lock())
                    log->append(row->identifier + QStringLiteral(" has no help identifier set"));
            } else {
                row->showHelpButton();
            }
            row->errorLevel = std::max(row->errorLevel, level);
            if (TWStackView* list = row->stackView(); list && list->itemIndex(row) >= 0)
                list->move(row, 1, true);
            else
                skipped(kind, QStringLiteral("its row is in no list any more"));
        }
    }
}
