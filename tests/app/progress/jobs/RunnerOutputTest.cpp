// The runner's reading of the helper's output: whatever the reads cut, the
// record and the log end the same, and a "!KXEO" line cut in two still makes
// one error record instead of an error box.

#include "tests/app/progress/jobs/JobDoubles.h"

#include "app/progress/jobs/workplace.h"

#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

const QByteArray kOutput = QByteArray("!p+f\tModify\tSign\tVerify\n")
                           + "!p:s\t1\r\n"
                           + "Scan\tFound \\t3 items\n"
                           + "!KXEO\t{\"code\":7,\"message\":\"bad\",\"type\":\"t\"}\r\n"
                           + "!p:s\t2\n"
                           + "!p:p\tSample\t/Out/My\\tApp \xC3\xA9\\n.app\n"
                           + "plain \xE2\x9C\x93 line\n"
                           + "!p:s\t3\n"
                           + "!p-f";

struct Outcome {
    qint64 task;
    QString path;
    int errors;
    QStringList log;
    QString header;
};

// A wrap job of Sample.app on a counting row, and the runner reading for it
// in a queue of its own.
struct WrapRun {
    std::unique_ptr<workplace::JobQueue> queue = std::make_unique<workplace::JobQueue>();
    std::shared_ptr<RowDouble> row = std::make_shared<RowDouble>();
    std::shared_ptr<kxdProgressItem> job = std::make_shared<kxdProgressItem>();
    std::shared_ptr<workplace::wrappingEmployee> employee = workplace::employeeBase::make<workplace::wrappingEmployee>(*queue);
    WrapRun()
    {
        job->identifier = "Sample.app";
        job->setRow(row);
        job->setCurrentJob(kxdProgressItem::wrap);
        employee->item = job;
    }
};

Outcome feed(const QList<QByteArray>& pieces)
{
    const WrapRun run;
    const auto& [queue, row, job, employee] = run;
    for (const QByteArray& piece : pieces)
        employee->consumeOutput(piece);
    employee->finishOutput();
    queue->removeEmployee(employee.get());
    return {job->currentTask(), job->filePath(), int(job->errors.size()), logTexts(*row->host->m_log), job->msgHeader};
}

TEST(RunnerOutputTest, EveryCutGivesTheSameRecord)
{
    kxtest::Sandbox sandbox;
    const Outcome whole = feed({kOutput});
    EXPECT_EQ(whole.task, -2);   // the error record put it in its error state
    EXPECT_EQ(whole.errors, 1);
    EXPECT_EQ(whole.path, QString::fromUtf8("/Out/My\tApp \xC3\xA9\n.app"));
    // The unescaped TAB stays inside the text, after the header column.
    EXPECT_TRUE(whole.log.contains("3 items"));
    EXPECT_EQ(whole.header, "Scan");
    EXPECT_TRUE(whole.log.contains(QString::fromUtf8("plain \xE2\x9C\x93 line")));
    for (qsizetype cut = 1; cut < kOutput.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Outcome split = feed({kOutput.left(cut), kOutput.mid(cut)});
        EXPECT_EQ(split.task, whole.task);
        EXPECT_EQ(split.path, whole.path);
        EXPECT_EQ(split.errors, whole.errors);
        EXPECT_EQ(split.log, whole.log);
        EXPECT_EQ(split.header, whole.header);
    }
}

// Without the error line the three task lines walk the wrap to task 3.
TEST(RunnerOutputTest, TaskLinesAdvanceOnce)
{
    kxtest::Sandbox sandbox;
    QByteArray output = kOutput;
    output.replace("!KXEO\t{\"code\":7,\"message\":\"bad\",\"type\":\"t\"}\r\n", "");
    EXPECT_EQ(feed({output}).task, 3);
}


// A line lays the record's row out once, whichever step it takes: into the
// first task, between tasks, to the end; a processed file reloads only the
// row's file.
TEST(RunnerOutputTest, EachLineLaysTheRowOutOnce)
{
    kxtest::Sandbox sandbox;
    const WrapRun run;
    const auto& [queue, row, job, employee] = run;
    struct Step {
        QByteArray line;
        qint64 task;
        int layouts;
        int fileLoads;
    };
    const Step steps[] = {
        {"!p+f\tSample\tModify:Sign:Verify\n", kxdProgressItem::notStarted, 0, 0},
        {"!p:s\tSample\t0\n", kxdProgressItem::modify, 1, 0},
        {"!p:p\tSample\t/Out/Sample.app\n", kxdProgressItem::modify, 0, 1},
        {"!p:s\tSample\t1\n", kxdProgressItem::sign, 1, 0},
        {"!p:s\tSample\t2\n", kxdProgressItem::verify, 1, 0},
        {"!p:s\tSample\t3\n", kxdProgressItem::completed, 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line.toStdString());
        const int layouts = row->progressUpdates;
        const int fileLoads = row->fileUpdates;
        employee->consumeOutput(step.line);
        EXPECT_EQ(job->currentTask(), step.task);
        EXPECT_EQ(row->progressUpdates - layouts, step.layouts);
        EXPECT_EQ(row->fileUpdates - fileLoads, step.fileLoads);
    }
    queue->removeEmployee(employee.get());
}

} // namespace
} // namespace kxtest
