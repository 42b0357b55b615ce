// The check of the signed application, on bundles signed by the codesign
// stand-in with the kit's Developer ID identity: the tool chosen by channel and
// source, the lines under "Verify", and the one error record of a rejection.
#include "helper/App.h"
#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"
#include "helper/localizedLogging.h"

#include "shared/bridge/Foundation.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/AppKit.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxMessageObject.h"

#include "platform/core/FileItem.h"
#include "platform/security/Keychain.h"
#include "platform/security/NotarizationTicket.h"
#include "platform/security/StaticCode.h"

#include "tests/shared/signing/SigningFixtures.h"
#include "tests/helper/InProcessRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDateTime>
#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Serves twice: sign() passes it to codesign as the identity, and the channel test expects it back
// in the "origin=" line of the assessment.
const QString kDeveloperId = QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");
// This prefix and the next end in a blank, because the shell-escaped path is appended directly to
// form the command quoted in a failure line.
const QString kSpctl = QStringLiteral("/usr/sbin/spctl -vvv --assess --type exec ");
const QString kCodesign = QStringLiteral("/usr/bin/codesign -d -vvv --strict ");
// An expected line ending in this matches every line that starts with the rest.
const QString kAnyRest = QStringLiteral("…");

// One decoded error record. records() fills it by position, so the order of these fields must
// match the order of the values there.
struct Record {
    qint64 code = 0;
    QString type;
    QString message;
    QString filePath;
};

