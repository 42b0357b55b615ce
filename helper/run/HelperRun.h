// The part of a helper run that the scan, the checks and the signing steps
// read: where they write, the run's options and the document with the
// application being processed. The helper's application object hands one to
// each processor and component checker it makes, so the steps never reach up
// to the object that runs them; tests hand in their own.
//
// It is a snapshot taken when the processor or checker is made. The helper
// makes those only after the command line is read and the deploy copy is in
// place, when none of these values changes any more.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class kestrixDocument;
class TWSourceApplication;

namespace kxhelper {

class BundleWrites;

// Where the steps write. The helper's application object is the writer of a
// real run: its session log, and standard output through the one writer.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    // A session-log line under a short key.
    virtual void printMessage(const QString& key, const QString& text) = 0;
    // An "!E:" line: into the session log and onto standard output.
    virtual void printError(const QString& key, const QString& text) = 0;
    // A line on standard output only, escaped.
    virtual void printPlain(const QString& text) = 0;
    // A tagged line on standard output only, outside the session log; the
    // values are escaped.
    virtual void printTagged(const QString& tag, const QStringList& values) = 0;
};

struct RunOptions {
    // "debug", "deploy", "scan", "pack" or empty.
    QString action;
    // -LSC: the detail lines too.
    bool listCodeSigning = false;
    // The architectures of the executables are checked only while this is on.
    bool stripOnCopy = true;
    // -IDE: the GUI reads the error records.
    bool fromIDE = false;
};

struct HelperRun {
    // None: the steps print nothing (a scan read only for its rows).
    RunOutput* output = nullptr;
    RunOptions options;
    std::shared_ptr<kestrixDocument> document;
    // The application being processed: in a deploy run the copy, never the
    // given application.
    std::shared_ptr<TWSourceApplication> appToProcess;
    // The folder of appToProcess as the run holds it: every write of a step
    // into the application goes beneath it. Without one (a step run by
    // itself) the step holds the folder it works in and keeps it here.
    std::shared_ptr<BundleWrites> writes;

    bool isDebug() const { return options.action == QLatin1String("debug"); }

    void printMessage(const QString& key, const QString& text) const
    {
        if (output)
            output->printMessage(key, text);
    }
    void printError(const QString& key, const QString& text) const
    {
        if (output)
            output->printError(key, text);
    }
    void printPlain(const QString& text) const
    {
        if (output)
            output->printPlain(text);
    }
    void printTagged(const QString& tag, const QStringList& values) const
    {
        if (output)
            output->printTagged(tag, values);
    }
};

} // namespace kxhelper
