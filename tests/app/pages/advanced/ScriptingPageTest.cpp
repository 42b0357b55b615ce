// The Scripting page and its scripts: the page's states and segments, copy,
// the shell line's messages, the templates' lines, the build-pressed file,
// and the commands both kinds of script hand to the shell, run by bash
// against a helper stand-in that records its arguments.
#include "tests/support/PageFixture.h"
#include "tests/support/Program.h"
#include "tests/shared/kit/WorkspaceRecord.h"

#include "app/core/kit/DocumentShellServices.h"
#include "app/pages/advanced/buildScripts.h"
#include "app/pages/advanced/scriptingOptions401.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/foundation/Number.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Clipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace kxtest {
namespace {

// ---- a small evaluator of the IDE scripts' string statements ----
//
// It reads what the scripts do with texts: literals with doubled quotes,
// "+", "_" continuations, chr(), Format(), PropertyValue() and the build's
// values from a table, replaceAll(), right(), buildApp(), and the scripts'
// own shellEncode (its character list and body read from the script). Block
// ifs run only for the macOS build; select blocks keep their default.
class ScriptEvaluator {
public:
    // A script's PropertyValue assignments write here as well, so a test can read after run() what
    // the script left behind.
    QMap<QString, QString> properties;    // PropertyValue( name )
    // Keys must be lower case, since value() lowers the name it looks up; a name without an entry
    // reads as an empty text. The scripts' own string variables and shellEncode's inValue and
    // cItem are stored in the same table.
    QMap<QString, QString> values;        // build values by lower-case name
    // Put into the command as it stands unless the script encodes it, so a test gives it already
    // escaped for the shell.
    QString builtApp;                     // what buildApp returns
    // The evaluated text only: nothing is run here. It stays empty when no executed statement
    // calls doShellCommand.
    QString command;                      // what doShellCommand was given

    // Executes the top-level statements once, in order, and stops at the first function. Results
    // of an earlier run are not cleared, so each script gets its own evaluator.
    void run(const QString& script)
    {
        m_lines = logicalLines(script);
        // Has to come before the loop: statements call shellEncode, but its definition stands
        // after them, where the loop has already stopped.
        readShellEncode();
        int depth = 0;   // of skipped blocks
        for (const QString& line : std::as_const(m_lines)) {
            // Keywords are compared in lower case; the line itself keeps its case because its
            // literals end up in the command.
            const QString lower = line.toLower();
            if (lower.startsWith("function ") || lower.startsWith("end function"))
                break;   // the functions follow the statements
            // Inside a skipped block only nested openers and closers count. A one-line if has a
            // statement after "then", has no "end if" of its own, and so must not raise the depth.
            if (depth > 0) {
                if (lower.startsWith("if ") && lower.endsWith(" then"))
                    ++depth;
                else if (lower.startsWith("select case"))
                    ++depth;
                else if (lower == "end if" || lower == "end select")
                    --depth;
                continue;
            }
            // An "end if" that gets here closes a block whose body was run; those of skipped
            // blocks were counted above.
            if (lower == "end if" || lower.startsWith("print ") || lower.startsWith("case "))
                continue;
            if (lower.startsWith("select case")) {
                // Skips to the matching "end select", so a variable set before the block keeps
                // that value.
                depth = 1;
                continue;
            }
            if (lower.startsWith("if ")) {
                // For "if buildMac then" the index is 11: mid(3, 8) gives "buildMac" and mid(16)
                // gives an empty rest, which marks a block if.
                const int then = lower.indexOf(" then");
                const QString condition = line.mid(3, then - 3).trimmed();
                const QString rest = line.mid(then + 5).trimmed();
                if (rest.isEmpty()) {
                    // The "!" binds before the "==", so this holds when the names differ. For
                    // buildMac compare() gives 0, !0 is true, true == 0 is false, and the body
                    // runs; any other condition gives a non-zero result and the block is skipped.
                    if (!condition.compare("buildMac", Qt::CaseInsensitive) == 0)
                        depth = 1;
                    continue;
                }
                // What follows this name in the condition is not evaluated; the test on appPath
                // takes its place. A path from buildApp() that already ends in ".app" is left
                // alone, while one put together from the bare application name gets the statement
                // applied.
                if (condition.startsWith("CurrentBuildTargetIsDesktop", Qt::CaseInsensitive)) {
                    if (!value("appPath").endsWith(".app"))
                        statement(rest);
                }
                continue;   // the other one-line ifs print or return
            }
            statement(line);
        }
    }