// Prepares code in a sandbox, runs the check in process and exposes its two outputs: the run's
// log, read by verifyLines(), and the lines sent to the message writer, decoded by records(). A
// test prepares and signs first, alters the result if needed, then calls verify() and compares
// both outputs.
class VerificationTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        // The writer captures this fixture, so it must not outlive it; TearDown() installs an
        // empty one.
        kxMessageObject::setLineWriter([this](const QString& line) { m_records << line; });
        // The flag is static and would carry over from an earlier test in the same process.
        kxErrorObject::reportedErrors = false;
        kxtest::makeSystemRoots();
        kx::security::Keychain login = kxtest::makeKeychain(QStringLiteral("login.keychain-db"));
        kxtest::importKit(login, {QStringLiteral("developer-id-application")}, true);
        kxtest::importKit(login, {QStringLiteral("developer-id-ca"), QStringLiteral("root-ca")}, false);
        // The identity that sign() names is looked up through this list. The notary's identity is
        // instead taken directly from its own keychain object in notarize().
        kxtest::setSearchList({login});
        // Blanks and quotes in the folder: the path must reach the tools whole.
        m_folder = sandbox().path(QStringLiteral("My Builds 'v1'"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    // Undoes the process-wide state before the base class takes down the sandbox: first the writer
    // that points into this fixture, then the flag and the run object.
    void TearDown() override
    {
        kxMessageObject::setLineWriter({});
        kxErrorObject::reportedErrors = false;
        App::resetInstance();
        SandboxTest::TearDown();
    }

    // The name may contain a subfolder, as in "Case 1/Sample.app", which lets several bundles
    // share the same last component.
    QString app(const QString& name)
    {
        const QString path = m_folder + QLatin1Char('/') + name;
        kxtest::makeSampleApp(path);
        return path;
    }
    void sign(const QString& path)
    {
        // The -f replaces a signature that is already there, such as one the linker made, and
        // --timestamp=none keeps a timestamp server out of the signing.
        const auto signedItem = kxtest::runProgram(sandbox().toolbox() + QStringLiteral("/usr/bin/codesign"),
                                                   {QStringLiteral("-f"), QStringLiteral("-s"), kDeveloperId,
                                                    QStringLiteral("--timestamp=none"), path});
        ASSERT_TRUE(signedItem.ok()) << signedItem;
    }
    // Inside out, as the signing phase does.
    void signApp(const QString& path)
    {
        // The signature of the outer bundle seals the nested code as it is at that moment. Signing
        // a nested item after the outer bundle would break that seal, so the application itself
        // comes last.
        for (const QString& nested : {QStringLiteral("/Contents/Frameworks/Demo.framework"),
                                     QStringLiteral("/Contents/PlugIns/Widget.appex"),
                                     QStringLiteral("/Contents/Helpers/sample-tool")})
            sign(path + nested);
        sign(path);
    }
    // The ticket the kit's notary issues for the code at `path`, stapled to it.
    void notarize(const QString& path)
    {
        kx::security::Keychain notaryKeychain = kxtest::makeKeychain(QStringLiteral("notary.keychain-db"));
        kxtest::importKit(notaryKeychain, {QStringLiteral("notary")}, true);
        QList<kx::security::Identity> notary;
        ASSERT_EQ(notaryKeychain.identities(notary), kx::security::errSecSuccess);
        // The ticket is signed with the first identity, so there must be exactly one for the
        // choice to be unambiguous.
        ASSERT_EQ(notary.size(), 1);
        auto code = kx::codesign::StaticCode::createWithPath(path);
        ASSERT_TRUE(code);
        // The ticket is bound to the code hashes of the present signature. Call this after
        // signApp(); signing again would leave a ticket for other hashes.
        auto ticket = kx::codesign::NotarizationTicket::sign(code->allCdhashes(), QDateTime::currentDateTimeUtc(), notary.first());
        ASSERT_TRUE(ticket) << ticket.error().toStdString();
        auto stapled = kx::codesign::NotarizationTicket::staple(path, *ticket);
        ASSERT_TRUE(stapled) << stapled.error().toStdString();
    }
    static void tamper(const QString& bundle)
    {
        // Opening with WriteOnly alone empties the file first, so the new text replaces the whole
        // resource. The executable stays untouched, and the check therefore reports a resource
        // problem and not changed code.
        QFile file(bundle + QStringLiteral("/Contents/Resources/en.lproj/Localizable.strings"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\"Hello\" = \"Changed\";\n");
    }

    // One byte of the first slice's first page changed, past its load commands.
    static void changeCode(const QString& executable)
    {
        QFile file(executable);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        ASSERT_GT(bytes.size(), 16);
        // A universal file starts with an 8-byte header; the first slice entry then holds two
        // 4-byte CPU fields before its offset, which puts the big-endian offset at byte 16.
        const qint64 slice = qFromBigEndian<quint32>(bytes.constData() + 16);
        // 0xF00 is 3840, still inside the first 4096-byte page. A slice at 0x4000 gets its change
        // at 0x4F00.
        const qint64 at = slice + 0xF00;
        ASSERT_LT(at, bytes.size());
        // XOR with a nonzero value alters the byte whatever it held before.
        bytes[at] = char(bytes[at] ^ 0x5A);
        // Reading left the position at the end of the file; without the seek the write would
        // append a second copy and leave the signed bytes as they were.
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A fresh run object set up for `path` on `channel`, then the check.
    void verify(const QString& path, quint64 channel)
    {
        // Dropping the old run, the captured lines and the flag first lets a test call this
        // repeatedly and see the results of the latest check alone.
        App::resetInstance();
        m_records.clear();
        kxErrorObject::reportedErrors = false;
        App& run = App::instance();
        QString error;
        run.appToProcess = TWSourceApplication::createWithPath(path, error);
        ASSERT_TRUE(run.appToProcess) << error.toStdString();
        run.document = kestrixDocument::create();
        run.document->setChannel(channel);
        // The document and the run share one application object, and the channel is already set
        // when the check starts.
        run.document->sourceApp = run.appToProcess;
        run.verifyApp();
    }
    // The texts logged under "Verify", escaped as the log holds them.
    static QStringList verifyLines()
    {
        QStringList lines;
        // Built with an empty text, the line is just the part that precedes the text, so cutting
        // its length off leaves the text alone.
        const QString prefix = kxhelper::messageLine(QStringLiteral("Verify"), QString());
        for (const QString& entry : std::as_const(App::instance().log->data)) {
            // Drops the first tab-separated field and keeps the rest, later tabs included:
            // "a\tb\tc" becomes "b\tc".
            const QString line = entry.section(QLatin1Char('\t'), 1);
            if (line.startsWith(prefix))
                lines << line.mid(prefix.size());
        }
        return lines;
    }
    static void expectLines(const QStringList& expected, const QString& label)
    {
        const QStringList actual = verifyLines();
        // Fatal, because the loop indexes the actual lines by the expected count.
        ASSERT_EQ(actual.size(), expected.size()) << label.toStdString() << "\n" << actual.join('\n').toStdString();
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // The log holds escaped text, so the expectation is escaped too; a report with line
            // breaks still counts as one entry.
            const QString want = kxhelper::escapeLineValue(expected[i]);
            // The marker is a single character, hence chopped(1): "Failed: Executable=…" accepts
            // any line that starts with "Failed: Executable=".
            if (want.endsWith(kAnyRest))
                EXPECT_TRUE(actual[i].startsWith(want.chopped(1))) << label.toStdString() << ": " << actual[i].toStdString();
            else
                EXPECT_EQ(actual[i].toStdString(), want.toStdString()) << label.toStdString();
        }
    }
    QList<Record> records() const
    {
        QList<Record> found;
        for (const QString& line : m_records) {
            // Other kinds of message lines pass through the same writer and are skipped. The
            // marker with its tab is six characters long, which is where the JSON begins.
            if (!line.startsWith(QStringLiteral("!KXEO\t")))
                continue;
            const QJsonObject object = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
            found.append({object.value("code").toInteger(), object.value("type").toString(),
                          object.value("message").toString(), object.value("filePath").toString()});
        }
        return found;
    }

    QString m_folder;
    // Raw lines of all kinds in order of arrival, emptied by verify() before each check.
    QStringList m_records;
};

TEST_F(VerificationTest, ChannelAndSourceChooseTheToolAndItsVerdict)
{
    // Each state except Unsigned starts from a fully signed bundle; the other names say what is
    // done to it afterwards.
    enum class Prepare { Notarized, Signed, Unsigned, Tampered, ChangedCode };
    struct Case {
        QString label;
        quint64 channel;
        Prepare prepare;
        QStringList lines;      // "<cmd>" stands for the command with the escaped path
        qint64 recordCode;      // 0: no record
        QString recordMessage;
    };
    const QString rejectedBy = QStringLiteral("origin=") + kDeveloperId;
    // A failure is expected twice in the log, once with the command appended and once as the bare
    // report. The unnotarized web case is the exception: the tool rejects it, yet the check
    // accepts it and makes no record.
    const Case cases[] = {
        {"web, notarized", 1, Prepare::Notarized, {"Checking application against GateKeeper", "Accepted"}, 0, {}},
        {"web, not notarized", 1, Prepare::Signed,
         {"Checking application against GateKeeper",
          "Not notarized yet, so the assessment rejects it, as expected: rejected\nsource=Unnotarized Developer ID\n"
              + rejectedBy + "\n<cmd>",
          "Accepted (Unnotarized)."},
         0, {}},
        {"web, tampered", 1, Prepare::Tampered,
         {"Checking application against GateKeeper", "Failed: a sealed resource is missing or invalid\n<cmd>",
          "a sealed resource is missing or invalid"},
         -67054, "\"Sample.app\" has been tampered with since it was signed."},
        {"App Store, signed", 2, Prepare::Signed, {"Checking application against Codesign", "Accepted"}, 0, {}},
        // Only the linker's signature of the arm64 slice: the display shows
        // it and succeeds, the static check finds the unsigned x86_64 slice.
        {"internal, unsigned", 8, Prepare::Unsigned,
         {"Checking application against Codesign", "Failed: Executable=" + kAnyRest, "Executable=" + kAnyRest},
         -67062, "\"Sample.app\" is not code signed."},
        // The display itself succeeds on changed code; the static check finds it.
        {"App Store, tampered", 2, Prepare::Tampered,
         {"Checking application against Codesign", "Failed: Executable=" + kAnyRest, "Executable=" + kAnyRest},
         -67054, "\"Sample.app\" has been tampered with since it was signed."},
        {"internal, changed code", 8, Prepare::ChangedCode,
         {"Checking application against Codesign", "Failed: Executable=" + kAnyRest, "Executable=" + kAnyRest},
         -67061, "invalid signature (code or signature have been modified)"},
    };
    int index = 0;
    for (const Case& item : cases) {
        // A folder per case keeps one preparation from reaching the next, while the bundle name
        // stays "Sample.app", as the expected messages quote it.
        const QString path = app(QStringLiteral("Case %1/Sample.app").arg(++index));
        if (item.prepare != Prepare::Unsigned)
            signApp(path);
        if (item.prepare == Prepare::Notarized)
            notarize(path);
        // Changes come after signing; made earlier, they would be sealed in and the bundle would
        // verify as valid.
        if (item.prepare == Prepare::Tampered)
            tamper(path);
        if (item.prepare == Prepare::ChangedCode)
            changeCode(path + QStringLiteral("/Contents/MacOS/Sample"));
        verify(path, item.channel);

        const QString command = (item.channel == 1 ? kSpctl : kCodesign) + kx::FileItem::shellEscaped(path);
        QStringList lines = item.lines;
        // Works on a copy of the expected lines, since the path is known only now. Lines without
        // the marker stay as they are.
        lines.replaceInStrings(QStringLiteral("<cmd>"), command);
        expectLines(lines, item.label);
        const QList<Record> made = records();
        // The flag and the record must agree: set when a record is expected, clear otherwise.
        EXPECT_EQ(kxErrorObject::reportedErrors, item.recordCode != 0) << item.label.toStdString();
        if (item.recordCode == 0) {
            EXPECT_TRUE(made.isEmpty()) << item.label.toStdString();
            continue;
        }
        ASSERT_EQ(made.size(), 1) << item.label.toStdString();
        EXPECT_EQ(made[0].code, item.recordCode) << item.label.toStdString();
        EXPECT_EQ(made[0].type, "codeSigningIssues");
        EXPECT_EQ(made[0].message, item.recordMessage) << item.label.toStdString();
        EXPECT_EQ(made[0].filePath, path);
    }
}

TEST_F(VerificationTest, SourcesThatAreNoBundleAreCheckedWithCodesign)
{
    // A signed single executable on the web channel: no policy assessment.
    const QString tool = m_folder + QStringLiteral("/sample tool");
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0")), tool));
    sign(tool);
    // Channel 1 sends a bundle to spctl, as the previous test shows; a bare executable on the same
    // channel goes to codesign.
    verify(tool, 1);
    expectLines({"Checking application against Codesign", "Accepted"}, "single executable");
    EXPECT_TRUE(records().isEmpty());

    // An unsigned one: codesign fails, and the record names the file.
    const QString plain = m_folder + QStringLiteral("/plain tool");
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.13")), plain));
    verify(plain, 8);
    const QString unsigned_ = QStringLiteral("code object is not signed at all");
    expectLines({"Checking application against Codesign", "Failed: " + unsigned_ + "\n" + kCodesign + kx::FileItem::shellEscaped(plain),
                 unsigned_},
                "unsigned executable");
    const QList<Record> made = records();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].code, -67062);
    EXPECT_EQ(made[0].message, "\"plain tool\" is not code signed.");
    EXPECT_EQ(made[0].filePath, plain);

    // A folder holding an executable is no code object: lines only, no record.
    const QString folder = m_folder + QStringLiteral("/Tool Folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0")), folder + QStringLiteral("/tool")));
    // The extra last line marks the case where no code object could be made, and the flag must
    // stay clear although the tool failed.
    verify(folder, 2);
    const QString report = QStringLiteral("bundle format unrecognized, invalid, or unsuitable");
    expectLines({"Checking application against Codesign", "Failed: " + report + "\n" + kCodesign + kx::FileItem::shellEscaped(folder),
                 report, "no codesignature object"},
                "folder");
    EXPECT_TRUE(records().isEmpty());
    EXPECT_FALSE(kxErrorObject::reportedErrors);
}

