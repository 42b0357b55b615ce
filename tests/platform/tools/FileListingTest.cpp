// The file stand-in's listing made in this process (plain text told apart by
// the stand-in, the rest through the magic database, on several threads) set
// against the machine's file tool: the texts the bundle scan acts on must be
// the same; only the wording of plain text may differ, where the machine's
// text-language tests name a kind of text the scan does not care about.
#include "platform/core/InProcessTools.h"
#include "platform/core/Workers.h"
#include "platform/tools/file/FileTool.h"
#include "platform/tools/file/Listing.h"
#include "platform/tools/file/PlainText.h"
#include "tests/platform/tools/ToolTest.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <cctype>
#include <map>
#include <set>

namespace {

using kx::tools::filekind::Delegation;
using kx::tools::filekind::describeAll;
using kx::tools::filekind::plainTextDescription;

class FileListing : public kxtest::ToolTest {
protected:
    // Every item under `root`, folders and links included, as find lists them.
    static QStringList tree(const QString& root)
    {
        QStringList paths{root};
        QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
        return paths;
    }

    // The texts that differ between the two ways, by the machine's text.
    static std::map<QString, std::set<QString>> differences(const QStringList& paths)
    {
        const auto ours = describeAll(paths, false, Delegation::InProcess);
        const auto machine = describeAll(paths, false, Delegation::SystemProgram);
        EXPECT_EQ(ours.size(), paths.size());
        EXPECT_EQ(machine.size(), paths.size());
        std::map<QString, std::set<QString>> differing;
        for (qsizetype i = 0; i < std::min(ours.size(), machine.size()); ++i) {
            EXPECT_EQ(ours[i].slices.size(), machine[i].slices.size()) << paths[i].toStdString();
            if (ours[i].description != machine[i].description)
                differing[machine[i].description].insert(ours[i].description);
        }
        return differing;
    }

