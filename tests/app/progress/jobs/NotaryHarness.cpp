/*
 * Replaces /usr/bin/xcrun with a shell script, so notarization jobs run real processes but get
 * canned answers. Test code and script talk only through files in the answers() folder: tests
 * write outputs, exit codes and hold markers there, and the script leaves a numbered record of
 * each call. SetUp builds the application bundle, keychain item, account and job queue that the
 * jobs work with, and TearDown puts the global state back. Waiting goes through runUntil, which
 * keeps the Qt event loop turning.
 */
#include "tests/app/progress/jobs/NotaryHarness.h"

#include "app/progress/jobs/NotaryRemoteLog.h"
#include "app/progress/jobs/completionScriptConfirmation.h"
#include "app/progress/jobs/NotaryToolStatus.h"
#include "app/progress/jobs/ToolResults.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/jobs/workplaceSubmission.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace kxtest {

namespace {

// The key joins the first two arguments for known tools, so "notarytool submit" becomes
// notarytool-submit, while altool gets no extra dash. On the second call for a key, key.2.out is
// preferred and key.out is the fallback; the exit code comes from the same base name and defaults
// to 0. The lock is released before a hold, or the sleep would inherit descriptor 9 and block
// other calls. Because of exec, the sleep keeps the script's process ID, so stopping that process
// ends it.
constexpr const char* kScript = R"SH(#!/bin/sh
dir="$KX_TEST_NOTARY"
case "$1" in
  notarytool|stapler) key="$1-$2" ;;
  altool) key="$1$2" ;;
  *) key="$1" ;;
esac
# Checks run side by side: count under a lock.
exec 9>>"$dir/lock"; flock 9
n=$(cat "$dir/count" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "$dir/count"
k=$(cat "$dir/$key.count" 2>/dev/null || echo 0); k=$((k+1)); echo $k > "$dir/$key.count"
flock -u 9
printf '%s\n' "$@" > "$dir/call$n.args"
tr '\000' '\n' < /proc/$$/cmdline > "$dir/call$n.cmdline"
printf '%s' "$KESTRIX_APPLE_PASSWORD" > "$dir/call$n.env"
cat > "$dir/call$n.stdin"
# A command held on purpose runs until it is stopped.
if [ -f "$dir/$key.hold" ]; then : > "$dir/$key.held"; exec sleep 600; fi
answer="$dir/$key.$k"; [ -f "$answer.out" ] || answer="$dir/$key"
code=$(cat "$answer.code" 2>/dev/null || echo 0)
last=""; for a in "$@"; do last="$a"; done
if [ "$key" = stapler-staple ] && [ "$code" = 0 ]; then
  if [ -f "$dir/stapler-removes" ]; then rm -rf "$last"
  elif [ -d "$last" ]; then echo ticket > "$last/Contents/ticket"
  else echo ticket >> "$last"; fi
fi
# "@TARGET@" in an answer stands for the command's last argument, as a tool names its file.
[ -f "$answer.out" ] && sed "s|@TARGET@|$last|g" "$answer.out"
exit "$code"
)SH";

// A missing or unreadable file gives an empty array, which calls() relies on to read an absent
// count as 0.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

void NotaryTest::SetUp()
{
    GuiTest::SetUp();
    // An application with a bundle identifier, so the receipt map has its folder.
    const QString bundle = m_sandbox.path("Kestrix.app");
    QDir().mkpath(bundle + "/Contents/MacOS");
    QDir().mkpath(m_sandbox.home() + "/Library/Application Support");
    write(bundle + "/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.tarnwell.kestrix4</string></dict></plist>
)");
    Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Kestrix");
    Tarnkit::application() = Tarnkit::ApplicationObject{"4.0.0", 4, 0, 0, 1, kx::FileItem(bundle + "/Contents/MacOS/Kestrix")};

    // Error boxes go to the scripted interaction.
    Tarnkit::installInteractionDialogs();
    QDir().mkpath(answers());
    m_sandbox.setEnv("KX_TEST_NOTARY", answers().toUtf8());
    m_sandbox.replaceTool("/usr/bin/xcrun", kScript);
    // The store and a reset account list come before the account is made, so nothing from an
    // earlier test carries over.
    ASKeychain::setStore(m_keychain);
    ASAccount::resetForTesting();
    m_account = std::make_shared<ASAccount>();
    m_account->name = "Team";
    m_account->appleID = "dev@example.com";
    m_account->notary_TEAM_ID = "A1B2C3D4E5";
    m_account->useKeychain = true;
    m_keychain->items.insert("Kestrix-AppleID: Team", {"Kestrix-AppleID: Team", "dev@example.com", "Kestrix-AppleID: Team",
                                                      ASAccount::kKeychainComment, kPassword});
    workplace::notaryToolStatus = 2;
    m_jobs = std::make_unique<workplace::JobQueue>(workplace::notarizationClient());
    // The host only borrows the queue; m_jobs keeps ownership.
    m_row->host->queue = m_jobs.get();
    }

