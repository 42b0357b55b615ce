/*
 * Runs the /usr/bin/lipo tool and checks its output, exit codes and written files. One fixture
 * compares it with llvm-lipo-14, given the same inputs, so most expectations there are computed
 * when the test runs, with literal strings pinning the rest. Error wording is checked against
 * literals alone. The other fixture needs no reference tool and covers what depends on the machine
 * or on the selected developer folder. Files that a test writes or changes are put in the sandbox
 * or made by writeFile, so the shared fixtures stay as they are.
 */
#include "tests/platform/tools/ToolTest.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {

using kxtest::fixture;

class Lipo : public kxtest::ToolTest {
protected:
    kxtest::ProgramResult lipo(const QStringList& arguments) { return tool("/usr/bin/lipo", arguments); }
    // Starts the reference program directly by name, not through tool(), so it needs llvm-lipo-14
    // to be installed on the host.
    static kxtest::ProgramResult llvm(const QStringList& arguments) { return kxtest::runProgram("llvm-lipo-14", arguments); }
};

TEST_F(Lipo, ReportsArchitecturesAsTheRealToolDoes)
{
    for (const QString& file : {fixture("macho/exe-universal"), fixture("macho/dylib-universal"),
                                fixture("macho/exe-arm64-macos11.0"), fixture("macho/exe-x86_64-macos10.13")}) {
        for (const QString option : {"-archs", "-info"}) {
            const auto ours = lipo({option, file});
            ASSERT_TRUE(ours.ok()) << ours;
            // The -info text contains the file path, so both tools must be given the identical
            // path. Whole output is compared, trailing whitespace included.
            EXPECT_EQ(ours.out, llvm({option, file}).out) << option.toStdString() << " " << file.toStdString();
        }
    }
    // A literal answer, so that two tools agreeing on a wrong or empty result would still fail.
    EXPECT_EQ(lipo({"-archs", fixture("macho/exe-universal")}).outText().trimmed(), "x86_64 arm64");
}

// -archs names the slices from their own headers, as llvm-lipo-14 does: a
// subtype with capability bits, the two subtypes of the common families that
// have names of their own, a slice table that disagrees with its slice, and
// subtypes without a name. Each file is the universal fixture with one field
// or two changed.
TEST_F(Lipo, ArchsNamesEachSliceAsTheRealToolDoes)
{
    const QByteArray original = readFile(fixture("macho/exe-universal"));
    // Each byte goes through quint8 first: where char is signed, 0xCA would otherwise widen to
    // 0xFFFFFFCA and spoil the upper bits.
    const auto be32 = [](const QByteArray& bytes, qsizetype at) {
        return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 | quint32(quint8(bytes[at + 2])) << 8
               | quint32(quint8(bytes[at + 3]));
    };
    // The offsets used below hold only for the 32-bit universal layout with two slices, so a
    // fixture of another shape stops the test here instead of being patched in the wrong places.
    ASSERT_EQ(be32(original, 0), 0xCAFEBABEu);
    ASSERT_EQ(be32(original, 4), 2u);
    struct Change {
        int slice;
        quint32 subtype;
        // When true, the slice's own header keeps its old subtype, so table and slice disagree.
        bool tableOnly;
    };
    const QList<QPair<const char*, QList<Change>>> cases = {
        {"unchanged", {}},
        {"capability bits", {{0, 0x80000003, false}, {1, 0x80000002, false}}},
        {"x86_64h and arm64e", {{0, 8, false}, {1, 2, false}}},
        {"the table alone says arm64e", {{1, 2, true}}},
        {"unnamed subtypes", {{0, 0x12, false}, {1, 1, false}}},
    };
    for (const auto& [name, changes] : cases) {
        QByteArray bytes = original;
        for (const Change& change : changes) {
            // The universal header takes 8 bytes and each table entry 20: CPU type, subtype,
            // offset, size, alignment. For slice 1 the entry starts at 28, its subtype at 32 and
            // its offset field at 36.
            const qsizetype entry = 8 + change.slice * 20;
            const qsizetype offset = qsizetype(be32(bytes, entry + 8));
            for (int i = 0; i < 4; ++i) {
                // The table is big-endian and the slice's header little-endian, hence the opposite
                // shifts. Subtype 0x80000003 becomes 80 00 00 03 in the table and 03 00 00 80 in
                // the slice, where it follows the 4-byte magic and 4-byte CPU type.
                bytes[entry + 4 + i] = char(change.subtype >> (24 - 8 * i));
                if (!change.tableOnly)
                    bytes[offset + 8 + i] = char(change.subtype >> (8 * i));
            }
        }
        const QString file = writeFile(QString::fromLatin1(name), bytes);
        const auto ours = lipo({"-archs", file});
        ASSERT_TRUE(ours.ok()) << name << ours;
        EXPECT_EQ(ours.out, llvm({"-archs", file}).out) << name;
    }
}

