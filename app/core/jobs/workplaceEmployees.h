// The employees of the job queue: each is an asynchronous shell that runs one
// step of a job and reacts to its output and its end. An employee lives while
// the queue's list of working employees holds it; leaving that list inside its
// own completion only schedules its deletion, so no employee is ever deleted
// inside its own signal.
#pragma once

#include "app/core/jobs/HelperOutput.h"
#include "app/core/jobs/kxdProgressArchive.h"

#include "platform/core/FileItem.h"
#include "platform/core/Shell.h"

#include <QString>

#include <memory>

class kestrixDocument;

namespace workplace {

class employeeBase : public kx::Shell {
    Q_OBJECT
public:
    // Makes an employee of class T and enters it at the end of the working list.
    template <typename T>
    static std::shared_ptr<T> make()
    {
        std::shared_ptr<T> employee(new T, [](T* object) { object->deleteLater(); });
        enlist(employee);
        return employee;
    }

    QString command;
    bool isTerminated = false;

    // Marks the employee terminated, then ends its process.
    virtual void terminate();
    // The job the employee works for.
    virtual std::shared_ptr<kxdProgressItem> job() const = 0;

protected:
    employeeBase();
    static void enlist(const std::shared_ptr<employeeBase>& employee);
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
    HelperLineAssembler m_assembler;
};

class packingEmployee : public employeeBase {
    Q_OBJECT
public:
    enum JobID : qint64 {
        statusCheck = 0,
        stapling = 1,
        rearchiving = 3,
        makingZip = 4,
        makingPKG = 5,
        makingDMG = 6,
        checkingDMG = 7,
        signingDMG = 8,
    };

    std::shared_ptr<kxdProgressArchive> item;
    qint64 currentJob = statusCheck;

    std::shared_ptr<kxdProgressItem> job() const override { return item; }

    // The steps below belong to the packing, checking and stapling jobs; this
    // class declares them so the queue can start them, and they do nothing
    // until those jobs provide them.
    virtual void Event_Completed();
    virtual void checkingStart();
    virtual void stapleStart();
    virtual void makeZipFileStart();
    virtual void makePKGFileStart();
    virtual void makeDMGFileStart();
    virtual void completedPacking();
    ~packingEmployee() override;

    // Leaves the working list; with `leaveQueue` the record leaves the queue too.
    void finishedAllJobs(bool leaveQueue);

    // The ends of a status query and of a stapler run.
    virtual void checkingComplete();
    virtual void stapleCompleted();
    // After the stapled application was zipped anew inside the temporary
    // folder: the old archive goes to the Trash and the new one takes its
    // place. Until then the old archive is untouched.
    bool moveRezippedArchiveIntoPlace(QString& error);
    // Where the stapled application is zipped anew.
    kx::FileItem rezippedArchive() const;

private:
    // notarytool's log of a rejected submission, read into the job's error.
    std::shared_ptr<kxErrorObject> collectNotaryLog(const QString& verdict, const QString& message);

public:

protected:
    packingEmployee();
    friend class employeeBase;
    kx::FileItem tempFile;
};

} // namespace workplace
