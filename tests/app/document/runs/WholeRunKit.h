// What the whole-run tests share, on the run host double and on the real
// document window alike: the emulated Mac made ready for a real wrap and
// packing (time-stamp authority, workspace record, the built kxhelper as the
// engine, the disk-image builder in Applications), the sample's document as
// the document model saves it with all three archive formats and a
// disk-image template of the builder's own, the loop run on the manual clock
// until a job has ended, and the rows of a progress list as lines of text.
#pragma once

#include "tests/helper/WrapKit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include "app/core/services/icons.h"
#include "app/document/preflight/checkingRow.h"
#include "app/controls/views/TWStackView.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Label.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace kxtest::wholerun {

// The archive formats of the document's current channel.
inline void setFormats(kestrixDocument& doc, qint64 formats)
{
    if (doc.channel() == 1)
        doc.packing()->setDeveloperIDFormats(formats);
    else
        doc.packing()->setInternalAppStoreFormats(formats);
}

// Readies the sandbox's Mac for a real run: the kit's time-stamp authority,
// a record of what the workspace is asked, the built kxhelper as the wrap
// engine of `jobs` and the disk-image builder's application.
inline void prepare(Sandbox& sandbox, workplace::JobQueue& jobs)
{
    prepareHelperRuns(sandbox);
    jobs.setHelper(kx::FileItem(builtProgram("kxhelper")));
    const auto copied =
        runProgram("cp", {"-a", toolboxSourceDir() + "/Applications/DMG Canvas.app", sandbox.root() + "/Applications/"});
    ASSERT_TRUE(copied.ok()) << copied;
}

// The sample's document for the application at `app`, saved by the document
// model on the web channel with the hardened runtime, its destination
// "Out" in the scratch folder, packed as zip, package and disk image (the
// builder's template in "Layouts/Release.dmgcanvas"); the kit's Developer ID
// identities are in the login keychain.
inline std::shared_ptr<kestrixDocument> sampleDocument(Sandbox& sandbox, const QString& app)
{
    EXPECT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application", "developer-id-installer"}),
              QString());
    wrapkit::WrapDocument settings;
    settings.destination = sandbox.path("Out");
    settings.hardenRuntime = 1;
    QDir().mkpath(settings.destination);
    const QString path = sandbox.path("Sample.kx4");
    EXPECT_EQ(wrapkit::saveWrapDocument(path, settings), QString());
    QString error;
    auto doc = kestrixDocument::createWithFile(kx::FileItem(path), error);
    EXPECT_TRUE(doc) << error.toStdString();
    if (!doc)
        return nullptr;
    doc->sourceApp = TWSourceApplication::createWithFile(kx::FileItem(app), error);
    EXPECT_TRUE(doc->sourceApp) << error.toStdString();
    setFormats(*doc, 1 | 2 | 4);
    const QString layout = sandbox.path("Layouts/Release.dmgcanvas");
    // The template's own copy of the application, which the run replaces.
    QDir().mkpath(layout + "/Old/Sample.app/Contents");
    const auto plist = runProgram("python3", {"-c",
                                              "import plistlib, sys\nplistlib.dump({'VolumeName': 'Sample', 'Format': "
                                              "'UDZO', 'Items': [{'Name': 'Sample.app', 'Path': 'Old/Sample.app'}, "
                                              "{'Name': 'Applications', 'Link': '/Applications'}]}, "
                                              "open(sys.argv[1], 'wb'))",
                                              layout + "/Template.plist"});
    EXPECT_TRUE(plist.ok()) << plist;
    doc->packing()->setDMGGenerator(kxdPacking::DMGCanvas);
    doc->packing()->setDMGCanvasTemplate(layout);
    return doc;
}