    // The characters shellEncode escapes, in its order.
    QStringList encodedCharacters() const { return m_characters; }

private:
    static QStringList logicalLines(const QString& script)
    {
        QStringList lines;
        QString pending;
        for (const QString& raw : script.split('\n')) {
            // The comment goes first, so that a continuation mark with a comment behind it is
            // still found at the line's end.
            QString line = stripComment(raw).trimmed();
            if (line.endsWith(" _")) {
                // Drops the underscore but keeps the space before it: "x _" followed by "+ y"
                // becomes "x + y". Since the next line is trimmed, this space is what separates
                // the two parts.
                pending += line.left(line.size() - 1);
                continue;
            }
            line = (pending + line).trimmed();
            // Cleared after each complete line, a blank one included, so a continuation never
            // reaches past the line that ends it.
            pending.clear();
            if (!line.isEmpty())
                lines << line;
        }
        return lines;
    }
    static QString stripComment(const QString& line)
    {
        // A doubled quote flips the flag twice and leaves it as it was, so two slashes inside a
        // text, as in "a//b", do not start a comment.
        bool inText = false;
        for (int i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                inText = !inText;
            else if (!inText && line.mid(i, 2) == "//")
                return line.left(i);
        }
        return line;
    }

    // Takes three things from the function and ignores its other lines: the character array, the
    // replacement done for each character, and the returned expression. The last two are kept as
    // text because their value depends on the input of each call.
    void readShellEncode()
    {
        bool inside = false;
        for (const QString& line : std::as_const(m_lines)) {
            if (line.startsWith("Function shellEncode"))
                inside = true;
            else if (line == "End Function")
                inside = false;
            if (!inside)
                continue;
            if (line.contains("Dim rChars() as string = array(")) {
                // The 6 skips "array(" itself. The end is the last bracket of the line, because
                // the list holds ")" as a text and may hold chr() calls, and the first bracket
                // would cut it short.
                const int open = line.indexOf("array(") + 6;
                const QString inner = line.mid(open, line.lastIndexOf(')') - open);
                m_characters.clear();
                // Evaluated at once, so that m_characters holds the characters themselves: chr( 9
                // ) is stored as a tab.
                for (const QString& piece : splitArguments(inner))
                    m_characters << evaluate(piece);
            } else if (line.startsWith("inValue = replaceAll(")) {
                // Without the "inValue = " part, shellEncode() can pass the rest straight to
                // evaluate() and assign the result itself.
                m_loopBody = line.mid(QStringLiteral("inValue = ").size());
            } else if (line.startsWith("return ")) {
                m_return = line.mid(7);
            }
        }
    }
    // Plays the script's loop in C++: the kept replacement runs for each listed character the text
    // contains, in list order, each round working on the result of the one before. The returned
    // expression is evaluated last and may change the text further.
    QString shellEncode(const QString& input)
    {
        QString text = input;
        for (const QString& character : std::as_const(m_characters)) {
            if (!text.contains(character))
                continue;
            // The two names are the script's inValue and cItem in lower case. A nested call does
            // not disturb them, since call() evaluates the argument fully before shellEncode()
            // starts.
            values["invalue"] = text;
            values["citem"] = character;
            text = evaluate(m_loopBody);
        }
        values["invalue"] = text;
        return evaluate(m_return);
    }

    // Knows three forms: a property assignment, a Dim with a first value, and a plain assignment.
    // No line fits more than one of them, and a line that fits none is passed over without a
    // failure.
    void statement(const QString& line)
    {
        static const QRegularExpression dim(QStringLiteral("^[Dd]im (\\w+) as (\\w+) = (.*)$"));
        static const QRegularExpression assign(QStringLiteral("^(\\w+) = (.*)$"));
        static const QRegularExpression property(QStringLiteral("^PropertyValue\\( \"([^\"]+)\" \\) = (.*)$"));
        if (const auto m = property.match(line); m.hasMatch()) {
            properties[m.captured(1)] = evaluate(m.captured(2));
        } else if (const auto m = dim.match(line); m.hasMatch()) {
            // Variables of other types are not stored; as a name in an expression they would read
            // as empty.
            if (m.captured(2).toLower() == "string") {
                const QString expression = m.captured(3);
                // "doShellCommand(" is 15 characters long, and the last bracket of the line closes
                // it, so brackets inside the argument survive. The result variable is not stored.
                if (expression.startsWith("doShellCommand("))
                    command = evaluate(expression.mid(15, expression.lastIndexOf(')') - 15));
                else
                    values[m.captured(1).toLower()] = evaluate(expression);
            }
        } else if (const auto m = assign.match(line); m.hasMatch()) {
            // The right side is evaluated before the store, so a statement that appends to its own
            // variable reads the old value.
            values[m.captured(1).toLower()] = evaluate(m.captured(2));
        }
    }