    static void expectOnlyPlainTextWording(const std::map<QString, std::set<QString>>& differing)
    {
        static const QRegularExpression plain(QStringLiteral(
            "^(ASCII text|Unicode text, UTF-8 text)(, with very long lines \\(\\d+\\))?(, with (CRLF|no) line terminators)?$"));
        for (const auto& [machineText, ourTexts] : differing) {
            for (const QString& ours : ourTexts) {
                // Shown in the test's output so a reader sees what the fast path renames.
                std::printf("differs: \"%s\" -> \"%s\"\n", qPrintable(machineText), qPrintable(ours));
                EXPECT_TRUE(plain.match(ours).hasMatch()) << machineText.toStdString() << " -> " << ours.toStdString();
                EXPECT_TRUE(machineText.endsWith(ours)) << machineText.toStdString() << " -> " << ours.toStdString();
            }
        }
    }
};

// Text resources of every shape the stand-in names itself, and the shapes it
// must leave to the magic database: each gets exactly the machine's text.
TEST_F(FileListing, PlainTextInTheMachinesWords)
{
    const QByteArray longLine(301, 'a');
    const QByteArray utf8 = QString(QChar(0xe9)).toUtf8();
    const std::pair<const char*, QByteArray> handled[] = {
        {"lf", "some resource text\n"},
        {"two-bytes", "ab"},
        {"no-end", QByteArray(5, ' ')},
        {"300", QByteArray(300, 'a') + '\n'},
        {"301", longLine + '\n'},
        {"301-no-end", longLine},
        {"long-later", "x\n" + QByteArray(350, 'b') + "\nc\n"},
        {"long-after-newline", '\n' + longLine},
        {"crlf", "a\r\nb\r\n"},
        {"crlf-long", QByteArray(400, 'a') + "\r\n"},
        {"crlf-no-end", "a\r\nb"},
        {"form-feed", "a\fb\n"},
        {"tabs", QByteArray(400, '\t') + '\n'},
        {"utf8", "h" + utf8 + "llo\n"},
        {"utf8-long", utf8.repeated(301) + '\n'},
        {"utf8-no-end", utf8},
        {"c-source", "#include \"x.h\"\nint main(void) { return 0; }\n"},
        {"bench-resource", QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(630).left(16 * 1024)},
        // Line ends and characters on either side of the sixteen-byte steps
        // the plain runs are read in.
        {"ends-across-steps", QByteArray(15, 'a') + '\n' + QByteArray(17, 'b') + '\n' + QByteArray(333, 'c') + '\n'},
        {"utf8-after-a-step", QByteArray(16, 'a') + utf8 + QByteArray(31, 'd') + '\n'},
        {"words-cut-short", QByteArray(30, 'p') + "packag evaeva pa e" + QByteArray(16, 'l')},
    };
    const std::pair<const char*, QByteArray> leftToMagic[] = {
        {"one-byte", "a"},
        {"script", "#!/bin/sh\necho hi\n"},
        {"perl-module", "package Foo::Bar;\n1;\n"},
        {"perl-eval", "eval 'exec /usr/bin/perl -S $0 ${1+\"$@\"}'\n  if 0;\n"},
        {"markup", "<html><body>x</body></html>\n"},
        {"json", "{\"a\": 1}\n"},
        {"pef-header", "Joy!peffpwpc and more text\n"},
        {"certificate", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"},
        {"bom", "\xef\xbb\xbfhi\n"},
        {"latin1", "h\xe9llo\n"},
        {"escape", "a\x1b[0mb\n"},
        {"backspace", "a\bb\n"},
        {"cr-only", "a\rb\r"},
        {"crlf-and-lf", "a\r\n\n"},
        {"next-line", "a\xc2\x85" "b\n"},
        {"nul", QByteArray("a\0b\n", 4)},
        {"cut-utf8", "abc\xc3"},
        {"large", QByteArray("line of text\n").repeated(6000)},
        // The words and bytes above at every side of those steps.
        {"eval-across-steps", QByteArray(14, 'x') + " eval 'exec /usr/bin/perl -S $0'\n"},
        {"package-at-the-end", QByteArray(40, 'y') + " package"},
        {"markup-in-second-step", QByteArray(17, 'z') + "<b>\n"},
        {"markup-last", QByteArray(47, 'z') + '<'},
        {"escape-in-second-step", QByteArray(16, 'a') + "\x1b" "b\n"},
        {"delete-ending-a-step", QByteArray(31, 'a') + "\x7f\n"},
        {"high-byte-in-a-step", QByteArray(20, 'a') + "\xff" + QByteArray(20, 'a') + '\n'},
    };
    QStringList paths;
    for (const auto& [name, bytes] : handled) {
        paths.append(writeFile(QStringLiteral("text/") + name, bytes));
        EXPECT_TRUE(plainTextDescription(bytes).has_value()) << name;
    }
    for (const auto& [name, bytes] : leftToMagic) {
        paths.append(writeFile(QStringLiteral("text/") + name, bytes));
        EXPECT_FALSE(plainTextDescription(bytes).has_value()) << name;
    }
    const auto ours = describeAll(paths, false, Delegation::InProcess);
    const auto machine = describeAll(paths, false, Delegation::SystemProgram);
    ASSERT_EQ(ours.size(), paths.size());
    ASSERT_EQ(machine.size(), paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString name = QFileInfo(paths[i]).fileName();
        if (name == "c-source") { // the one text here a language test names
            EXPECT_EQ(machine[i].description, "C source, ASCII text");
            EXPECT_EQ(ours[i].description, "ASCII text");
        } else {
            EXPECT_EQ(ours[i].description, machine[i].description) << name.toStdString();
        }
    }
}

// The fixture kit and a bundle laid out like the wrap benchmark's: the two ways
// agree on every Mach-O file, property list, link, script and archive.
TEST_F(FileListing, FixtureKitAndBenchBundleBothWays)
{
    const QString bundle = sandbox().path("Bench.app");
    kxtest::makeSampleApp(bundle);
    const QString resources = bundle + "/Contents/Resources";
    QDir().mkpath(resources + "/group1/level1");
    QByteArray text;
    for (int i = 0; i < 16 * 1024; ++i)
        text.append(char('a' + i % 26));
    for (int i = 1; i <= 16; ++i)
        writeFile(QStringLiteral("Bench.app/Contents/Resources/group1/level1/file%1.txt").arg(i), text.left(1024 * i));
    writeFile("Bench.app/Contents/Resources/readme.txt", "some resource text\n");
    writeFile("Bench.app/Contents/Resources/run.sh", "#!/bin/bash\nexit 0\n");
    writeFile("Bench.app/Contents/Resources/Module.pm", "package Module;\nsub f { 1 }\n1;\n");
    ASSERT_TRUE(QFile::copy(kxtest::fixture("macho/dylib-universal"), bundle + "/Contents/Frameworks/lib33.dylib"));
    // Kinds the magic database names, made by the real tools: archives, a
    // compressed file, a program of this machine and a named pipe.
    ASSERT_TRUE(kxtest::runProgram("zip", {"-q", "-j", resources + "/readme.zip", resources + "/readme.txt"}).ok());
    ASSERT_TRUE(kxtest::runProgram("tar", {"-cf", resources + "/readme.tar", "-C", resources, "readme.txt"}).ok());
    ASSERT_TRUE(kxtest::runProgram("gzip", {"-k", resources + "/run.sh"}).ok());
    ASSERT_TRUE(QFile::copy("/usr/bin/mkfifo", resources + "/tool"));
    ASSERT_TRUE(kxtest::runProgram("mkfifo", {resources + "/pipe"}).ok());

    // The kit's files that start with hex digits hold fresh keys, serials and
    // fingerprints, made anew by every build: the magic database takes some
    // such starts for a binary format's number (one fingerprint in 256 starts
    // "C3", a data file to it), so which text they get is chance.
    QStringList kit = tree(kxtest::fixturesDir());
    kit.removeIf([](const QString& path) {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray start = file.read(2);
        return start.size() == 2 && std::isxdigit(uchar(start[0])) && std::isxdigit(uchar(start[1]));
    });
    expectOnlyPlainTextWording(differences(kit));
    expectOnlyPlainTextWording(differences(tree(bundle)));
}

// Many items on several threads still come out one record each, in the order named.
TEST_F(FileListing, RecordsKeepTheNamedOrder)
{
    QStringList paths;
    QByteArray expected;
    for (int i = 0; i < 300; ++i) {
        const int kind = i % 3;
        const QString name = QStringLiteral("many/%1").arg(i, 3, 10, QLatin1Char('0'));
        const char* description = kind == 0 ? "ASCII text" : kind == 1 ? "POSIX shell script text executable, ASCII text" : "empty";
        paths.append(writeFile(name, kind == 0 ? QByteArray("text ") + QByteArray::number(i) + '\n'
                                   : kind == 1 ? QByteArray("#!/bin/sh\n")
                                               : QByteArray()));
        expected += paths.last().toUtf8() + ": " + description + '\n';
    }
    const auto result = tool("/usr/bin/file", QStringList{"-h"} + paths);
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(result.out, expected);
}

// The lines of a listing of many items are put in text several runs of items
// at once: whatever the number of workers, the same bytes, each item's line
// and its slices' lines where the item is named, in every form of output.
TEST_F(FileListing, LinesOfManyItemsComeAlikeWithOneWorkerOrSeveral)
{
    QStringList paths{sandbox().path("many")};
    for (int i = 0; i < 1300; ++i) {
        const QString name = QStringLiteral("many/d%1/%2").arg(i / 100).arg(i, 4, 10, QLatin1Char('0'));
        switch (i % 5) {
        case 0: paths.append(writeFile(name + ".txt", "text " + QByteArray::number(i) + '\n')); break;
        case 1: paths.append(writeFile(name + ".sh", "#!/bin/sh\n")); break;
        case 2: paths.append(writeFile(name + ".empty", {})); break;
        case 3:
            paths.append(sandbox().path(name + ".dylib"));
            ASSERT_TRUE(QFile::copy(kxtest::fixture("macho/dylib-universal"), paths.last()));
            break;
        default:
            // Names that the plain form escapes and the -0 form keeps raw.
            paths.append(writeFile(name + (i % 2 ? "\nline:colon" : "\ttab"), "x\n"));
            break;
        }
    }
    paths.append(sandbox().path("many/d0"));
    ASSERT_TRUE(QFile::link("0000.txt", sandbox().path("many/d0/link")));
    paths.append(sandbox().path("many/d0/link"));

    const auto run = [&](unsigned workers, const QStringList& options) {
        const kx::WorkerCountForTests count(workers);
        kx::tools::ToolOutput output;
        int status = -1;
        {
            const kx::tools::ToolOutputCapture capture(output);
            status = kx::tools::fileTool(options + paths);
        }
        EXPECT_EQ(status, 0);
        return output.out;
    };
    for (const QStringList& options : {QStringList{"-h"}, QStringList{"-h", "-0"}, QStringList{"-h", "-b"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const QByteArray alone = run(1, options);
        EXPECT_EQ(run(4, options), alone);
        EXPECT_EQ(run(7, options), alone);

        // A line per item and one per slice of each universal file; the -0
        // form's names keep their line breaks.
        const qsizetype breaks = options.contains("-0") ? 130 : 0;
        EXPECT_EQ(alone.count('\n'), paths.size() + 2 * 260 + breaks);
        if (options.contains("-0")) {
            // Records in the order named: each name, raw, where it belongs.
            qsizetype at = 0;
            for (const QString& path : paths) {
                const QByteArray name = QFile::encodeName(path) + QByteArray("\0", 1) + ':';
                ASSERT_EQ(alone.mid(at, name.size()), name) << path.toStdString();
                at = alone.indexOf('\n', at + name.size()) + 1;
                while (alone.mid(at, name.size() - 2) == name.left(name.size() - 2)
                       && alone.mid(at + name.size() - 2, 19) == " (for architecture ")
                    at = alone.indexOf('\n', at) + 1;
            }
            EXPECT_EQ(at, alone.size());
        }
    }
}

// Names the tool cannot split into a folder and an item (no folder part, "."
// and "..", a trailing "/", the root) and names through a linked folder are
// described exactly as the machine's tool describes them.
TEST_F(FileListing, NamesOfEveryShape)
{
    writeFile("cwd/sub/a.txt", "some resource text\n");
    writeFile("cwd/sub/run.sh", "#!/bin/sh\n");
    ASSERT_TRUE(QFile::link("sub", sandbox().path("cwd/linked")));
    ASSERT_TRUE(QFile::link("nowhere", sandbox().path("cwd/sub/broken")));
    const QStringList names{"sub/a.txt", "./sub/a.txt", "sub", "sub/", ".", "..", "/", "linked", "linked/",
                            "linked/a.txt", "linked/run.sh", "sub/broken", "sub/../sub/a.txt", "missing", "sub/missing/x"};
    kxtest::RunOptions inCwd;
    inCwd.workingDirectory = sandbox().path("cwd");
    const auto ours = tool("/usr/bin/file", QStringList{"-h", "-b"} + names, inCwd);
    const auto machine = kxtest::runProgram("/usr/bin/file", QStringList{"-h", "-b"} + names, inCwd);
    ASSERT_TRUE(ours.ok()) << ours;
    const QStringList ourLines = ours.outLines();
    const QStringList machineLines = machine.outLines();
    ASSERT_EQ(ourLines.size(), names.size());
    ASSERT_EQ(machineLines.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(ourLines[i].toStdString(), kx::tools::filekind::platformWording(machineLines[i]).toStdString())
            << names[i].toStdString();
}

} // namespace
