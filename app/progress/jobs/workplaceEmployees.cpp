#include "app/progress/jobs/workplaceEmployees.h"

#include "app/progress/jobs/workplace.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/HelperLinkCheck.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/ShellWords.h"

#include "platform/system/KeptCopyRecord.h"
#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace workplace {

namespace {

const QString kModifyingHelp = QStringLiteral("troubleshooting/issuesModifyingBundle.html");
// The sentence of an error line: its key and text after the tag, one space
// between them.
QString errorLineSentence(const QString& line)
{
    QStringList fields = helperline::lineFields(line);
    if (!fields.isEmpty())
        fields.removeFirst();
    QStringList words;
    for (const QString& field : fields)
        if (!field.trimmed().isEmpty())
            words.append(field.trimmed());
    return words.join(u' ');
}

} // namespace

employeeBase::employeeBase()
{
    setMode(Mode::Asynchronous);
}

void employeeBase::enlist(const std::shared_ptr<employeeBase>& employee, JobQueue& queue)
{
    employee->m_queue = &queue;
    queue.m_employees.append(employee);
}

void employeeBase::addItem(const std::shared_ptr<kxdProgressItem>& job)
{
    m_queue->addItem(job);
}

void employeeBase::removeFromQueue(const std::shared_ptr<kxdProgressItem>& job)
{
    m_queue->removeFromQueue(job);
}

void employeeBase::removeEmployee(const employeeBase* employee)
{
    m_queue->removeEmployee(employee);
}

std::shared_ptr<packingEmployee> employeeBase::makePackingEmployee()
{
    return m_queue->makePackingEmployee();
}

void employeeBase::terminate()
{
    isTerminated = true;
    close();
}

wrappingEmployee::wrappingEmployee()
{
    // The protocol is standard output; standard error is kept apart for the
    // log and the error record.
    setOutput(Output::Separate);
    connect(this, &kx::Shell::dataAvailable, this, [this] { Event_DataAvailable(); });
    connect(this, &kx::Shell::completed, this, [this] { Event_Completed(); });
}

void wrappingEmployee::refuse(const QString& message)
{
    // The run never starts: the job ends in error and its chain stops here.
    const auto self = item;
    removeEmployee(this);
    removeFromQueue(self);
    self->setError(std::make_shared<kxErrorObject>(-1, kModifyingHelp, message, QString(), QString()),
                   QStringLiteral("workplace.wrappingEmployee.start"));
}

void wrappingEmployee::start(kestrixDocument& document)
{
    item->printMessage(QStringLiteral("Wrapping da App \"") + item->identifier + QStringLiteral("\"."));
    QStringList arguments{QStringLiteral("-IDE"), QStringLiteral("-v"), QStringLiteral("-doc"),
                          document.file().nativePath()};
    m_logSigningCommands = logSigningCommands();
    if (m_logSigningCommands)
        arguments.append(QStringLiteral("-LSC"));
    // The run goes on to submit: the last release stays until it has passed.
    if (runSubmitsArchives(*item))
        arguments.append(QStringLiteral("-holdRelease"));
    const QString extra = item->wrappingAdditionalCommands.trimmed();
    if (!extra.isEmpty()) {
        item->writeToLog(QStringLiteral("wrapping\tAdditional commands: \"") + extra + QStringLiteral("\"."));
        const auto words = Tarnkit::splitShellWords(extra);
        if (!words) {
            refuse(QStringLiteral("The additional commands cannot be read: ") + words.error());
            return;
        }
        arguments.append(*words);
    }
    const kx::FileItem& helper = queue().helper();
    QString executable = helper.nativePath();
    if (helper.isNull() || !helper.exists()) {
        const QString shared = kx::system::folders::usersShared() + QStringLiteral("/kxhelper");
        item->printMessage(QStringLiteral("Internal copy of the Halvane engine is missing, falling back to shared engine at ")
                           + shared);
        // The shared folder is writable by every user: run only a link that
        // this user or root made to a helper inside an application.
        const auto checked = Tarnkit::checkedSharedHelper(shared);
        if (!checked) {
            refuse(QStringLiteral("The shared helper at \"") + shared + QStringLiteral("\" was not run: ")
                   + checked.error() + u'.');
            return;
        }
        executable = *checked;
    }
    const auto source = document.sourceApp;
    arguments.append(source ? source->file().nativePath() : QString());
    QStringList words{kx::FileItem::shellEscaped(executable)};
    for (const QString& argument : arguments)
        words.append(argument.isEmpty() ? QStringLiteral("''") : kx::FileItem::shellEscaped(argument));
    command = words.join(u' ');
    if (m_logSigningCommands)
        item->writeToLog(command);
    setCommandText(command);
    execute(executable, arguments);
}