    QString value(const QString& name) const { return values.value(name.toLower()); }

    // Splits at the commas outside texts and brackets.
    static QStringList splitArguments(const QString& text)
    {
        // Pieces stay unevaluated source text. Trimming happens outside the quotes, so the piece
        // for a single space keeps its space: the list `" ", chr( 9 )` gives `" "` and `chr( 9 )`.
        QStringList pieces;
        QString current;
        bool inText = false;
        int depth = 0;
        for (const QChar c : text) {
            if (c == '"')
                inText = !inText;
            if (!inText && c == '(')
                ++depth;
            if (!inText && c == ')')
                --depth;
            if (!inText && depth == 0 && c == ',') {
                pieces << current.trimmed();
                current.clear();
                continue;
            }
            current += c;
        }
        // An empty rest adds nothing, so empty brackets give an empty list rather than one empty
        // argument.
        if (!current.trimmed().isEmpty())
            pieces << current.trimmed();
        return pieces;
    }

    // expression := term ( "+" term )*
    QString evaluate(const QString& expression)
    {
        // The position is handed by reference to term() and skip(), each of which leaves it behind
        // what it has read.
        int at = 0;
        QString result = term(expression, at);
        skip(expression, at);
        // Reading ends at the first thing that is not a "+"; whatever stands there is ignored.
        while (at < expression.size() && expression[at] == '+') {
            ++at;
            result += term(expression, at);
            skip(expression, at);
        }
        return result;
    }
    static void skip(const QString& text, int& at)
    {
        while (at < text.size() && text[at] == ' ')
            ++at;
    }
    // Reads one literal, number, variable or call from the position and leaves the position just
    // behind it.
    QString term(const QString& text, int& at)
    {
        skip(text, at);
        if (text[at] == '"') {
            QString literal;
            ++at;
            while (at < text.size()) {
                // Two quotes in a row stand for one, a single one ends the literal. For `""""` the
                // first opens, the next two add one quote and move to index 3, and the last
                // closes, giving a text of one quote.
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        literal += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                literal += text[at++];
            }
            return literal;
        }
        int start = at;
        while (at < text.size() && (text[at].isLetterOrNumber() || text[at] == '_' || text[at] == '.'))
            ++at;
        const QString name = text.mid(start, at - start);
        skip(text, at);
        if (at < text.size() && text[at] == '(') {
            // Looks for the bracket that matches the opening one; nested calls raise the depth,
            // and brackets inside literals must not count.
            int depth = 0;
            const int open = at;
            for (; at < text.size(); ++at) {
                // Jumps over a literal. Doubled quotes are passed two at a time, so the inner loop
                // stops on the closing quote and the for loop's own step moves past it.
                if (text[at] == '"') {
                    ++at;
                    while (at < text.size() && !(text[at] == '"' && (at + 1 >= text.size() || text[at + 1] != '"')))
                        at += text[at] == '"' ? 2 : 1;
                    continue;
                }
                if (text[at] == '(')
                    ++depth;
                if (text[at] == ')' && --depth == 0)
                    break;
            }
            // The arguments are passed as source text; call() decides which of them to evaluate.
            const QStringList arguments = splitArguments(text.mid(open + 1, at - open - 1));
            ++at;
            return call(name, arguments);
        }
        // A number stands for its own digits, as all values here are texts.
        bool number = false;
        name.toInt(&number);
        return number ? name : value(name);
    }
    // Function names are matched without regard to case, as the two scripts need not spell them
    // alike. A missing argument arrives as an empty text.
    QString call(const QString& name, const QStringList& arguments)
    {
        const QString lower = name.toLower();
        if (lower == "propertyvalue")
            return properties.value(evaluate(arguments.value(0)));
        // The code is read directly as digits, not evaluated, so it has to be a plain number in
        // the script.
        if (lower == "chr")
            return QString(QChar(arguments.value(0).toInt()));
        // The number and the pattern are ignored; the test supplies the finished text under this
        // key.
        if (lower == "format")
            return values.value("formattedradoversion");
        if (lower == "shellencode")
            return shellEncode(evaluate(arguments.value(0)));
        if (lower == "replaceall")
            return evaluate(arguments.value(0)).replace(evaluate(arguments.value(1)), evaluate(arguments.value(2)));
        if (lower == "right")
            return evaluate(arguments.value(0)).right(arguments.value(1).toInt());
        if (lower == "buildapp")
            return builtApp;
        // Fails the test, so that a script using a new function does not pass with a silently
        // empty value.
        ADD_FAILURE() << "the evaluator has no function " << name.toStdString();
        return {};
    }