TEST_F(VerificationTest, AToolFailureOnValidCodeCarriesTheToolsStatusAndReport)
{
    const QString path = app(QStringLiteral("Sample.app"));
    signApp(path);
    // codesign in the toolbox replaced: it notes its arguments, names the path
    // once as given and once in capitals, and fails.
    const QString calls = sandbox().path(QStringLiteral("calls.txt"));
    // Must follow signApp(), which runs codesign from the same toolbox. The fourth argument is the
    // path, after -d, -vvv and --strict.
    sandbox().replaceTool(QStringLiteral("/usr/bin/codesign"),
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$KX_CALLS\"\n"
                          "printf '%s: busy\\n' \"$4\" >&2\n"
                          "printf 'again %s: done\\n' \"$(printf %s \"$4\" | tr a-z A-Z)\" >&2\n"
                          "exit 5\n");
    sandbox().setEnv("KX_CALLS", calls.toUtf8());
    verify(path, 8);

    QFile noted(calls);
    ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
    // One argument per line, so a path with blanks and quotes that stays on one line was passed as
    // a single argument.
    EXPECT_EQ(QString::fromUtf8(noted.readAll()), "-d\n-vvv\n--strict\n" + path + "\n");
    // The path and its colon are removed regardless of case. "again <PATH>: done" loses the middle
    // part and keeps the blanks on both sides, hence the two blanks.
    const QString report = QStringLiteral("busy\nagain  done");
    expectLines({"Checking application against Codesign", "Failed: " + report + "\n" + kCodesign + kx::FileItem::shellEscaped(path), report},
                "tool failure");
    const QList<Record> made = records();
    ASSERT_EQ(made.size(), 1);
    // The signature itself is valid here, so the record carries the exit status of the tool, 5, in
    // place of a signing status.
    EXPECT_EQ(made[0].code, 5);
    EXPECT_EQ(made[0].message, report);
    EXPECT_EQ(made[0].type, "codeSigningIssues");
}

TEST_F(VerificationTest, AMissingApplicationIsOnlyLogged)
{
    const QString path = app(QStringLiteral("Sample.app"));
    // verify() is not used here because it creates the run and checks in one go, whereas the
    // bundle has to vanish between the two steps.
    ASSERT_TRUE(kxtest::freshRunOn(path));
    App& run = App::instance();
    run.document->setChannel(1);
    run.document->sourceApp = run.appToProcess;
    ASSERT_TRUE(QDir(path).removeRecursively());
    run.verifyApp();
    // The tool is announced before the path is looked up, so both lines appear, and the missing
    // bundle leads to no error record.
    expectLines({"Checking application against GateKeeper", "Application is not where we thought it was"}, "missing");
    EXPECT_TRUE(records().isEmpty());
}

} // namespace