TEST_F(Lipo, ThinsInPlaceLikeTheRealTool)
{
    // The space and parentheses check that such a path works as both input and output.
    const QString copy = sandbox().path("My App (1)");
    ASSERT_TRUE(QFile::copy(fixture("macho/app-universal"), copy));
    const QString reference = sandbox().path("reference");
    // The reference must be made first: the next step overwrites the copy with a thin file, which
    // can no longer be thinned.
    ASSERT_TRUE(llvm({"-thin", "arm64", copy, "-output", reference}).ok());

    const auto thinned = lipo({"-thin", "arm64", copy, "-output", copy});
    ASSERT_TRUE(thinned.ok()) << thinned;
    EXPECT_EQ(readFile(copy), readFile(reference));
    EXPECT_EQ(llvm({"-info", copy}).outText().trimmed(), QString("Non-fat file: %1 is architecture: arm64").arg(copy));
}

TEST_F(Lipo, ExtractsSeveralArchitecturesIntoOneUniversalFile)
{
    const QString output = sandbox().path("extracted");
    const auto both = lipo({fixture("macho/exe-universal"), "-extract", "arm64", "-extract", "x86_64", "-output", output});
    ASSERT_TRUE(both.ok()) << both;
    // The slices were requested as arm64, x86_64 but are listed the other way round, so request
    // order does not decide the order in the file.
    EXPECT_EQ(llvm({"-archs", output}).outText().trimmed(), "x86_64 arm64");
    // Each slice is the original slice, byte for byte.
    for (const QString architecture : {"x86_64", "arm64"}) {
        const QString ours = sandbox().path("ours-" + architecture);
        const QString theirs = sandbox().path("theirs-" + architecture);
        // The reference tool cuts the slice out of both files, so only slice contents are compared
        // and a different offset or padding in the container does not matter.
        ASSERT_TRUE(llvm({"-thin", architecture, output, "-output", ours}).ok());
        ASSERT_TRUE(llvm({"-thin", architecture, fixture("macho/exe-universal"), "-output", theirs}).ok());
        EXPECT_EQ(readFile(ours), readFile(theirs)) << architecture.toStdString();
    }

    // One -extract keeps the universal form, unlike -thin.
    const auto one = lipo({fixture("macho/exe-universal"), "-extract", "arm64", "-output", output});
    ASSERT_TRUE(one.ok()) << one;
    // A thin file would be reported as "Non-fat file:" instead, as the in-place test shows.
    EXPECT_TRUE(llvm({"-info", output}).outText().startsWith("Architectures in the fat file:"));
}