QString wrappingEmployee::reasonInWords(const QString& diagnostics) const
{
    // The error lines are written for the user; standard error may be any
    // tool's or library's chatter, so it speaks only when they are silent.
    if (!m_reportedErrors.isEmpty())
        return m_reportedErrors.join(u'\n');
    return diagnostics.trimmed();
}

QString wrappingEmployee::atTheCopysPlaceNow(QString diagnostics) const
{
    const QString now = item->filePath();
    for (const QString& earlier : m_earlierPlaces) {
        if (earlier == now || QFileInfo::exists(earlier))
            continue;
        // The place itself or a path inside it, never a longer name that
        // begins with it.
        const QRegularExpression place(QRegularExpression::escape(earlier) + QStringLiteral("(?=/|\\s|[\"']|$)"),
                                       QRegularExpression::MultilineOption);
        QList<QRegularExpressionMatch> found;
        for (auto it = place.globalMatch(diagnostics); it.hasNext();)
            found.append(it.next());
        for (auto match = found.crbegin(); match != found.crend(); ++match)
            diagnostics.replace(match->capturedStart(), match->capturedLength(), now);
    }
    return diagnostics;
}

void wrappingEmployee::Event_DataAvailable()
{
    if (isTerminated)
        return;
    consumeOutput(readAllBytes());
}

void wrappingEmployee::consumeOutput(const QByteArray& bytes)
{
    for (const QString& line : m_assembler.feed(bytes))
        handleLine(line);
}

void wrappingEmployee::finishOutput()
{
    for (const QString& line : m_assembler.flush())
        handleLine(line);
}

void wrappingEmployee::handleLine(const QString& line)
{
    const HelperLine parsed = classifyHelperLine(line);
    switch (parsed.kind) {
    case HelperLine::Kind::Blank:
        return;
    case HelperLine::Kind::ErrorRecord: {
        QString error;
        if (const auto record = kxErrorObject::fromString(parsed.text, error)) {
            if (record->saysNotSignedOrNotVerified())
                m_notSignedOrNotVerified = true;
            if (record->message.trimmed().isEmpty()) {
                m_unexplainedRecords.append(record);
                return;
            }
            m_explainedRecord = true;
            item->setError(record, QStringLiteral("workplace.wrappingEmployee.DataAvailable"));
        } else
            Tarnkit::msgBoxError(Tarnkit::infoLocalizedAppName() + QStringLiteral(" encountered an error it couldn't handle"),
                                 parsed.text + u'\n' + error, QStringLiteral("workplace.wrappingEmployee.DataAvailable"));
        return;
    }
    case HelperLine::Kind::TaskStart:
        if (m_logSigningCommands)
            item->writeToLog(parsed.text);
        item->incrementTask();
        return;
    case HelperLine::Kind::ProcessedFile:
        if (m_logSigningCommands)
            item->writeToLog(parsed.text);
        if (!item->filePath().isEmpty() && item->filePath() != parsed.path
            && !m_earlierPlaces.contains(item->filePath()))
            m_earlierPlaces.append(item->filePath());
        item->setFilePath(parsed.path);
        item->updateFileInfo();
        return;
    case HelperLine::Kind::HeldRelease:
        if (m_logSigningCommands)
            item->writeToLog(parsed.text);
        item->releaseTarget = kx::FileItem(parsed.path);
        item->releaseFolder = parsed.folder.isEmpty() ? kx::FileItem() : kx::FileItem(parsed.folder);
        // The folder the copy waits in is this run's until it settles; a
        // copy without a record is never removed by a later start.
        if (!item->keptCopy && !item->file.isNull()) {
            if (auto held = kx::system::KeptCopyRecord::hold(item->file.parent().nativePath()))
                item->keptCopy = std::move(*held);
            else
                item->writeToLog(QStringLiteral("The folder the new application waits in is not recorded, so it stays "
                                                "should the run end early: ") + held.error());
        }
        return;
    case HelperLine::Kind::ProgressBegin:
    case HelperLine::Kind::ProgressEnd:
        if (m_logSigningCommands)
            item->writeToLog(parsed.text);
        return;
    case HelperLine::Kind::HeaderText:
        if (parsed.header == helperline::kErrorTag) {
            const QString sentence = errorLineSentence(line);
            // The helper's log may echo the line it printed: one sentence once.
            if (!sentence.isEmpty() && !m_reportedErrors.contains(sentence))
                m_reportedErrors.append(sentence);
        }
        item->msgHeader = parsed.header;
        item->printMessage(parsed.text);
        return;
    case HelperLine::Kind::Plain:
        item->writeToLog(parsed.text);
        return;
    }
}