    // Comments removed and continuations joined; both readShellEncode() and the main loop walk
    // this list.
    QStringList m_lines;
    // In the script's order, which matters to the result of shellEncode().
    QStringList m_characters;
    QString m_loopBody;
    QString m_return;
};

// Gives each test a recording program in the sandbox, reached through a link that the
// application's services report as the helper. Tests can so compare what the page shows with what
// bash really passes on.
class ScriptingPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Tarnkit::installInteractionDialogs();
        record.emplace(m_sandbox);
        // The helper stand-in writes each argument it gets, NUL-terminated.
        standIn = m_sandbox.path("tools/record-helper");
        // Opening a file for writing does not create its folder.
        QDir().mkpath(QFileInfo(standIn).path());
        QFile script(standIn);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The quoted "$@" keeps each argument whole, and a NUL cannot occur inside one, so even an
        // argument with a line end is read back exactly: the arguments a and "b c" are written as
        // a, NUL, b c, NUL.
        script.write("#!/bin/bash\nprintf '%s\\0' \"$@\" > \"$KX_RECORDED_ARGUMENTS\"\n");
        // Closed before any run, so the whole script is on disk and no longer open for writing
        // when bash starts it.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        recorded = m_sandbox.path("recorded");
        helper = m_sandbox.path("Users/Shared/kxhelper");
        QDir().mkpath(QFileInfo(helper).path());
        // A link and not a copy, so the page's path can be told from its target.
        QFile::link(standIn, helper);
        // The lambda holds this fixture's pointer, so TearDown() has to reset the services before
        // the fixture goes away.
        DocumentShellServices::instance().helperAlias = [this] { return kx::FileItem(helper); };
    }
    void TearDown() override
    {
        Tarnkit::removeInteractionDialogs();
        DocumentShellServices::reset();
        PageTest::TearDown();
    }

    scriptingOptions401* page(const std::function<void(kestrixDocument&)>& prepare = {})
    {
        return freshPage<scriptingOptions401>(prepare);
    }
    // Runs the command with bash; the arguments the helper stand-in got.
    QStringList runWithBash(const QString& commandLine)
    {
        QFile::remove(recorded);
        RunOptions options;
        options.environment = {"KX_RECORDED_ARGUMENTS=" + recorded};
        // With -c bash parses the whole line itself, so word splitting, expansion and quoting act
        // on it as in a terminal.
        const auto result = runProgram("/bin/bash", {"-c", commandLine}, options);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString() << "\n" << commandLine.toStdString();
        QFile file(recorded);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each argument ends with a NUL, so the split leaves one empty piece too many: a, NUL, b,
        // NUL gives three pieces, of which the last is dropped. A call without arguments still
        // records one NUL and comes back as one empty argument.
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        arguments.removeLast();
        return arguments;
    }
    static QStringList lines(const QString& text) { return text.split('\n'); }

    // Optional because it is built in SetUp() from the sandbox.
    std::optional<WorkspaceRecord> record;
    QString standIn;
    QString recorded;
    QString helper;
};