TEST_F(Lipo, RefusesBadInputInThePlatformsWords)
{
    const QString text = writeFile("notes.txt", "not a binary\n");
    const QString universal = fixture("macho/exe-universal");
    const QString thin = fixture("macho/exe-arm64-macos11.0");
    // Shared by the cases that name an output; none of them may create it, so one check after the
    // loop covers them all.
    const QString out = sandbox().path("out");
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"-archs", sandbox().path("missing")},
         "fatal error: lipo: can't open input file: " + sandbox().path("missing") + " (No such file or directory)"},
        {{"-archs", text}, "fatal error: lipo: can't figure out the architecture type of: " + text},
        {{"-thin", "arm64", thin, "-output", out},
         "fatal error: lipo: input file (" + thin + ") must be a fat file when the -thin option is specified"},
        {{"-thin", "i386", universal, "-output", out},
         "fatal error: lipo: fat input file (" + universal
             + ") does not contain the specified architecture (i386) to thin it to"},
        {{universal, "-extract", "arm64", "-extract", "ppc", "-output", out},
         "fatal error: lipo: -extract ppc specified but fat file: " + universal + " does not contain that architecture"},
        {{"-thin", "pentium9", universal, "-output", out},
         "fatal error: lipo: unknown architecture name: pentium9 given with the -thin option"},
        {{"-thin", "arm64", universal}, "fatal error: lipo: no output file specified"},
        {{"-frobnicate", universal}, "fatal error: lipo: unknown flag: -frobnicate"},
    };
    for (const auto& c : cases) {
        const auto result = lipo(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments.join(' ').toStdString();
        // Only the first line of the error text has to match; lines after it are free to differ.
        EXPECT_EQ(result.errText().section('\n', 0, 0), c.message) << result;
    }
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace

namespace {

class LipoMachine : public kxtest::ToolTest {
protected:
    kxtest::ProgramResult lipo(const QStringList& arguments) { return tool("/usr/bin/lipo", arguments); }
};

// The GUI probes its own executable at launch: a program of this machine
// names the machine's architecture.
TEST_F(LipoMachine, OwnElfProgramNamesThisMachinesArchitecture)
{
    const auto result = lipo({"-archs", QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(result.ok()) << result;
    // Qt's name for the architecture is mapped to lipo's; anything other than arm64 is expected to
    // be x86_64.
    const QString expected = QSysInfo::buildCpuArchitecture() == "arm64" ? "arm64" : "x86_64";
    EXPECT_EQ(result.outText().trimmed(), expected);
}

// Under a selection that names a missing developer folder, lipo fails as the
// shim does before it reads anything; a sound selection changes nothing.
TEST_F(LipoMachine, BrokenDeveloperSelectionFailsLikeTheShim)
{
    const QString missing = "/Applications/Gone.app/Contents/Developer";
    sandbox().setEnv("DEVELOPER_DIR", missing.toUtf8());
    const auto broken = lipo({"-archs", kxtest::fixture("macho/exe-universal")});
    EXPECT_EQ(broken.exitCode, 1);
    // arg() replaces both occurrences of %1, so the path appears twice in the expected text.
    EXPECT_EQ(broken.errText(), QString("xcrun: error: invalid active developer path (%1), missing xcrun at: "
                                        "%1/usr/bin/xcrun\n").arg(missing));
    EXPECT_TRUE(broken.out.isEmpty());

    // The folder is created under the sandbox root, while DEVELOPER_DIR holds the path without
    // that root. It stays empty: its existence is enough for lipo to succeed.
    QDir().mkpath(sandbox().root() + "/Applications/Xcode.app/Contents/Developer");
    sandbox().setEnv("DEVELOPER_DIR", "/Applications/Xcode.app/Contents/Developer");
    EXPECT_TRUE(lipo({"-archs", kxtest::fixture("macho/exe-universal")}).ok());

    // The link `xcode-select -s` leaves counts the same.
    sandbox().setEnv("DEVELOPER_DIR", std::nullopt);
    // QFile::link does not create parent folders. The link itself dangles, since its target is
    // never created, and the Xcode.app folder from the previous step still exists, so the failure
    // comes from what the link selects.
    QDir().mkpath(sandbox().root() + "/var/db");
    ASSERT_TRUE(QFile::link(missing, sandbox().root() + "/var/db/xcode_select_link"));
    EXPECT_EQ(lipo({"-archs", kxtest::fixture("macho/exe-universal")}).exitCode, 1);
}

} // namespace
