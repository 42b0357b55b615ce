// The employees of the job queue: each is an asynchronous shell that runs one
// step of a job and reacts to its output and its end. An employee lives while
// the queue's list of working employees holds it; leaving that list inside its
// own completion only schedules its deletion, so no employee is ever deleted
// inside its own signal.
#pragma once

#include "app/progress/jobs/HelperOutput.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/packingTexts.h"

#include "shared/bridge/NSOperatingSystemVersion.h"

#include "platform/core/FileItem.h"
#include "platform/core/Shell.h"
#include "platform/system/HeldFolder.h"

#include <QString>

#include <memory>

class kestrixDocument;

namespace workplace {

class JobQueue;
class packingEmployee;

class employeeBase : public kx::Shell {
    Q_OBJECT
public:
    // Makes an employee of class T and enters it at the end of the queue's
    // working list.
    template <typename T>
    static std::shared_ptr<T> make(JobQueue& queue)
    {
        std::shared_ptr<T> employee(new T, [](T* object) { object->deleteLater(); });
        enlist(employee, queue);
        return employee;
    }

    QString command;
    bool isTerminated = false;

    // Marks the employee terminated, then ends its process.
    virtual void terminate();
    // The job the employee works for.
    virtual std::shared_ptr<kxdProgressItem> job() const = 0;

    // The queue whose working list holds the employee.
    JobQueue& queue() const { return *m_queue; }

protected:
    employeeBase();
    static void enlist(const std::shared_ptr<employeeBase>& employee, JobQueue& queue);
    // The employee's own queue, under the names its jobs use.
    void addItem(const std::shared_ptr<kxdProgressItem>& job);
    void removeFromQueue(const std::shared_ptr<kxdProgressItem>& job);
    void removeEmployee(const employeeBase* employee);
    std::shared_ptr<packingEmployee> makePackingEmployee();

private:
    JobQueue* m_queue = nullptr;
};

class wrappingEmployee : public employeeBase {
    Q_OBJECT
public:
    std::shared_ptr<kxdProgressItem> item;

    std::shared_ptr<kxdProgressItem> job() const override { return item; }

    virtual void Event_Completed();
    virtual void Event_DataAvailable();
    // Runs the helper on the document's source application; returns once the
    // process has started (or the run was refused with an error on the job).
    virtual void start(kestrixDocument& document);
    // What the data and completion events hand on: output bytes as they
    // arrive, and the end of the output.
    void consumeOutput(const QByteArray& bytes);
    void finishOutput();

protected:
    wrappingEmployee();
    friend class employeeBase;

private:
    void handleLine(const QString& line);
    void refuse(const QString& message);
    // The user's "log signing commands" setting, read once when the run starts.
    bool m_logSigningCommands = false;
    // The helper's reason in words: the "!E:" lines it printed, else its
    // standard error; empty when it said nothing.
    QString reasonInWords(const QString& diagnostics) const;
    // Standard error reaches the log only when the helper has ended, after
    // it moved its copy out of the temporary folder (into place, or kept
    // for the user): the paths it names inside an earlier place of the
    // copy, now gone, are named at the copy's place now.
    QString atTheCopysPlaceNow(QString diagnostics) const;
    HelperLineAssembler m_assembler;
    // Each place the helper named for its copy before the last one.
    QStringList m_earlierPlaces;
    // The "!E:" lines of this run, each as one sentence.
    QStringList m_reportedErrors;
    // Error records that came without a message: they are set at the end of
    // the run, when the helper's reason is known, so no row says only "failed".
    QList<std::shared_ptr<kxErrorObject>> m_unexplainedRecords;
    // Whether an error record with a message has been set during this run.
    bool m_explainedRecord = false;
    // Whether a record of this run says the application is not signed or did
    // not pass its check: its follow-up jobs are then not started.
    bool m_notSignedOrNotVerified = false;
};

class packingEmployee : public employeeBase {
    Q_OBJECT
public:
    // Which command runs; the employee's own numbering (2 is unused).
    enum JobID : qint64 {
        checking = 0,
        stapling = 1,
        rezipping = 3,
        makingZip = 4,
        makingPKG = 5,
        makingDMG = 6,
        checkingDMGSignature = 7,
        signingDMG = 8,
        staplingApplication = 9,
    };

    std::shared_ptr<kxdProgressArchive> item;
    qint64 currentJob = checking;
    // The archive the running tool writes, alone in a temporary folder of its
    // own; none when the tool chooses its output itself (the DropDMG builder).
    kx::FileItem tempFile;
    // The stapled release's folder and the folder of tempFile, held from the
    // staple's start: the stapled copy goes back beneath them.
    std::shared_ptr<kx::system::HeldFolder> stapleRelease;
    std::shared_ptr<kx::system::HeldFolder> stapleStaging;

    std::shared_ptr<kxdProgressItem> job() const override { return item; }