TEST_F(ScriptingPageTest, ADocumentWithoutSettingsShowsTheIDEScript)
{
    scriptingOptions401* shown = page();
    EXPECT_EQ(shown->SegmentedControl1()->selectedSegmentIndex(), 0);
    EXPECT_EQ(shown->PagePanel1()->value(), 0);
    EXPECT_TRUE(shown->ideScripting()->visible());
    EXPECT_TRUE(shown->radoBuildScript()->text().startsWith("// --- Kestrix script "));
    EXPECT_TRUE(shown->radoBuildScript()->readOnly());
    EXPECT_FALSE(shown->shellScript()->readOnly());
    EXPECT_EQ(shown->shellScript()->text(), "");
    EXPECT_EQ(shown->tLabel(3)->text().split('\r').size(), 4);
    EXPECT_EQ(shown->tLabel(5)->text().split('\r').size(), 3);
    EXPECT_EQ(shown->ideScripting()->text(), "Rado Scripts && Kestrix");
    EXPECT_EQ(shown->scriptHelper.nativePath(), helper);
    screenshot(host->widget(), "scripting-rado");

    // Choosing the shell line remakes it only; the link hides.
    shown->SegmentedControl1()->setSelectedSegmentIndex(1);
    shown->SegmentedControl1_Action(1);
    EXPECT_EQ(shown->PagePanel1()->value(), 1);
    EXPECT_FALSE(shown->ideScripting()->visible());
    // The document has no source application, so the text box holds the reason instead of a
    // command.
    EXPECT_EQ(shown->shellScript()->text(), "Please set a source application first and try again.");
    settle();
    screenshot(host->widget(), "scripting-shell");

    // Copy takes the page on show, edits included.
    shown->shellScript()->setText("edited line");
    shown->copyBuildScript_Action();
    {
        // The block ends this clipboard object before the second one of the same name is made
        // below.
        kx::ui::Clipboard clipboard;
        EXPECT_EQ(clipboard.text(), "edited line");
    }
    // Typed text goes at the next choice of the shell segment.
    shown->SegmentedControl1_Action(1);
    EXPECT_EQ(shown->shellScript()->text(), "Please set a source application first and try again.");

    shown->SegmentedControl1()->setSelectedSegmentIndex(0);
    shown->SegmentedControl1_Action(0);
    EXPECT_TRUE(shown->ideScripting()->visible());
    shown->copyBuildScript_Action();
    kx::ui::Clipboard clipboard;
    EXPECT_EQ(clipboard.text(), shown->radoBuildScript()->text());
}

TEST_F(ScriptingPageTest, TheStoredTypeChoosesTheSegment)
{
    const struct {
        qint64 type;
        // The last case shows that an unknown type falls back to the IDE script.
        int segment;
    } cases[] = {{1, 1}, {0, 0}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        scriptingOptions401* shown = page([&](kestrixDocument& doc) {
            doc.scriptGeneratorSettings = Foundation::NSMutableDictionary::createWithCapacity(1);
            doc.scriptGeneratorSettings->value(QStringLiteral("type"), kx::ns::Number::withInteger(c.type).get());
        });
        EXPECT_EQ(shown->SegmentedControl1()->selectedSegmentIndex(), c.segment);
        EXPECT_EQ(shown->PagePanel1()->value(), c.segment);
        EXPECT_EQ(shown->ideScripting()->visible(), c.segment == 0);
        // The IDE script was made at open, the shell line after the fill.
        EXPECT_FALSE(shown->radoBuildScript()->text().isEmpty());
        // For type 1 the box is filled even though no source is set, because the message counts as
        // text too.
        EXPECT_EQ(shown->shellScript()->text().isEmpty(), c.segment == 0);
        // Neither opening the page nor making the texts may mark the document as changed.
        EXPECT_EQ(document->needsSaving(), 0);
    }
}