void NotaryTest::TearDown()
{
    // The queue goes first, while the keychain store and the uploader are still in place.
    m_jobs.reset();
    workplace::uploader.reset();
    workplace::remoteLogGetters.clear();
    workplace::notaryToolStatus = 0;
    ASKeychain::setStore(nullptr);
    ASAccount::resetForTesting();
    Tarnkit::setDialogService(nullptr);
    QCoreApplication::processEvents();
    GuiTest::TearDown();
}

// With call 2 and command notarytool-info this writes notarytool-info.2.out, used for that key's
// second call only; with call 0 the answer serves calls that have none of their own. Calls are
// counted per key from 1.
void NotaryTest::answer(const QString& command, const QByteArray& output, int exitCode, int call)
{
    const QString base = answers() + u'/' + command + (call > 0 ? u'.' + QString::number(call) : QString());
    write(base + ".out", output);
    write(base + ".code", QByteArray::number(exitCode));
}

void NotaryTest::hold(const QString& command)
{
    write(answers() + u'/' + command + ".hold", {});
}

// The .held file proves that the script has reached its hold. Removing .hold sooner could let the
// awaited call slip through and answer. The held process itself keeps sleeping until it is
// stopped.
bool NotaryTest::heldRunning(const QString& command)
{
    const QString held = answers() + u'/' + command + ".held";
    if (!runUntil([&] { return QFile::exists(held); }))
        return false;
    // Later calls answer again.
    QFile::remove(held);
    QFile::remove(answers() + u'/' + command + ".hold");
    return true;
}

QList<ToolCall> NotaryTest::calls() const
{
    QList<ToolCall> list;
    const int count = readAll(answers() + "/count").trimmed().toInt();
    for (int n = 1; n <= count; ++n) {
        const QString base = answers() + "/call" + QString::number(n);
        ToolCall call;
        call.arguments = QString::fromUtf8(readAll(base + ".args")).split(u'\n');
        // Each argument ends with a newline, so the split leaves one empty entry at the end. An
        // empty file also splits into one entry, which makes this removal valid there too.
        call.arguments.removeLast();
        call.cmdline = QString::fromUtf8(readAll(base + ".cmdline"));
        call.standardInput = readAll(base + ".stdin");
        call.passwordVariable = QString::fromUtf8(readAll(base + ".env"));
        list.append(call);
    }
    return list;
}

std::shared_ptr<kxdProgressArchive> NotaryTest::archiveJob(const QString& path, quint64 channel)
{
    auto job = std::make_shared<kxdProgressArchive>();
    // The identifier is the bare file name, so paths that differ only by folder give equal
    // identifiers.
    job->identifier = QFileInfo(path).fileName();
    job->file = kx::FileItem(path);
    job->setFilePath(path);
    job->channel = channel;
    job->bundleIdentifier = "com.example.sample";
    job->bundleVersion = "1.0";
    job->submissionAccount = m_account;
    job->setRow(m_row);
    return job;
}

// The script appends its first argument to completion.runs beside itself, where completionRuns()
// reads it. A failed assertion returns from this function early, leaving the job without a script
// path.
void NotaryTest::withCompletionScript(kxdProgressArchive& job)
{
    const QString script = m_sandbox.path("Scripts/done.sh");
    QDir().mkpath(QFileInfo(script).path());
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/bash\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/completion.runs\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(completionScriptConfirmation::confirm(script));
    job.completionShellScriptPath = script;
}

QStringList NotaryTest::completionRuns() const
{
    QFile file(m_sandbox.path("Scripts/completion.runs"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList runs = QString::fromUtf8(file.readAll()).split(u'\n');
    runs.removeLast();
    return runs;
}

bool NotaryTest::runUntil(const std::function<bool()>& done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is evaluated again here, so it must be repeatable, and one met during the last
    // round of events still counts.
    return done();
}

// The body is inserted unescaped, so it must already be valid key and value XML.
QByteArray plist(const QByteArray& body)
{
    return workplace::propertyListHeader().toUtf8() + "\n<dict>\n" + body + "\n</dict>\n</plist>\n";
}

} // namespace kxtest
