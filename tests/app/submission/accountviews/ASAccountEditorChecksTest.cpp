// The editor's checks: Verify account against the local notary service
// (confirmed, a wrong password, Command Line Tools only) and against
// scripted altools (a plain-text failure, a property list without product
// errors), and the team short-name lookup through scripted xcrun,
// xcode-select and transporters: found under Xcode 13, the Application
// Loader fallback of "Xcode 10.app" (a blank in the path), no transporter,
// failures with two, a bare and no "ERROR:" line, a listing left empty, a
// stored short name in other case. No password stands in any child's
// command line or in the log.
#include "tests/app/submission/accountviews/EditorFixture.h"

#include "app/controls/small/shellWithTag.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace kxtest {
namespace {

using Editor = ASAccountEditor;

// The password given to the local notary service and typed into the sheet. It is searched for
// verbatim in command lines and log lines, so it must stay a text that could not turn up there for
// another reason.
constexpr const char* kPassword = "abcd-efgh-ijkl-mnop";
// Expected after the status "72: " when only the Command Line Tools are present. The message is
// compared whole, so every blank and quote counts.
const QString kAdvice = "Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\" from the "
                        "\"Xcode\" menu. Select \"Locations\" from the toolbar, and choose a version from the menu next "
                        "to \"Command Line Tools\".";

QString verifyBox(const QString& statusAndError)
{
    // Puts a text such as "3: Nope." between the fixed first and last paragraphs. Tests compare
    // the result for equality, so the double blank after "developer account" is part of the
    // expectation.
    return "There was an error checking your username and password\n\n" + statusAndError
        + "\n\nPlease double check you're using the Apple ID attached to your developer account  and that you're using "
          "the App-Specific password that Apple generated for you.\n\nPlease also check to make sure that Kestrix has "
          "access to the internet, and no firewalls are blocking access to Apple's servers.";
}

// Sets up fake Xcodes, scripted tools and a log sink in the sandbox, and drives the sheet through
// typed(): fill the fields, press a button, wait for the tool, check, cancel. Scripts leave their
// command lines in the folder named by KX_TEST_CALLS, and the sink gathers log lines in `logged`;
// noPasswordAnywhere() searches both afterwards.
class ChecksTest : public AccountEditorTest {
protected:
    void SetUp() override
    {
        AccountEditorTest::SetUp();
        // Values inherited from the machine running the tests would otherwise steer the tools; a
        // test that needs DEVELOPER_DIR sets it itself.
        for (const char* name : {"KX_NOTARY_SERVICE", "DEVELOPER_DIR"})
            m_sandbox.setEnv(name, std::nullopt);
        kx::SystemLog::setSink([this](const QString& line) { logged << line; });
        QDir().mkpath(m_sandbox.path("calls"));
        // Passed through the environment because the scripts run as child processes. They write
        // "arguments" and "secret" one level above this folder, so that commandLines() does not
        // read those files; "secret" holds the password on purpose.
        m_sandbox.setEnv("KX_TEST_CALLS", m_sandbox.path("calls").toUtf8());
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it must be replaced before the fixture is destroyed;
        // a later log line would otherwise append to a dead list.
        kx::SystemLog::setSink({});
        AccountEditorTest::TearDown();
    }
    // /Applications/<name>.app of that version.
    void installXcode(const QString& name, const QByteArray& versionText)
    {
        // Built below the sandbox's root, so no application of the real machine is touched.
        const QString xcode = m_sandbox.root() + "/Applications/" + name + ".app/Contents";
        QDir().mkpath(xcode + "/Developer/usr/bin");
        QFile version(xcode + "/version.plist");
        ASSERT_TRUE(version.open(QIODevice::WriteOnly));
        version.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundleShortVersionString</key><string>" + versionText + "</string></dict></plist>\n");
    }
    // Every child's own command line, recorded by a script in front of it.
    QString recorder() const
    {
        // $$ is the script's own process id, and /proc separates the arguments with NUL bytes,
        // which become blanks here. The nanoseconds in the file name keep one call from
        // overwriting another. It has to stand ahead of any exec in a script, since exec replaces
        // the command line being recorded.
        return "tr '\\000' ' ' < /proc/$$/cmdline > \"$KX_TEST_CALLS/cmdline.$(date +%s%N)\"\n";
    }
    QStringList commandLines() const
    {
        // The files come in no promised order; callers only search the lines or ask whether there
        // are any.
        QStringList lines;
        QDirIterator files(m_sandbox.path("calls"), QDir::Files);
        while (files.hasNext()) {
            QFile f(files.next());
            if (f.open(QIODevice::ReadOnly))
                lines << QString::fromUtf8(f.readAll());
        }
        return lines;
    }
    // An executable script at a path of this machine.
    static void script(const QString& path, const QByteArray& body)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        // QFile buffers what is written, so the file is closed before a child can run it.
        file.close();
        // A newly written file is not executable; without this bit the script could not be started
        // by its path.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A sheet with the typed account, `check` run on it once its tools have ended.
    void typed(const std::shared_ptr<ASAccount>& edited, const QString& appleID, const QString& password,
               const std::function<void(Editor&)>& act, const std::function<void(Editor&)>& check)
    {
        // A failed ASSERT inside this helper leaves only the helper, and the calling test goes on
        // with its next statement.
        ASSERT_TRUE(open(edited, [&](Editor& e) {
            e.appleID()->setText(appleID);
            e.appleIDPassword()->setText(password);
            e.accountName()->setText("Team");
            act(e);
            // Checked right after act has started a tool: whichever of the two buttons was
            // pressed, both are off, so a second check cannot start beside the first.
            EXPECT_FALSE(e.testButton()->enabled());
            EXPECT_FALSE(e.providerLookupButton()->enabled());
            // The Verify button coming back marks the end of either action, a lookup included. The
            // same condition is expected once more below, so a wait that ended without it fails
            // the test.
            waitForShell(e, [&] { return e.testButton()->enabled(); });
            EXPECT_TRUE(e.testButton()->enabled());
            EXPECT_TRUE(e.providerLookupButton()->enabled());
            EXPECT_FALSE(e.progressVerify()->visible());
            EXPECT_FALSE(e.providerProgress()->visible());
            check(e);
            // Comes last because check still reads the open sheet's fields.
            e.cancelButton()->Push();
        }));
    }
    void noPasswordAnywhere(const QString& password)
    {
        // Finding nothing also passes when nothing was recorded, which is why
        // VerifyAgainstTheNotaryService separately expects recorded command lines.
        for (const QString& line : commandLines())
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
        for (const QString& line : logged)
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
    // Filled by the sink from SetUp. LookupTable empties it for each row, because it counts the
    // lines of a single lookup.
    QStringList logged;
};

TEST_F(ChecksTest, VerifyAgainstTheNotaryService)
{
    RunOptions input;
    // The password goes to kx-notary by standard input, ended by a newline, and not as an
    // argument.
    input.input = QByteArray(kPassword) + "\n";
    const auto added = runProgram(builtProgram("kx-notary"), {"add-account", "dev@example.com", "A1B2C3D4E5"}, input);
    ASSERT_TRUE(added.ok()) << added;
    installXcode("Xcode", "14.3");
    // The script takes the place of xcrun, so the real program is linked under a second name for
    // the script to hand over to. "$@" passes the arguments on with their blanks intact.
    const QString real = m_sandbox.toolbox() + "/usr/bin/xcrun.real";
    QFile::link(toolboxSourceDir() + "/usr/bin/xcrun", real);
    m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\n" + recorder().toUtf8() + "exec \"" + real.toUtf8() + "\" \"$@\"\n");

