// The emulated Mac that runs of the built kxhelper need beyond the sandbox:
// time stamps from the certificate kit's own authority, and what a run asks
// of the workspace (open, reveal) written to a record in the scratch folder
// instead of done. Shared by the tests that run the program and those that
// start it through the job queue.
#pragma once

#include "shared/bridge/Foundation.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace kxtest {

// Readies `sandbox` for runs of the built kxhelper until it ends. Answers the
// workspace record's path (not created).
inline QString prepareHelperRuns(Sandbox& sandbox)
{
    sandbox.setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    const QString record = sandbox.path("workspace.jsonl");
    sandbox.setEnv("KX_WORKSPACE_RECORD", record.toUtf8());
    return record;
}

// The sample application made at "In/Sample.app" in the scratch folder, and
// an empty release folder "Out" beside it.
struct SampleWrapPlaces {
    QString app;
    QString out;
};
inline SampleWrapPlaces placeSampleWrap(Sandbox& sandbox)
{
    SampleWrapPlaces places{sandbox.path("In/Sample.app"), sandbox.path("Out")};
    makeSampleApp(places.app);
    QDir().mkpath(places.out);
    return places;
}

// Every test gets a fresh sandbox readied for runs of the built kxhelper,
// and the document model's classes that the documents it saves need.
class HelperRunTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        m_workspaceRecord = prepareHelperRuns(sandbox());
    }

    // A run of the built kxhelper.
    static ProgramResult runHelper(const QStringList& arguments)
    {
        return runProgram(builtProgram("kxhelper"), arguments);
    }

    QString m_workspaceRecord;
};

// The same with the sample application and its release folder in place.
class SampleWrapTest : public HelperRunTest {
protected:
    void SetUp() override
    {
        HelperRunTest::SetUp();
        const SampleWrapPlaces places = placeSampleWrap(sandbox());
        m_app = places.app;
        m_out = places.out;
    }

    QString m_app;
    QString m_out;
};

} // namespace kxtest
