// The one walk over a load-command list: the commands it hands out, where and
// why a list breaks (a head outside the bytes, a size below the head, a size
// off the caller's alignment, a size past the list), and the readers built on
// it keeping their own limits and messages: the signer's slice layout and the
// validator's signature locator, on the broken-file kit and on lists that
// break only for one of them.
#include "platform/macho/LoadCommandWalk.h"
#include "platform/macho/MachOReader.h"
#include "platform/security/MachOSliceLayout.h"
#include "platform/security/StaticCodeMachO.h"
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <utility>

namespace {

using namespace kx::macho;
using Kind = LoadCommandBreak::Kind;

// A list of commands, each a head (cmd, cmdsize) and zeros up to `room`
// bytes (its cmdsize unless given).
struct Head {
    std::uint32_t cmd;
    std::uint32_t cmdsize;
    std::uint32_t room = 0;
};
QByteArray list(std::initializer_list<Head> heads, bool little = true)
{
    QByteArray bytes;
    for (const Head& head : heads) {
        QByteArray one(qsizetype(head.room ? head.room : head.cmdsize), '\0');
        if (one.size() >= 8) {
            if (little) {
                qToLittleEndian(head.cmd, one.data());
                qToLittleEndian(head.cmdsize, one.data() + 4);
            } else {
                qToBigEndian(head.cmd, one.data());
                qToBigEndian(head.cmdsize, one.data() + 4);
            }
        }
        bytes += one;
    }
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(LoadCommandWalk, HandsOutTheCommandsAndSaysWhereTheListBreaks)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        LoadCommandLimits limits;
        QList<std::uint32_t> handedOut;          // their cmd values
        std::optional<Kind> kind;
        std::uint64_t brokenIndex = 0;
        std::uint32_t brokenSize = 0;            // as read
        std::uint64_t missingAt = 0;             // head outside: the first field past the bytes
    };
    const QByteArray three = list({{0x19, 72}, {0x1B, 24}, {0x2, 24}});
    const QByteArray tail = list({{0x1D, 16}});
    const Case cases[] = {
        {"the whole list", three, {0, 120, 3}, {0x19, 0x1B, 0x2}, std::nullopt},
        {"fewer than the list holds", three, {0, 120, 2}, {0x19, 0x1B}, std::nullopt},
        {"more than the list holds", three, {0, 120, 5}, {0x19, 0x1B, 0x2}, Kind::HeadOutside, 3, 0, 120},
        {"half a head left", three + QByteArray::fromHex("01000000"), {0, 124, 4}, {0x19, 0x1B, 0x2}, Kind::HeadOutside, 3, 0, 124},
        {"a size below its head", list({{0x19, 72}, {0x1B, 4, 24}}), {0, 96, 2}, {0x19}, Kind::SizeBelowHead, 1, 4},
        {"a size off the alignment", list({{0x19, 72}, {0x1B, 22, 24}}), {0, 96, 2, 4}, {0x19}, Kind::SizeMisaligned, 1, 22},
        {"any size without one", list({{0x19, 72}, {0x1B, 22, 24}}), {0, 94, 2}, {0x19, 0x1B}, std::nullopt},
        {"a size past the list", list({{0x19, 72}, {0x1B, 48, 24}}), {0, 96, 2}, {0x19}, Kind::PastList, 1, 48},
        // A head just past the list is read from the bytes that follow it.
        {"past the list into what follows", three + tail, {0, 120, 4}, {0x19, 0x1B, 0x2}, Kind::PastList, 3, 16},
        {"a list inside larger bytes", QByteArray(32, '\x7f') + three + tail, {32, 152, 3}, {0x19, 0x1B, 0x2}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCommandWalk walk(c.bytes, true, c.limits);
        QList<std::uint32_t> seen;
        std::uint64_t expectedAt = c.limits.start;
        for (const LoadCommand& command : walk) {
            EXPECT_EQ(command.at, expectedAt);
            expectedAt += command.cmdsize;
            seen << command.cmd;
        }
        EXPECT_EQ(seen, c.handedOut);
        EXPECT_EQ(walk.position(), expectedAt);
        EXPECT_EQ(walk.index(), std::uint64_t(seen.size()));
        ASSERT_EQ(walk.broken().has_value(), c.kind.has_value());
        if (!c.kind)
            continue;
        const LoadCommandBreak& broken = *walk.broken();
        EXPECT_EQ(broken.kind, *c.kind);
        EXPECT_EQ(broken.command.index, c.brokenIndex);
        EXPECT_EQ(broken.command.at, expectedAt);
        EXPECT_EQ(broken.command.cmdsize, c.brokenSize);
        if (broken.kind == Kind::HeadOutside) {
            EXPECT_EQ(broken.missingAt, c.missingAt);
        }
        EXPECT_FALSE(walk.next()) << "a broken walk stays broken";
    }

    // Either byte order; the lenient list form stops quietly at the break.
    LoadCommandWalk bigEndian(list({{0x19, 72}, {0x1B, 24}}, false), false, {0, 96, 2});
    QList<std::uint32_t> seen;
    for (const LoadCommand& command : bigEndian)
        seen << command.cmdsize;
    EXPECT_EQ(seen, (QList<std::uint32_t>{72, 24}));
    const QList<LoadCommand> lenient = walkCommands(list({{0x19, 72}, {0x1B, 4, 24}}), true, 2);
    ASSERT_EQ(lenient.size(), 1);
    EXPECT_EQ(lenient.first().cmdsize, 72u);
}

// The last four bytes of the first LC_UUID's id, read as a little-endian size.
std::uint32_t uuidTailOf(const QByteArray& bytes)
{
    const std::uint32_t ncmds = qFromLittleEndian<std::uint32_t>(bytes.constData() + 16);
    qsizetype at = 32;
    for (std::uint32_t i = 0; i < ncmds && at + 8 <= bytes.size(); ++i) {
        if (qFromLittleEndian<std::uint32_t>(bytes.constData() + at) == 0x1B)
            return qFromLittleEndian<std::uint32_t>(bytes.constData() + at + 20);
        at += qFromLittleEndian<std::uint32_t>(bytes.constData() + at + 4);
    }
    ADD_FAILURE() << "no LC_UUID";
    return 0;
}

// The signer's and the validator's messages for the same broken lists: each
// reader keeps its own limits (the signer wants 4-byte sizes and a list that
// ends where sizeofcmds says) and its own wording.
TEST(LoadCommandWalk, TheSignerAndTheValidatorKeepTheirOwnLimitsAndMessages)
{
    const auto signer = [](const QByteArray& bytes) -> QString {
        const auto layout = kx::codesign::MachOSliceLayout::read(bytes);
        return layout ? QString() : layout.error();
    };
    const auto validator = [](const QByteArray& bytes) -> QString {
        const auto file = kx::codesign::readMachO(bytes);
        if (!file)
            return QStringLiteral("(not Mach-O)");
        return *file ? QString() : file->error();
    };
    struct Case {
        const char* file;
        const char* signer;
        const char* validator;
    };
    const Case cases[] = {
        {"cmdsize-4", "load command 3: cmdsize 4 is invalid", "load command 3 does not fit in the load commands"},
        {"cmdsize-past", "load command 13: cmdsize 4096 is invalid", "load command 13 does not fit in the load commands"},
        // Every command read, then one more from the section bytes after the list.
        {"ncmds-huge", "load command 14: cmdsize 0 is invalid", "slice 1: ncmds 4294967295 do not fit in sizeofcmds 1184"},
        // The commands after it are read eight bytes early: the size is the
        // UUID's last four bytes, which change with the linker's build.
        {"uuid-cmdsize-16", "load command 9: cmdsize %1 is invalid", "load command 9 does not fit in the load commands"},
        {"nsects-huge", "load command 1: 1000 sections do not fit in cmdsize 392", "the sections of load command 1 do not fit"},
        {"truncated-commands", "sizeofcmds 1184 extends past the end of the file",
         "slice 1: sizeofcmds 1184 extends past the end of the slice (200 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fileBytes(kxtest::fixture(QStringLiteral("macho-cases/broken/") + c.file));
        QString expected = QString::fromUtf8(c.signer);
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(uuidTailOf(bytes));
        EXPECT_EQ(signer(bytes), expected);
        EXPECT_EQ(validator(bytes), QString::fromUtf8(c.validator));
    }

    // Edits of a real output that only one reader's limits catch.
    const QByteArray thin = fileBytes(kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.13")));
    const std::uint32_t ncmds = qFromLittleEndian<std::uint32_t>(thin.constData() + 16);
    const std::uint32_t sizeofcmds = qFromLittleEndian<std::uint32_t>(thin.constData() + 20);
    QList<LoadCommand> commands = walkCommands(thin.mid(32, sizeofcmds), true, ncmds);
    ASSERT_EQ(commands.size(), qsizetype(ncmds));
    const auto edited = [&](int index, std::uint32_t cmdsize) {
        QByteArray copy = thin;
        qToLittleEndian(cmdsize, copy.data() + 32 + commands[index].at + 4);
        return copy;
    };
    // The last command two bytes shorter: a size off the signer's alignment.
    const QByteArray odd = edited(int(ncmds) - 1, commands.last().cmdsize - 2);
    EXPECT_EQ(signer(odd), "load command 13: cmdsize 14 is invalid");
    EXPECT_EQ(validator(odd), "");
    // Four bytes shorter: the list ends before sizeofcmds does.
    const QByteArray shorter = edited(int(ncmds) - 1, commands.last().cmdsize - 4);
    EXPECT_EQ(signer(shorter), "the load commands end at 1212, not at 1216 as sizeofcmds says");
    EXPECT_EQ(validator(shorter), "");
    // Two bytes longer: past the list for both.
    const QByteArray longer = edited(int(ncmds) - 1, commands.last().cmdsize + 2);
    EXPECT_EQ(signer(longer), "load command 13: cmdsize 18 is invalid");
    EXPECT_EQ(validator(longer), "load command 13 does not fit in the load commands");

    // One command more than the file holds, the list ending four bytes before
    // the end of a file cut short there: the signer names the field it could
    // not read.
    QByteArray cut = list({{0x1B, 24}, {0x2A, 16}});
    QByteArray header(32, '\0');
    qToLittleEndian<std::uint32_t>(kMagic64, header.data());
    qToLittleEndian<std::uint32_t>(0x01000007, header.data() + 4);
    qToLittleEndian<std::uint32_t>(2, header.data() + 12);
    qToLittleEndian<std::uint32_t>(3, header.data() + 16);
    qToLittleEndian<std::uint32_t>(44, header.data() + 20);
    cut = header + cut + QByteArray(4, '\0');
    EXPECT_EQ(signer(cut), "load command 2 at offset 76 extends past the end of the file");
    EXPECT_EQ(validator(cut), "load command 2 does not fit in the load commands");
}

} // namespace