    // Confirmed: no box.
    typed(nullptr, "dev@example.com", kPassword, [](Editor& e) { e.testButton()->Push(); }, [&](Editor& e) {
        EXPECT_EQ(e.testButton()->caption(), "\u2705 Confirmed");
        EXPECT_TRUE(interaction().dialogs().isEmpty());
    });
    // A wrong password in a new-account sheet on a document window: the
    // service's reason, one entry in that window's log.
    typed(nullptr, "dev@example.com", "wrong-pass-word", [](Editor& e) { e.testButton()->Push(); }, [&](Editor& e) {
        EXPECT_EQ(e.testButton()->caption(), "Verify account");
        // The confirmed run before showed no box, so this one belongs to the wrong password alone.
        ASSERT_EQ(interaction().dialogs().size(), 1);
        const QString text = interaction().dialogs().first().message;
        EXPECT_TRUE(text.startsWith("There was an error checking your username and password\n\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("Your Apple ID or password was entered incorrectly.")) << text.toStdString();
    });
    // Exactly one entry after two runs: the confirmed one added none. Only the start and the end
    // of the entry are compared, as the service's wording stands between them.
    ASSERT_EQ(parent->log.size(), 1);
    EXPECT_TRUE(parent->log.first().startsWith("AccountEditor|Error while verifing account info ")) << parent->log.first().toStdString();
    EXPECT_TRUE(parent->log.first().endsWith("|-1"));
    // The same failure while editing an existing account logs nothing.
    interaction().clear();
    const auto stored = listed("Stored");
    typed(stored, "dev@example.com", "wrong-pass-word", [](Editor& e) { e.testButton()->Push(); },
          [&](Editor&) { EXPECT_EQ(interaction().dialogs().size(), 1); });
    // Clearing the interaction left this log alone, so an unchanged count of one shows that the
    // edited account's failure added nothing.
    EXPECT_EQ(parent->log.size(), 1);
    EXPECT_FALSE(commandLines().isEmpty());
    noPasswordAnywhere(kPassword);
    noPasswordAnywhere("wrong-pass-word");
}

// The real xcrun, xcode-select and transporter against the local service.
TEST_F(ChecksTest, LookupAgainstTheNotaryService)
{
    RunOptions input;
    input.input = QByteArray(kPassword) + "\n";
    const auto added = runProgram(builtProgram("kx-notary"), {"add-account", "dev@example.com", "A1B2C3D4E5"}, input);
    ASSERT_TRUE(added.ok()) << added;
    // The toolbox's own transporter, linked below into each fake Xcode at the place where that
    // version is expected to hold it.
    const QString transporter = toolboxSourceDir() + "/usr/libexec/kx/iTMSTransporter";
    const struct {
        const char* what;
        QString xcode;        // the application's name
        QByteArray version;
        QString inside;       // where the transporter lies inside it
        QString password;
        // The combo box's rows after the lookup. A listing replaces the row added beforehand,
        // while the refused password leaves it standing.
        QStringList rows;
        QString info;
    } rows[] = {
        {"Xcode 13", "Xcode", "13.2.1", "Contents/Developer/usr/bin/iTMSTransporter", kPassword, {"A1B2C3D4E5"},
         "Select a Team name from the Combo Box above."},
        {"Xcode 10", "Xcode 10", "10.3", "Contents/Applications/Application Loader.app/Contents/itms/bin/iTMSTransporter",
         kPassword, {"A1B2C3D4E5"}, "Select a Team name from the Combo Box above."},
        {"wrong password", "Xcode", "13.2.1", "Contents/Developer/usr/bin/iTMSTransporter", "wrong-pass-word",
         {"kept until a listing"},
         "\u26A0\uFE0F ITMS-90000: \"Your Apple ID or password was entered incorrectly.\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        interaction().clear();
        // Otherwise the "Xcode" of the first row, with its transporter, would still be there when
        // "Xcode 10" is tried.
        QDir(m_sandbox.root() + "/Applications").removeRecursively();
        installXcode(row.xcode, row.version);
        const QString at = m_sandbox.root() + "/Applications/" + row.xcode + ".app/" + row.inside;
        // QFile::link does not create missing folders.
        QDir().mkpath(QFileInfo(at).absolutePath());
        ASSERT_TRUE(QFile::link(transporter, at));
        // Written as the tools see it, without the sandbox's root, whereas the link above was made
        // at the full path.
        m_sandbox.setEnv("DEVELOPER_DIR", ("/Applications/" + row.xcode + ".app/Contents/Developer").toUtf8());
        typed(nullptr, "dev@example.com", row.password,
              [&](Editor& e) {
                  // A marker row: its absence afterwards proves that the listing replaced the
                  // rows, its presence that a failure kept them.
                  e.ascProvider()->AddRow("kept until a listing");
                  e.providerLookupButton()->Push();
              },
              [&](Editor& e) {
                  QStringList shown;
                  for (int i = 0; i < e.ascProvider()->RowCount(); ++i)
                      shown << e.ascProvider()->RowValueAt(i);
                  EXPECT_EQ(shown, row.rows);
                  EXPECT_EQ(e.providerInfo()->text(), row.info);
                  EXPECT_TRUE(interaction().dialogs().isEmpty());
              });
    }

    // Two providers of the account: both short names, the second one's long
    // name wider than its column.
    for (const QStringList& provider : {QStringList{"Sample Dev Ltd", "SAMPLEDEV"},
                                        QStringList{"Other Works Incorporated of Somewhere", "OTHERWORKS"}})
        ASSERT_TRUE(runProgram(builtProgram("kx-notary"), QStringList{"add-provider", "dev@example.com"} + provider).ok());
    m_sandbox.setEnv("DEVELOPER_DIR", QByteArray("/Applications/Xcode.app/Contents/Developer"));
    QDir(m_sandbox.root() + "/Applications").removeRecursively();
    installXcode("Xcode", "13.2.1");
    const QString at = m_sandbox.root() + "/Applications/Xcode.app/Contents/Developer/usr/bin/iTMSTransporter";
    QDir().mkpath(QFileInfo(at).absolutePath());
    ASSERT_TRUE(QFile::link(transporter, at));
    typed(nullptr, "dev@example.com", kPassword, [](Editor& e) { e.providerLookupButton()->Push(); },
          [](Editor& e) {
              QStringList shown;
              for (int i = 0; i < e.ascProvider()->RowCount(); ++i)
                  shown << e.ascProvider()->RowValueAt(i);
              // Before, without added providers, the account listed the identifier given to
              // add-account. With two providers only their short names are expected, in the order
              // they were added.
              EXPECT_EQ(shown, (QStringList{"SAMPLEDEV", "OTHERWORKS"}));
          });
    noPasswordAnywhere(kPassword);
    noPasswordAnywhere("wrong-pass-word");
}

// No xcrun is scripted and no account is added to the service: the toolbox's own tools run, and
// the expected box carries status 72 and the advice, not a complaint about the password.
TEST_F(ChecksTest, VerifyWithCommandLineToolsOnly)
{
    // No Xcode: the developer folder is the Command Line Tools, which hold no altool.
    QDir().mkpath(m_sandbox.root() + "/Library/Developer/CommandLineTools/usr/bin");
    typed(nullptr, "dev@example.com", kPassword, [](Editor& e) { e.testButton()->Push(); }, [&](Editor&) {
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_EQ(interaction().dialogs().first().message, verifyBox("72: " + kAdvice));
    });
}

// A scripted xcrun plays altool: it prints a prepared answer and ends with a chosen status, and
// each row checks the box made from the two.
TEST_F(ChecksTest, VerifyAnswersOfScriptedAltools)
{
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
                              "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
    const struct {
        const char* what;
        QByteArray output;
        // The number in the box is this exit status and not the code within the property list: the
        // last row has code -1 and status 3, and expects "3: Nope.".
        int status;
        QString expected;
    } rows[] = {
        {"plain text", "Something went wrong: 'x'\n", 1, verifyBox("1: Something went wrong: 'x'\n")},
        {"plist without product errors", header + "<dict><key>os-version</key><string>14</string></dict>\n</plist>\n", 1,
         verifyBox("1: Unable to process the result, please see the log")},
        {"plist with a product error", header + "<dict><key>product-errors</key><array><dict><key>code</key><integer>-1"
                                                "</integer><key>message</key><string>Nope.</string></dict></array></dict>\n"
                                                "</plist>\n",
         3, verifyBox("3: Nope.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        interaction().clear();
        // The script prints the answer from a file, so the quotes and line breaks in it need no
        // escaping for the shell.
        QFile answer(m_sandbox.path("answer"));
        ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
        answer.write(row.output);
        answer.close();
        // One argument is written per line, so a blank inside an argument can be told from a gap
        // between two. The password is printed from the environment without an added newline,
        // which lets the test compare it exactly.
        m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\n" + recorder().toUtf8()
                                                    + "printf '%s\\n' \"$@\" > \"$KX_TEST_CALLS/../arguments\"\n"
                                                      "printf '%s' \"$KESTRIX_APPLE_PASSWORD\" > \"$KX_TEST_CALLS/../secret\"\n"
                                                      "cat \"" + m_sandbox.path("answer").toUtf8() + "\"\nexit "
                                                    + QByteArray::number(row.status) + "\n");
        // Quotes, a dollar sign, backticks and a semicolon would each be acted on by a shell if
        // left unquoted. Both texts must reach the child unchanged.
        const QString odd = "a'b \"c\" $d `e`; f";
        const QString secretText = "p'w \"q\" $r `s`; t";
        typed(nullptr, odd, secretText, [](Editor& e) { e.testButton()->Push(); }, [&](Editor&) {
            ASSERT_EQ(interaction().dialogs().size(), 1);
            EXPECT_EQ(interaction().dialogs().first().message, row.expected);
        });
        QFile arguments(m_sandbox.path("arguments"));
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        // After -p stands only the name of an environment variable; the password itself is looked
        // for in "secret" below.
        EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
                  "altool\n--list-providers\n-u\n" + odd + "\n-p\n@env:KESTRIX_APPLE_PASSWORD\n--output-format\nxml\n");
        QFile secret(m_sandbox.path("secret"));
        ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(secret.readAll()), secretText) << "the typed password, unchanged, in the child's environment";
    }
    // Only the tail is searched for. It holds no quote, so it would still match if quoting had
    // rewritten the quotes earlier in the password.
    noPasswordAnywhere("`s`; t");
}

// Team short names: each row scripts xcrun, xcode-select and a transporter.
TEST_F(ChecksTest, LookupTable)
{
    // Of these seven lines only the two numbered ones give a row, and the row is the short name in
    // the last column: "Sample Dev Ltd" has blanks of its own and yields SampleDevLtd. The
    // headings, the blank line and the bracketed log lines must drop out.
    const QString listing = "[2026-12-19 10:00:00 UTC] <main> INFO: Configuring logging...\n"
                            "Provider listing:\n"
                            "   - Long Name -                    - Short Name -\n"
                            "1  Sample Dev Ltd                   SampleDevLtd\n"
                            "\n"
                            "2  Other Works Inc                  OTHERWORKS\n"
                            "[2026-12-19 10:00:01 UTC] <main> DBG-X: done\n";
    struct Row {
        const char* what;
        QString findAnswer;          // what xcrun -find prints; "72" for its status 72
        QString selectAnswer;        // what xcode-select -p prints
        QString transporterAt;       // where the transporter script lies (empty: none)
        QString output;
        int status;
        QString storedShortName;     // of the edited account (empty: a new one)
        // Used only for a new account; an edited one brings its stored name instead.
        QString typedShortName;
        // expectations
        QStringList rows;
        // The combo box's text afterwards. An empty one takes the first row, SampleDevLtd, while
        // "typed" stays. A stored "otherworks" keeps its case and adds no row, as OTHERWORKS is
        // listed; "ELSEWHERE" matches none and is appended as a third row.
        QString text;
        QString info;
        QString box;                 // the error box's message, when one shows
    };
    const QString root = m_sandbox.root();
    const QString xcode13 = root + "/Applications/Xcode.app/Contents/Developer/usr/bin/iTMSTransporter";
    // Has no sandbox root, like the developer folder that xcode-select answers in the fallback
    // row. The script itself is placed at root + loader. The answers of xcrun -find, by contrast,
    // are full paths with the root.
    const QString loader = "/Applications/Xcode 10.app/Contents/Applications/Application Loader.app/Contents/itms/bin/"
                           "iTMSTransporter";
    // With two ERROR lines the last reason is shown and no box appears; a bare "ERROR:" leaves the
    // reason empty and brings the box. A listing with no usable line still counts as a success and
    // empties the rows.
    const Row rows[] = {
        {"Xcode 13", xcode13, "", xcode13, listing, 0, "", "", {"SampleDevLtd", "OTHERWORKS"}, "SampleDevLtd",
         "Select a Team name from the Combo Box above.", ""},
        {"lower-case answer", root + "/opt/itmstransporter", "", root + "/opt/itmstransporter", listing, 0, "", "typed",
         {"SampleDevLtd", "OTHERWORKS"}, "typed", "Select a Team name from the Combo Box above.", ""},
        {"Xcode 10 fallback", "72", "/Applications/Xcode 10.app/Contents/Developer", root + loader, listing, 0, "", "",
         {"SampleDevLtd", "OTHERWORKS"}, "SampleDevLtd", "Select a Team name from the Combo Box above.", ""},
        {"no transporter", "72", "/Library/Developer/CommandLineTools", "", "", 0, "", "", {}, "",
         "Asking Apple for Team names...", "There was an error looking up provider names"},
        {"two ERROR lines", xcode13, "", xcode13, "[x] start\nline ERROR: first reason\n*** ERROR: second reason\n", 1, "", "",
         {}, "", "\u26A0\uFE0F second reason", ""},
        {"a bare ERROR", xcode13, "", xcode13, "[x] start\n*** ERROR:\n", 1, "", "", {}, "", "\u26A0\uFE0F ",
         "There was an error collecting the provider names and the response was in an unexpected format"},
        {"every line removed", xcode13, "", xcode13, "[x] a\nProvider listing:\n   - Long Name -\n\n", 0, "", "", {}, "",
         "Select a Team name from the Combo Box above.", ""},
        {"stored short name in other case", xcode13, "", xcode13, listing, 0, "otherworks", "", {"SampleDevLtd", "OTHERWORKS"},
         "otherworks", "Select a Team name from the Combo Box above.", ""},
        {"stored short name not listed", xcode13, "", xcode13, listing, 0, "ELSEWHERE", "",
         {"SampleDevLtd", "OTHERWORKS", "ELSEWHERE"}, "ELSEWHERE", "Select a Team name from the Combo Box above.", ""},
    };
    // Made once for all rows: this folder is what xcode-select names in the row without a
    // transporter, and Xcode 10 serves the fallback row.
    QDir().mkpath(root + "/Library/Developer/CommandLineTools/usr/bin");
    installXcode("Xcode 10", "10.3");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        interaction().clear();
        // Needed for the count of exactly one listing command below.
        logged.clear();
        // "72" is a marker and never printed: it makes the script complain on standard error and
        // exit with 72. Any other value is echoed as the path found.
        const QByteArray find = row.findAnswer == "72" ? QByteArray("echo 'xcrun: error: unable to find utility' >&2; exit 72")
                                                       : "echo '" + row.findAnswer.toUtf8() + "'";
        m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\n" + recorder().toUtf8() + find + "\n");
        m_sandbox.replaceTool("/usr/bin/xcode-select", "#!/bin/sh\necho '" + row.selectAnswer.toUtf8() + "'\n");
        if (!row.transporterAt.isEmpty()) {
            QFile out(m_sandbox.path("listing"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(row.output.toUtf8());
            out.close();
            // Stands in for the transporter: it records its command line and arguments, prints the
            // row's output and ends with the row's status.
            script(row.transporterAt, "#!/bin/sh\n" + recorder().toUtf8()
                                          + "printf '%s\\n' \"$@\" > \"$KX_TEST_CALLS/../arguments\"\n"
                                            "cat \"" + m_sandbox.path("listing").toUtf8() + "\"\nexit "
                                          + QByteArray::number(row.status) + "\n");
        }
        std::shared_ptr<ASAccount> edited;
        if (!row.storedShortName.isEmpty()) {
            edited = listed("Team");
            // Set before the sheet opens, so the sheet starts from this stored name.
            edited->asc_provider = row.storedShortName;
        }
        typed(edited, "dev@example.com", kPassword,
              [&](Editor& e) {
                  if (!edited) {
                      e.ascProvider()->setText(row.typedShortName);
                      e.ascProvider()->AddRow("kept until a listing");
                  }
                  e.providerLookupButton()->Push();
                  // Read right after the press, before the answer is handled. The row without a
                  // transporter expects this same text to be left at the end.
                  EXPECT_EQ(e.providerInfo()->text(), "Asking Apple for Team names...");
                  EXPECT_TRUE(e.providerProgress()->visible());
              },
              [&](Editor& e) {
                  QStringList shown;
                  for (int i = 0; i < e.ascProvider()->RowCount(); ++i)
                      shown << e.ascProvider()->RowValueAt(i);
                  // A lookup succeeds only with a transporter in place and status 0. A row's rows
                  // and text are compared in this branch alone; for failing rows they have no
                  // effect.
                  if (row.status == 0 && !row.transporterAt.isEmpty()) {
                      EXPECT_EQ(shown, row.rows);
                      EXPECT_EQ(e.ascProvider()->text(), row.text);
                  } else {
                      // The marker row is added only for a new account, so a failing row in the
                      // table must leave storedShortName empty.
                      EXPECT_EQ(shown, QStringList{"kept until a listing"}) << "a failed lookup keeps the rows";
                  }
                  EXPECT_EQ(e.providerInfo()->text(), row.info);
                  QStringList boxes;
                  for (const auto& d : interaction().dialogs())
                      boxes << d.message;
                  // The whole list is compared, so an unexpected extra box fails as well as a
                  // missing one.
                  EXPECT_EQ(boxes, row.box.isEmpty() ? QStringList() : QStringList{row.box});
              });
        if (!row.transporterAt.isEmpty()) {
            QFile arguments(m_sandbox.path("arguments"));
            ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
                      "-m\nprovider\n-u\ndev@example.com\n-p\n@env:KESTRIX_APPLE_PASSWORD\n-v\ncritical\n");
            // A later row whose transporter never ran would otherwise pass on this row's file.
            QFile::remove(m_sandbox.path("arguments"));
            // The listing's one logged command line: the path as found, the password masked.
            QStringList started;
            for (const QString& line : logged)
                if (line.contains(" -m provider -u "))
                    started << line;
            ASSERT_EQ(started.size(), 1);
            // The log shows a mask after -p, whereas the child was given the variable's name. Only
            // the end is compared, because the transporter's path in front differs between rows.
            EXPECT_TRUE(started.first().endsWith(" -m provider -u 'dev@example.com' -p 'XXXX-XXXX-XXXX-XXXX' -v critical"))
                << started.first().toStdString();
        }
        if (QString(row.what) == "two ERROR lines") {
            // The sheet shows only the last reason, but both lines must be found in the log.
            EXPECT_TRUE(logged.contains("ASAccountEditor.syncShell.Completed line ERROR: first reason"));
            EXPECT_TRUE(logged.contains("ASAccountEditor.syncShell.Completed *** ERROR: second reason"));
        }
        if (row.findAnswer == "72") {
            // Expected of both rows marked "72", whether or not the fallback then finds a
            // transporter.
            EXPECT_TRUE(logged.contains(
                "ASAccountEditor.syncShell.Completed Failed to find iTMSTransporter, asking for Xcode instead."));
        }
        // Several rows list an account called "Team", so the accounts are reset before the next
        // row does so.
        ASAccount::resetForTesting();
    }
    // The loop never empties the calls folder, so the command lines of all rows are searched here.
    noPasswordAnywhere(kPassword);
}

TEST_F(ChecksTest, ClosingTheSheetStopsTheTool)
{
    // With exec the sleep takes over the script's process, so stopping that process leaves no
    // sleeping child behind. Thirty seconds keep it running well past the press of Cancel.
    m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\nexec sleep 30\n");
    // typed() is of no use here, as it waits for the tool to end before it cancels.
    ASSERT_TRUE(open(nullptr, [&](Editor& e) {
        e.appleID()->setText("dev@example.com");
        e.appleIDPassword()->setText(kPassword);
        e.testButton()->Push();
        // Shows that there is a running tool to stop; without it the checks after Cancel would
        // prove nothing.
        EXPECT_TRUE(e.syncShell()->isRunning());
        e.cancelButton()->Push();
        // Cancel does not promise that the tool has already ended, so its end is waited for before
        // the dialogs are checked.
        waitForShell(e, [&] { return !e.syncShell()->isRunning(); });
        EXPECT_FALSE(e.syncShell()->isRunning());
        EXPECT_TRUE(interaction().dialogs().isEmpty()) << "the late answer is dropped";
    }));
}

} // namespace
} // namespace kxtest