TEST_F(ScriptingPageTest, TheShellLineSaysWhyItCannotBeMade)
{
    // Not created yet, so the "moved" case finds nothing at this path; the folder is made only for
    // the successful lines below.
    const QString app = m_sandbox.path("x/Moved App.app");
    // The cases follow the order of the checks: helper, document, source, file, existence on disk.
    // Each one passes the checks before its own. The first also names an application that does not
    // exist, and still has to report the helper.
    const struct {
        const char* name;
        buildScripts::ShellInput input;
        QString expected;
    } cases[] = {
        {"no helper", {kx::FileItem(), true, true, kx::FileItem(app)}, "Unable to find the script processor"},
        {"helper gone", {kx::FileItem(m_sandbox.path("none/kxhelper")), true, true, kx::FileItem(app)},
         "Unable to find the script processor"},
        {"no document", {kx::FileItem(helper), false, false, kx::FileItem()}, "Unable to find the document"},
        {"no source", {kx::FileItem(helper), true, false, kx::FileItem()},
         "Please set a source application first and try again."},
        {"no file", {kx::FileItem(helper), true, true, kx::FileItem()},
         "There was a problem accessing the source application."},
        {"moved", {kx::FileItem(helper), true, true, kx::FileItem(app)},
         "There source application cannot be found at \"" + kx::FileItem(app).shellPath() + "\"."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildScripts::shellLine(c.input, {}), c.expected) << c.name;
    // The message shows the path in its escaped form, with a backslash before the space.
    EXPECT_TRUE(kx::FileItem(app).shellPath().contains("Moved\\ App.app"));

    // The extra arguments stand between the paths, one space apart.
    QDir().mkpath(app);
    buildScripts::ShellInput ready{kx::FileItem(helper), true, true, kx::FileItem(app)};
    // With no extra arguments there must be exactly one space between the paths, not two.
    EXPECT_EQ(buildScripts::shellLine(ready, {}), kx::FileItem(helper).shellPath() + " " + kx::FileItem(app).shellPath());
    EXPECT_EQ(buildScripts::shellLine(ready, {"-v", "-IDE"}),
              kx::FileItem(helper).shellPath() + " -v -IDE " + kx::FileItem(app).shellPath());
}

TEST_F(ScriptingPageTest, BashHandsTheShellLineTheApplicationsPathUnchanged)
{
    // Link and application under paths holding every awkward character.
    const QString odd = QString::fromUtf8("we ird \"dq\" 'sq' $HOME `date` \\ ; & | * ? ~ !x\nline");
    // The text ends in a second line, so the folder's name itself contains a line end.
    const QString folder = m_sandbox.path(odd);
    QDir().mkpath(folder + "/Shared");
    // The helper's path is as awkward as the application's, so a wrongly escaped one fails too:
    // bash would not find the program and the exit code would not be 0.
    const QString oddHelper = folder + "/Shared/kxhelper";
    ASSERT_TRUE(QFile::link(standIn, oddHelper));
    const QString app = folder + "/My $App `x`.app";
    QDir().mkpath(app);
    const QString line =
        buildScripts::shellLine({kx::FileItem(oddHelper), true, true, kx::FileItem(app)}, {});
    EXPECT_FALSE(line.endsWith('\n'));
    // Comparing the whole list shows that the path neither split into several arguments nor lost
    // or gained a character.
    EXPECT_EQ(runWithBash(line), QStringList{app});
}

TEST_F(ScriptingPageTest, TheTemplatesKeepTheirLinesAndEndWithoutALineEnd)
{
    const QStringList step = lines(buildScripts::buildStepTemplate());
    // An assertion that stops the test, since the lines below index up to 42. It also shows there
    // is no final line end, which would add an empty 44th piece.
    ASSERT_EQ(step.size(), 43);
    EXPECT_EQ(step[4], "if PropertyValue( \"App.Description\" ) = \"RadoBuildPressed\" then return");
    EXPECT_EQ(step[16], "dim options as string = \"-RadoVer \" + Format( RadoVersion, \"0000.00#\" ) + \" \"");
    EXPECT_EQ(step[24], "dim appPath as string = currentBuildLocation + \"/\" + shellEncode( currentBuildAppName )");
    EXPECT_EQ(step[27], "Dim result as string = doShellCommand( \"/Users/Shared/kxhelper \" + options + \" \" + appPath )");
    EXPECT_EQ(step[42], "end function");
    // No value stands between double quotes unescaped any more.
    for (int i : {17, 18, 19})
        EXPECT_FALSE(step[i].contains("\"\"\"")) << step[i].toStdString();

    const QStringList pressed = lines(buildScripts::buildPressedTemplate());
    ASSERT_EQ(pressed.size(), 65);
    // Lines of nothing but spaces belong to the template and are compared with their exact width.
    EXPECT_EQ(pressed[6], "  ");
    EXPECT_EQ(pressed[12], "    ");
    EXPECT_EQ(pressed[19], "  dim appPath as string = buildApp( currentBuildArchiteture, false )");
    EXPECT_EQ(pressed[32], "  dim result as string = doShellCommand( \"/Users/Shared/kxhelper \" + options + \" \" + appPath )");
    EXPECT_EQ(pressed[55], "end if");
    EXPECT_EQ(pressed[57], "Function shellEncode( inValue as string ) as string");
    EXPECT_EQ(pressed[64], "End Function");
    // Three quotes in a row are how a script puts a quote into a text at its edge. Values wrapped
    // that way would still be open to bash, which expands $ and backticks inside double quotes.
    for (int i = 25; i <= 29; ++i)
        EXPECT_FALSE(pressed[i].contains("\"\"\"")) << pressed[i].toStdString();

    // The evaluator reads the same character list from both, backslash first.
    ScriptEvaluator a;
    a.run(buildScripts::buildStepTemplate());
    // A second evaluator, as the first keeps what it has read.
    ScriptEvaluator b;
    b.run(buildScripts::buildPressedTemplate());
    EXPECT_EQ(a.encodedCharacters(), b.encodedCharacters());
    ASSERT_FALSE(a.encodedCharacters().isEmpty());
    EXPECT_EQ(a.encodedCharacters().first(), "\\");
    // A line end is not among these: bash removes a backslash together with the line end after it,
    // so that escape would lose the character.
    for (const char* c : {" ", "\t", "\"", "$", "`", "'", "&", ";", "|", "*", "?", "~", "!", "#", "(", ")"})
        EXPECT_TRUE(a.encodedCharacters().contains(QString::fromLatin1(c))) << c;
}

TEST_F(ScriptingPageTest, TheTagsAreFilledAndTheCopyrightIsCutAtItsFirstLineEnd)
{
    // A fixed moment, so the result does not depend on when the test runs.
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    for (const char* copyright : {"(c) Maker\nAll rights", "(c) Maker\rAll rights", "(c) Maker\r\nAll rights",
                                  "(c) Maker"}) {
        const QStringList filled =
            lines(buildScripts::filled(buildScripts::buildStepTemplate(), QString::fromLatin1(copyright), moment, "4.5 (12)"));
        // Equality also catches a leftover carriage return, which the split at line feeds would
        // leave at the end. Text behind a line end would land outside the comment and become part
        // of the script.
        EXPECT_EQ(filled[0], "// --- Kestrix script (c) Maker");
        EXPECT_TRUE(filled[1].startsWith("//     Created ")) << filled[1].toStdString();
        EXPECT_TRUE(filled[1].endsWith(" with version 4.5 (12)"));
        EXPECT_TRUE(filled[1].contains(" at "));
        EXPECT_FALSE(filled.join('\n').contains("<date/>"));
    }
}

TEST_F(ScriptingPageTest, TheIDEScriptsHandEveryValueToTheHelperAsOneArgument)
{
    const QString copyright = QString::fromUtf8("\u00a9 \"Maker\" $HOME `id` \\ it's; & | *\nsecond line");
    // Without ".app": the build-step script has to add it, while buildApp() returns the full name.
    const QString appName = QString::fromUtf8("My \"App\" $HOME `id`");
    const QString location = m_sandbox.path("Builds");
    const QString builtApp = location + "/" + appName + ".app";
    QDir().mkpath(builtApp);

    // Makes a fresh evaluator for each script, because running one changes its properties and
    // variables.
    auto evaluator = [&] {
        ScriptEvaluator e;
        // The stage code and the last version part look like a shell parameter and a command, so
        // an unescaped version would arrive changed.
        e.properties = {{"App.Description", "Sample"},  {"App.MajorVersion", "1"},  {"App.MinorVersion", "2"},
                        {"App.BugVersion", "3"},         {"App.StageCode", "$4"},   {"App.NonReleaseVersion", "`5`"},
                        {"App.Copyright", copyright},    {"App.Application Identifier", "com.example.it's"},
                        {"App.Version", "1.2 \"beta\""}, {"App.MacArchitecture", "x64"}};
        // The location is given already escaped, but the application's name raw, because the
        // script passes only the name through shellEncode(). Escaping the location there as well
        // would double its backslashes.
        e.values = {{"formattedradoversion", "2023.01"},
                    {"currentbuildlocation", kx::FileItem(location).shellPath()},
                    {"currentbuildappname", appName},
                    {"endofline", "\n"}};
        e.builtApp = kx::FileItem(builtApp).shellPath();
        return e;
    };
    const QString helperPrefix = QStringLiteral("/Users/Shared/kxhelper ");

    // The build-step script, as the page shows it.
    scriptingOptions401* shown = page();
    ScriptEvaluator step = evaluator();
    step.run(shown->radoBuildScript()->text());
    ASSERT_TRUE(step.command.startsWith(helperPrefix)) << step.command.toStdString();
    QStringList arguments = runWithBash(kx::FileItem(standIn).shellPath() + " " + step.command.mid(helperPrefix.size()));
    // The version parts arrive joined by dots, with $4 and `5` still as typed, and the path
    // arrives as one argument despite its spaces and quotes.
    EXPECT_EQ(arguments, (QStringList{"-RadoVer", "2023.01", "-CFBundleVersion", "1.2.3.$4.`5`", builtApp}));

    // The build-pressed file, as written beside a chosen project.
    const QString project = m_sandbox.path("Project/My App.rado_project");
    QDir().mkpath(QFileInfo(project).path());
    QFile(project).open(QIODevice::WriteOnly);
    // The answer is set before the action, so that it is ready when the chooser opens.
    interaction().choose({project});
    shown->addBuildPressedScript_Action();
    QApplication::processEvents();
    settle();
    const QString written = QFileInfo(project).path() + "/Scripts/RadoBuildPressed.rado_script";
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.endsWith('\n'));
    // No byte order mark may stand before the first line.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList writtenLines = lines(QString::fromUtf8(bytes));
    const QStringList templateLines = lines(buildScripts::buildPressedTemplate());
    ASSERT_EQ(writtenLines.size(), templateLines.size());
    for (int i = 2; i < templateLines.size(); ++i)
        EXPECT_EQ(writtenLines[i], templateLines[i]) << i;
    ASSERT_FALSE(record->actions().isEmpty());
    EXPECT_TRUE(record->actions().last().arguments.join("|").contains("RadoBuildPressed.rado_script"));

    ScriptEvaluator pressed = evaluator();
    pressed.run(QString::fromUtf8(bytes));
    // The build-step script returns at once while the description reads "RadoBuildPressed", so the
    // former value has to be restored for it to work in later builds.
    EXPECT_EQ(pressed.properties.value("App.Description"), "Sample") << "put back after the build";
    ASSERT_TRUE(pressed.command.startsWith(helperPrefix));
    arguments = runWithBash(kx::FileItem(standIn).shellPath() + " " + pressed.command.mid(helperPrefix.size()));
    EXPECT_EQ(arguments, (QStringList{"-RadoVer", "2023.01", "-CFBundleVersion", "1.2.3.$4.`5`",
                                      "-NSHumanReadableCopyright", copyright, "-CFBundleIdentifier",
                                      "com.example.it's", "-CFBundleShortVersionString", "1.2 \"beta\"", builtApp}));

    // A second press replaces the file without asking.
    interaction().choose({project});
    shown->addBuildPressedScript_Action();
    settle();
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    // Cancelled: nothing written.
    QFile::remove(written);
    // The old file was removed first, so its absence afterwards shows that the cancelled press
    // wrote nothing.
    interaction().cancelPanel();
    shown->addBuildPressedScript_Action();
    settle();
    EXPECT_FALSE(QFileInfo::exists(written));
}