// Runs the loop on `now` until `job` has ended (completed or failed) and no
// employee of `jobs` works any more; false when `milliseconds` of real time
// passed first.
inline bool runUntilEnded(const workplace::JobQueue& jobs, const std::shared_ptr<kxdProgressItem>& job,
                          kx::ManualClock& now, int milliseconds = 240000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        const qint64 task = job->currentTask();
        if ((task == kxdProgressItem::completed || task == kxdProgressItem::error || job->hasErrors())
            && jobs.employees().isEmpty())
            return true;
        now.advanceMilliseconds(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

// The stock picture an image shows (some are made anew on every call, so
// they are compared by what they draw).
inline QString iconName(kx::ns::Object* icon)
{
    const auto* image = dynamic_cast<const kx::ui::appkit::NSImage*>(icon);
    if (!image)
        return icon ? QStringLiteral("other") : QStringLiteral("none");
    const QImage drawn = image->rendered();
    const std::pair<const char*, kx::ns::Object* (*)()> stock[] = {
        {"stop", icons::stop}, {"caution", icons::caution}, {"note", icons::note}, {"missing", icons::missing}};
    for (const auto& [name, make] : stock) {
        const auto* candidate = dynamic_cast<const kx::ui::appkit::NSImage*>(make());
        if (candidate && candidate->rendered() == drawn)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("other");
}

// One row of a progress list: "header <caption>", "<icon> <headline>[ |
// <detail>]", "job <name>", "check <identifier>".
inline QString describe(TWStackViewItem* row)
{
    if (auto* header = dynamic_cast<progressHeader*>(row))
        return QStringLiteral("header ") + header->rightCaption()->text();
    if (auto* message = dynamic_cast<progressMessage*>(row)) {
        QString line = iconName(message->icon()) + u' ' + message->message()->text();
        if (!message->explaination()->text().isEmpty())
            line += QStringLiteral(" | ") + message->explaination()->text();
        return line;
    }
    if (auto* job = dynamic_cast<progressRow*>(row))
        return QStringLiteral("job ") + (job->item() ? job->item()->identifier : QStringLiteral("?"));
    if (auto* check = dynamic_cast<checkingRow*>(row))
        return QStringLiteral("check ") + check->identifier;
    return QStringLiteral("row");
}

// The rows of `list`, top to bottom.
inline QStringList rows(const TWStackView& list)
{
    QStringList lines;
    for (TWStackViewItem* row : list.items)
        lines << describe(row);
    return lines;
}

// The chain behind `job`, by name.
inline QStringList chain(std::shared_ptr<kxdProgressItem> job)
{
    QStringList names;
    for (job = job ? job->nextJob : nullptr; job; job = job->nextJob)
        names << job->identifier;
    return names;
}

// What tools made elsewhere find of Sample.app in the three archives:
// `unzip -l` in the zip, `bsdtar` in the package's payload, `dmg2img` then
// `bsdtar -tf` in the disk image (converted into `scratch`).
inline void expectSampleInArchives(const QString& zip, const QString& package, const QString& image,
                                   const QString& scratch)
{
    const auto zipped = runProgram("unzip", {"-l", zip});
    ASSERT_TRUE(zipped.ok()) << zipped;
    EXPECT_TRUE(zipped.outText().contains("Sample.app/Contents/MacOS/Sample")) << zipped;

    const auto payload = runProgram("bash", {"-c", "bsdtar -xOf \"$1\" Sample.pkg/Payload | bsdtar -tf -", "-", package});
    ASSERT_TRUE(payload.ok()) << payload;
    EXPECT_TRUE(payload.outText().contains("Sample.app/Contents/Info.plist")) << payload;

    const QString iso = scratch + QStringLiteral("/image.iso");
    QFile::remove(iso);
    const auto converted = runProgram("dmg2img", {"-s", image, iso});
    ASSERT_TRUE(converted.ok()) << converted;
    const auto listed = runProgram("bsdtar", {"-tf", iso});
    ASSERT_TRUE(listed.ok()) << listed;
    EXPECT_TRUE(listed.outText().contains("Sample.app/Contents/Info.plist")) << listed;
}

// A wrap that failed on an unreadable additional command: its one error says
// so, the queue is empty, and nothing of its chain has started.
inline void expectWrapFailedChainUnstarted(const workplace::JobQueue& jobs, const std::shared_ptr<kxdProgressItem>& wrap)
{
    ASSERT_EQ(wrap->errors.size(), 1);
    EXPECT_TRUE(wrap->errors.first()->message.startsWith("The additional commands cannot be read: "));
    EXPECT_TRUE(jobs.employees().isEmpty());
    EXPECT_TRUE(jobs.items().isEmpty());
    for (auto job = wrap->nextJob; job; job = job->nextJob) {
        EXPECT_EQ(job->currentTask(), kxdProgressItem::notStarted) << job->identifier.toStdString();
        EXPECT_EQ(job->startedTime, 0);
    }
}

} // namespace kxtest::wholerun
