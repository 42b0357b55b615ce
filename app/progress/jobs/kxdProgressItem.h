// The record of one job of a document window: which job it is, the tasks it
// passes through, where it stands, the file it works on, its errors and
// warnings and the job that follows it. It turns its state into the row's
// status text and fraction, words the elapsed time of a finished job and
// writes the job's lines into its window's log. Its file's icon is the
// rows' to draw (progressRowImages). Main thread only.
//
// A cancelled record (-5) ignores every later change of its task.
#pragma once

#include "app/progress/jobs/ProgressLinks.h"

#include "shared/document/kxErrorObject.h"

#include "platform/core/FileItem.h"
#include "platform/core/LocalizedText.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class kxdProgressArchive;

namespace kx::system {
class KeptCopyRecord;
}

class kxdProgressItem : public std::enable_shared_from_this<kxdProgressItem> {
public:
    enum jobIDs : qint64 { none = 0, wrap = 1, zip = 2, submit = 3, checkStatus = 4, pkg = 5, dmg = 6, staple = 7 };
    enum taskIDs : qint64 {
        cancelled = -5,
        readyToCheck = -4,
        readyToSubmit = -3,
        error = -2,
        completed = -1,
        notStarted = 0,
        modify = 1,
        sign = 2,
        verify = 3,
        stapleTask = 4,
        make = 5,
        signing = 6,
        verifying = 7,
        queued = 8,
        uploading = 9,
        waiting = 10,
        stapling = 11,
        checking = 12,
        validating = 13,
        doubleCheck = 14,
    };

    kxdProgressItem();
    virtual ~kxdProgressItem() = default;
    kxdProgressItem(const kxdProgressItem&) = delete;
    kxdProgressItem& operator=(const kxdProgressItem&) = delete;

    QString bundleIdentifier;
    QList<qint64> tasks;
    QString displayStatus;
    QString identifier;
    double startedTime = 0;
    kx::FileItem file;
    quint64 channel = 0;
    qint64 pid = 0;
    QList<std::shared_ptr<kxErrorObject>> errors;
    std::shared_ptr<kxdProgressItem> nextJob;
    std::shared_ptr<kxdProgressItem> sourceFile;
    QDateTime creationDate;
    QString msgHeader;
    QString bundleVersion;
    QString bundleArchitecture;
    QString wrappingAdditionalCommands;
    // A wrap the helper held back from the release (the run goes on to
    // submit its archives): where the application goes, and the destination
    // sub-folder renewed then (none when it held nothing). None otherwise.
    kx::FileItem releaseTarget;
    kx::FileItem releaseFolder;
    // Once the run has ended and its release was renewed or kept.
    bool releaseSettled = false;
    bool releaseCheckPending = false;
    // A held run that may no longer renew its release (it ended once without
    // passing every step, before a restart): its later staples keep the last
    // release as it was and say where the new one stays.
    bool releaseWithheld = false;
    // The record that proves the copy the run goes on from (the folder the
    // helper kept the application in) is this run's, held while it runs: a
    // run that never settles leaves it for the next start to remove.
    std::shared_ptr<kx::system::KeptCopyRecord> keptCopy;
    // On a run's first job: what the user answered when a completion script
    // of the run's archives was put to them, by script and content, so the
    // run's other archives do not ask again.
    QHash<QString, bool> completionScriptAnswers;

    qint64 currentJob() const { return m_currentJob; }
    void setCurrentJob(qint64 job);
    qint64 currentTask() const { return m_currentTask; }
    void setCurrentTask(qint64 task);
    bool completedWithoutError() const { return errors.isEmpty() && m_currentTask == completed; }
    std::shared_ptr<kxdProgressRowLink> row() const { return m_row.lock(); }
    void setRow(const std::shared_ptr<kxdProgressRowLink>& row) { m_row = row; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }
    QStringList warnings() const { return m_warnings; }

    virtual void updateFileInfo();
    // `source` names the caller; it is not used.
    virtual void setError(const std::shared_ptr<kxErrorObject>& error, const QString& source);
    virtual void update();
    virtual void incrementTask();
    virtual void writeToLog(const QString& line);
    virtual QString progressLabel() const;
    // (index of the current task + 1) / number of tasks; 0/0 (not a number)
    // for an empty list.
    virtual double progressValue() const;
    virtual std::shared_ptr<kxdProgressWindow> window() const;
    virtual bool hasErrors() const { return !errors.isEmpty(); }
    virtual void printMessage(const QString& message);
    virtual void warningAdd(const QString& warning);
    virtual void warningsReset();
    // Drops the errors and the status text of the run before, when the user
    // starts the record again (a retry, a check): the row then shows only
    // the new run's result. The log keeps the old errors.
    void errorsReset();

    // The task list a job number gives this record (the former list for
    // numbers without one).
    QList<qint64> tasksForJob(qint64 job) const;