void wrappingEmployee::Event_Completed()
{
    if (isTerminated) {
        item->printMessage(QStringLiteral("Terminated: workplace.wrappingEmployee.Completed"));
        return;
    }
    // Output still in the pipe when the process ended, and an unfinished last line.
    consumeOutput(readAllBytes());
    finishOutput();
    const auto self = item;
    const QString diagnostics = atTheCopysPlaceNow(errorOutput());
    for (const QString& line : diagnostics.split(u'\n', Qt::SkipEmptyParts))
        self->writeToLog(line);
    const QString reason = reasonInWords(diagnostics);
    for (const auto& record : std::as_const(m_unexplainedRecords)) {
        record->message = reason.isEmpty()
            ? QStringLiteral("The helper reported an error (code %1) without describing it.").arg(record->code)
            : reason;
        self->setError(record, QStringLiteral("workplace.wrappingEmployee.Completed"));
    }
    if (exitCode() != 0) {
        removeEmployee(this);
        removeFromQueue(self);
        // The end is a record of its own unless the run's records already
        // carry the reason: no second, emptier line, nor the same one twice.
        const bool recorded = m_explainedRecord || !m_unexplainedRecords.isEmpty();
        if (!recorded || (!reason.isEmpty() && m_unexplainedRecords.isEmpty())) {
            const QString message = reason.isEmpty()
                ? QStringLiteral("The helper stopped with status %1 without saying why; the wrapping log may tell more.")
                      .arg(exitCode())
                : reason;
            self->setError(std::make_shared<kxErrorObject>(exitCode(), kModifyingHelp, message, QString(),
                                                           self->filePath()),
                           QStringLiteral("workplace.wrappingEmployee.Completed"));
        }
        return;
    }
    if (m_notSignedOrNotVerified) {
        // Packing and submitting an application that is not signed would end
        // in archives the notary service refuses, reported on the way as made:
        // the chain stops here, as after a failed run.
        self->printMessage(QStringLiteral("The application is not signed or did not pass its check: no archive is made "
                                          "and nothing is submitted."));
        removeEmployee(this);
        removeFromQueue(self);
        return;
    }
    if (const auto next = self->nextJob) {
        next->bundleVersion = self->bundleVersion;
        addItem(next);
    }
    self->incrementTask();
    removeEmployee(this);
    removeFromQueue(self);
}

packingEmployee::packingEmployee()
{
    connect(this, &kx::Shell::completed, this, [this] { Event_Completed(); });
}

packingEmployee::~packingEmployee()
{
    removeThinnedCopy();
    if (item && !item->additionalItemsFolder.isNull() && item->additionalItemsFolder.exists())
        item->additionalItemsCleanUp();
}

void packingEmployee::finishedAllJobs(bool leaveQueue)
{
    const auto record = item;
    removeEmployee(this);
    if (leaveQueue && record)
        removeFromQueue(record);
}

} // namespace workplace