TEST_F(ScriptingPageTest, TheChooserAdmitsProjectsAndFailuresAreShown)
{
    EXPECT_EQ(kx::system::uti::identifierForExtension("rado_project"), "com.rado.project");

    scriptingOptions401* shown = page();
    const QString project = m_sandbox.path("Blocked/App.rado_project");
    QDir().mkpath(QFileInfo(project).path());
    QFile(project).open(QIODevice::WriteOnly);
    // A plain file with the name of the scripts folder makes it impossible to create the folder,
    // which brings about the failure.
    QFile plain(QFileInfo(project).path() + "/Scripts");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    interaction().choose({project});
    shown->addBuildPressedScript_Action();
    settle();
    ASSERT_FALSE(interaction().questions().isEmpty());
    const auto& panel = interaction().questions().first().openPanel;
    // The chooser filters by type identifier, not by extension, which is why the mapping is
    // checked first.
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"com.rado.project"});
    EXPECT_EQ(panel.message, "Select the project to add the \"RadoBuildPressed\" script to");
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().message.contains("create")) << interaction().dialogs().first().message.toStdString();

    // Without a helper in the bundle: the box, no chooser.
    interaction().clear();
    // Emptied on the open page itself; the action then has to stop before it asks for a project.
    shown->scriptHelper = kx::FileItem();
    shown->addBuildPressedScript_Action();
    settle();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Unable to create the script");
    for (const auto& question : interaction().questions())
        EXPECT_NE(question.kind, ScriptedInteraction::Question::Kind::OpenPanel);
    // The build-step script still names the fixed link.
    EXPECT_TRUE(shown->generateRadoScript({}).contains("\"/Users/Shared/kxhelper \""));
}

// A link at the scripts folder's name beside the project (an unpacked archive
// can leave one) is refused: the build-pressed file is not written where it
// leads, and the failure is shown.
TEST_F(ScriptingPageTest, TheScriptIsNotWrittenThroughALinkAtTheScriptsFolder)
{
    scriptingOptions401* shown = page();
    const QString project = m_sandbox.path("Linked/App.rado_project");
    const QString victim = m_sandbox.path("Victim");
    QDir().mkpath(QFileInfo(project).path());
    QDir().mkpath(victim);
    QFile(project).open(QIODevice::WriteOnly);
    // The link has to be in place before the press, and it leads to an existing folder, so a write
    // that followed it would succeed and show up there.
    ASSERT_TRUE(QFile::link(victim, QFileInfo(project).path() + "/Scripts"));
    interaction().choose({project});
    shown->addBuildPressedScript_Action();
    settle();
    // Hidden entries are listed too, so a temporary file with a leading dot would also be noticed.
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().message.contains("create")) << interaction().dialogs().first().message.toStdString();
}

} // namespace
} // namespace kxtest