    // Judges the command that just ended and moves the job on: swaps the
    // archive into place, checks and signs a disk image, ends or chains the job.
    virtual void Event_Completed();
    virtual void checkingStart();
    virtual void stapleStart();
    // The starters: each prepares the destination and starts its tool, or ends
    // the job with its error and starts nothing.
    virtual void makeZipFileStart();
    virtual void makePKGFileStart();
    virtual void makeDMGFileStart();
    // Ends a packing job: the chain's next job, then the record itself
    // again when it submits automatically. An archive that `succeeded` and
    // is not submitted now is finished: its completion actions run.
    virtual void completedPacking(bool succeeded = true);
    ~packingEmployee() override;

    // The ends of a status query and of a stapler run.
    virtual void checkingComplete();
    virtual void stapleCompleted();
    // After a zip archive was stapled and made anew: the ticket is stapled to
    // the processed application on disk too, so the application the user
    // wrapped passes the system's assessment as well. False when there is no
    // such application (nothing was started).
    bool stapleApplicationStart();
    void stapleApplicationCompleted();
    // The processed application the archive was made of, where the wrap left
    // it; none for an archive without one (an archive added by hand).
    kx::FileItem applicationOnDisk() const;

    // Leaves the working list; with `leaveQueue` the record leaves the queue too.
    void finishedAllJobs(bool leaveQueue);

    // Names the archive's final file on the record; false when the chosen
    // folder cannot be had (the job has then ended with its error).
    bool prepareDestination();
    // Hard-links the items signed beside a single executable into the
    // staging folder; problems are only logged.
    void importItemsFromCodeSign();
    // The compatibility of the finished archive with the application's
    // minimum system: log lines and warnings only.
    void checkDMGCompatibility();
    void checkInstallerCompatibility();
    // The processed application's LSMinimumSystemVersion; 0.0.0 when unknown.
    Foundation::NSOperatingSystemVersion appMinOSVersionCollect() const;

    // After the stapled application was zipped anew inside the temporary
    // folder: the new archive takes the old one's place in one step, and only
    // then does the old one go to the Trash. A failed swap leaves the old
    // archive where it was.
    bool moveRezippedArchiveIntoPlace(QString& error);
    // Where the stapled application is zipped anew.
    kx::FileItem rezippedArchive() const;

protected:
    packingEmployee();
    friend class employeeBase;

private:
    // Starts `program` (a macOS path or a builder's tool) on this shell, with
    // `command` set to the command line that shows the run.
    void startCommand(const QString& program, const QStringList& arguments, const packing::CommandWords& words);
    // A starter's failure: the error on the record, which leaves the queue,
    // and the employee leaves the working list.
    void failStart(qint64 code, const QString& type, const QString& message, const QString& filePath,
                   const QString& source);
    // The branches of the completion; each answers false when it started the
    // next command (the event then ends at once).
    bool packingRunEnded(int status, const QString& output, std::shared_ptr<kxErrorObject>& error);
    bool signatureRunEnded(int status, const QString& output, std::shared_ptr<kxErrorObject>& error);
    void rezippingEnded(int status, const QString& output, std::shared_ptr<kxErrorObject>& error);
    // The end of a stapled zip archive's job: the record completes, leaves the
    // queue and runs its completion actions.
    void stapledArchiveDone();
    // DropDMG's image, taken from the work folder it was told to write in.
    bool takeBuilderImage(std::shared_ptr<kxErrorObject>& error);
    // notarytool's log of a rejected submission, read into the job's error.
    std::shared_ptr<kxErrorObject> collectNotaryLog(const QString& verdict, const QString& message);
    // Set when a failed swap leaves the archive in its temporary folder,
    // which must then stay where the user can take it.
    bool m_keepTemporaryFolder = false;
    // The work folder DropDMG writes its image in, held from its making, so
    // the image is found beneath it, never by the path the builder prints.
    std::shared_ptr<kx::system::HeldFolder> m_builderFolder;
    // The release's folder, held when the archive's making starts, and the
    // staging folder the tool writes the archive in, made for it on its
    // volume: the archive goes in by one rename between the two.
    std::shared_ptr<const kx::system::HeldFolder> m_releaseFolder;
    std::shared_ptr<kx::system::HeldFolder> m_archiveStaging;
    // The destination folder the packing settings name, held when this job
    // made it: the release's folder is then this very folder.
    std::shared_ptr<const kx::system::HeldFolder> m_destinationFolder;
    // Holds the release's folder and makes the staging folder: the staging
    // folder, or none with `error` set.
    kx::FileItem stageArchive(QString& error);
    // The temporary folder tempFile lies in (the archive's staging folder, or
    // the stapler's), removed beneath the folder above it while it is still
    // the folder held: with whatever a tool left in it when `contents`,
    // else only when it is empty (a tool that failed leaves it so).
    void removeTemporaryFolder(bool contents);
    bool putStapledInPlace(QString& error);
    // What the stapler was given: the copy in the temporary folder.
    QString m_stapleTarget;
    // The copy of the application thinned for productbuild, in the temporary
    // folder; removed as soon as productbuild has ended, however it ended.
    kx::FileItem m_thinnedCopy;
    void removeThinnedCopy();
};

} // namespace workplace
