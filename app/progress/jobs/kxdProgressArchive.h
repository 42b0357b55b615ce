// The record of one archive of the processed application (zip, installer
// package, disk image) and of its submission, status check and staple: what
// those jobs need to know about the archive, what they leave on it, the
// completion actions run once the archive is finished, and the extra files
// that travel beside the application inside the archive.
#pragma once

#include "app/progress/jobs/kxdProgressItem.h"

#include "shared/document/DocumentDictionary.h"

#include "platform/core/FileItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ASAccount;
class kestrixDocument;

namespace kx::system {
class HeldFolder;
}

class kxdProgressArchive : public kxdProgressItem {
public:
    enum submissionStatusValues : qint64 {
        notSubmitted = 0,
        toBeSubmitted = 1,
        submitting = 2,
        submitted = 3,
        submissionFailed = 4,
    };
    // Completion option bits.
    static constexpr quint64 kRevealInFinder = 1;
    static constexpr quint64 kSkipScript = 2;

    QString completionShellScriptPath;
    quint64 completionOptions = 0;
    bool suitableForSubmission = false;
    std::shared_ptr<ASAccount> submissionAccount;
    bool submissionLogCompleteAppleResponse = false;
    QString submissionReceipt;
    QString signingIdentifier;
    bool autoSubmit = false;
    QString appleSubmissionExtras;
    bool stapled = false;
    // The processed application on disk once the archive's ticket was stapled
    // to it as well (a notarized zip archive's ticket is for its code too);
    // none before, and when that staple failed.
    kx::FileItem stapledApplication;
    QList<kx::FileItem> additionalItems;
    kx::FileItem additionalItemsFolder;
    // The preparation's private folder beside the application and the
    // working folder (additionalItemsFolder) in it, held from their making:
    // the links and copies go in beneath them, and the cleanup removes the
    // private folder through its own descriptor.
    std::shared_ptr<kx::system::HeldFolder> additionalItemsStaging;
    std::shared_ptr<kx::system::HeldFolder> additionalItemsWorking;
    bool ignoreStaple = false;
    QStringList additionalItemsFromCodesign;
    QString forcedArchitecture;
    // The document's packing settings as they were when the job was made
    // (its rows read by DocumentSettingsKeys::Packing), copied on the main
    // thread: the makers read it on theirs while the window goes on editing.
    std::shared_ptr<DocumentDictionary> packingSnapshot = std::make_shared<DocumentDictionary>();
    bool submittedViaNotaryTool = false;
    // The sealed record that keeps the submission while it waits for its
    // verdict (its name in the record folder), and whether the verdict has
    // been handled since (the record then goes).
    QString submissionRecord;
    bool submissionVerdictHandled = false;
    // A status check resumed at start from such a record, and when the
    // archive's submission began as the record keeps it (wall-clock
    // milliseconds; 0 for records written without it). Its row times the
    // whole wait from then, or says the time counts from the resume.
    bool resumedFromRecord = false;
    qint64 submittedAt = 0;
    // Status checks in a row that brought no verdict; the one that makes it
    // kFailedChecksBeforeError ends the job in its error, and
    // checkFailedForGood then says the row may check again.
    static constexpr int kFailedChecksBeforeError = 5;
    int failedChecks = 0;
    bool checkFailedForGood = false;

    qint64 submissionStatus() const { return m_submissionStatus; }
    // Also writes a debug line to the system log, on every assignment.
    void setSubmissionStatus(qint64 value);
    bool readyForAppleSubmissionHelper() const;

    // The completion script with the archive's path (unless bit 2 is set),
    // asked about first unless the user confirmed that very script; then the
    // archive revealed in the Finder (bit 1).
    virtual void runCompletion();
    // The archive is finished: made and not submitted on its own, or
    // notarized and stapled (accepted, for one that cannot be stapled), or
    // uploaded to the App Store. Runs the completion actions the first time
    // only, so an archive made, then submitted by hand and stapled, never
    // runs them twice. An archive of a run held back from its release is
    // still in the folder the run keeps it in: its actions wait for the
    // release, which moves it (see releaseRenewed).
    void archiveFinished();
    bool completionActionsRan() const { return m_completionActionsRan; }
    // A completion script is still to be asked about and run: the record of
    // the submission then stays until the answer is in (runCompletion ends
    // it, before the script runs), so a kill while the question is open
    // leaves it for the next start to ask again.
    bool completionScriptPending() const;
    bool completionAwaitsRelease() const { return m_completionAwaitsRelease && !m_completionActionsRan; }
    // The held run renewed its release and this archive is in it: the
    // actions that waited for it run now, with the archive where it stays.
    void releaseRenewed();
    virtual void additionalItemsCollect(kestrixDocument& document, QStringList& problems);
    virtual bool additionalItemsPrepareFolder(QString& error);
    virtual void additionalItemsCleanUp();
    virtual bool copyfolderitem(const kx::FileItem& source, const kx::FileItem& destination, const QString& options,
                                QString& error);

private:
    qint64 m_submissionStatus = notSubmitted;
    bool m_completionActionsRan = false;
    bool m_completionAwaitsRelease = false;
};

// The disk-image builders: DMG Canvas from the snapshot's template and
// options, DropDMG from its configuration.
class kxdProgressDMGCanvas : public kxdProgressArchive {};

class kxdProgressDropDMG : public kxdProgressArchive {};

class kxdProgressDMGAlreadyMade : public kxdProgressArchive {};