    static constexpr kx::LocalizedText kCaptionMade{"kxdProgressItem.kCaptionMade", "Made"};
    static constexpr kx::LocalizedText kCaptionMake{"kxdProgressItem.kCaptionMake", "Make"};
    static constexpr kx::LocalizedText kCaptionMaking{"kxdProgressItem.kCaptionMaking", "Making..."};
    static constexpr kx::LocalizedText kCaptionSign{"kxdProgressItem.kCaptionSign", "Code Sign"};
    static constexpr kx::LocalizedText kCaptionSigned{"kxdProgressItem.kCaptionSigned", "Code Signed"};
    static constexpr kx::LocalizedText kCaptionSigning{"kxdProgressItem.kCaptionSigning", "Code Signing..."};
    static constexpr kx::LocalizedText kCaptionStaple{"kxdProgressItem.kCaptionStaple", "Staple"};
    static constexpr kx::LocalizedText kCaptionStapled{"kxdProgressItem.kCaptionStapled", "Stapled"};
    static constexpr kx::LocalizedText kCaptionStapling{"kxdProgressItem.kCaptionStapling", "Stapling..."};
    static constexpr kx::LocalizedText kCaptionSubmit{"kxdProgressItem.kCaptionSubmit", "Submit to \uF8FF"};
    static constexpr kx::LocalizedText kCaptionSubmitted{"kxdProgressItem.kCaptionSubmitted", "Submitted"};
    static constexpr kx::LocalizedText kCaptionSubmitting{"kxdProgressItem.kCaptionSubmitting", "Submitting..."};
    static constexpr kx::LocalizedText kCaptionVerified{"kxdProgressItem.kCaptionVerified", "Verified"};
    static constexpr kx::LocalizedText kCaptionVerify{"kxdProgressItem.kCaptionVerify", "Verify"};
    static constexpr kx::LocalizedText kCaptionVerifying{"kxdProgressItem.kCaptionVerifying", "Verifying..."};
    static constexpr kx::LocalizedText kCaptionAnalyze{"kxdProgressItem.kCaptionAnalyze", "Analyze"};
    static constexpr kx::LocalizedText kCaptionModify{"kxdProgressItem.kCaptionModify", "Modify"};
    static constexpr kx::LocalizedText kCaptionModifying{"kxdProgressItem.kCaptionModifying", "Modifying..."};
    static constexpr kx::LocalizedText kCaptionWrappedMessage{"kxdProgressItem.kCaptionWrappedMessage",
                                                              "Wrapped App in <time>"};
    static constexpr kx::LocalizedText kCaptionAnalyzing{"kxdProgressItem.kCaptionAnalyzing", "Analyzing..."};
    static constexpr kx::LocalizedText kCaptionAnalyzed{"kxdProgressItem.kCaptionAnalyzed", "Analyzing..."};
    static constexpr kx::LocalizedText kCaptionQueue{"kxdProgressItem.kCaptionQueue", "Queue"};
    static constexpr kx::LocalizedText kCaptionQueuing{"kxdProgressItem.kCaptionQueuing", "Queuing..."};
    static constexpr kx::LocalizedText kCaptionQueued{"kxdProgressItem.kCaptionQueued", "Queued"};
    static constexpr kx::LocalizedText kCaptionReadyToNotarize{"kxdProgressItem.kCaptionReadyToNotarize",
                                                               "\u25C9 Ready to Notarize"};
    static constexpr kx::LocalizedText kCaptionReadyToSubmit{"kxdProgressItem.kCaptionReadyToSubmit",
                                                             "Upload to \uF8FF Store"};
    static constexpr kx::LocalizedText kCaptionError{"kxdProgressItem.kCaptionError", "Error"};
    static constexpr kx::LocalizedText kCaptionCompleted{"kxdProgressItem.kCaptionCompleted", "Completed"};
    static constexpr kx::LocalizedText kCaptionNotStarted{"kxdProgressItem.kCaptionNotStarted", "Not Started"};
    static constexpr kx::LocalizedText kCaptionNotarizedMessage{"kxdProgressItem.kCaptionNotarizedMessage",
                                                                "Notarized in <time>"};
    static constexpr kx::LocalizedText kCaptionSubmittedToAppStore{
        "kxdProgressItem.kCaptionSubmittedToAppStore", "\u2714\uFE0E Submitted \uF8FF App Store in <time>"};
    static constexpr kx::LocalizedText kCaptionReadyToCheckAnalysis{"kxdProgressItem.kCaptionReadyToCheckAnalysis",
                                                                    "\u25C9 Ready to Check Analysis"};

private:
    // The task without drawing the row (a cancelled record keeps its task).
    void takeTask(qint64 task);
    // The completed job's caption (see incrementTask).
    QString finishedCaption(const kxdProgressArchive* archive, double& elapsed);

    QString m_filePath;
    qint64 m_currentTask = notStarted;
    qint64 m_currentJob = none;
    std::weak_ptr<kxdProgressRowLink> m_row;
    QStringList m_warnings;
};
