/*
 * Runs llvm-objdump on a Mach-O file and turns its printed listing into values that tests can
 * compare with. Both parsers go line by line and fill the last entry of the list they are
 * building, so what a line means depends on the lines before it: architecture, then load command,
 * then section. A failed run is recorded as a test failure, and parsing goes on with whatever text
 * came back.
 */
#include "tests/shared/bundle/ObjdumpListing.h"

#include "tests/support/Program.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace machotest {

namespace {

QString run(const QStringList& arguments)
{
    const auto result = kxtest::runProgram(QStringLiteral("llvm-objdump-14"), arguments);
    EXPECT_TRUE(result.ok()) << result;
    return result.outText();
}

} // namespace

QList<ObjdumpSlice> objdumpSlices(const QString& file)
{
    const QString text = run({"--macho", "--private-headers", "--non-verbose", "--arch=all", file});
    static const QRegularExpression architecture(QStringLiteral("\\(architecture ([^)]+)\\):$"));
    QList<ObjdumpSlice> slices;
    bool headerNext = false;
    bool inSection = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (const auto match = architecture.match(line); match.hasMatch()) {
            slices.append({match.captured(1), {}, {}});
            continue;
        }
        // A thin file has no architecture line, so its first line of text opens a slice without a
        // name.
        if (slices.isEmpty())
            slices.append(ObjdumpSlice{});
        ObjdumpSlice& slice = slices.last();
        if (trimmed == QLatin1String("Mach header")) {
            continue;
        } else if (trimmed.startsWith(QLatin1String("magic cputype"))) {
            // This line holds only column titles; the values are on the next line that isn't
            // blank.
            headerNext = true;
        } else if (headerNext) {
            slice.header = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            headerNext = false;
        } else if (trimmed.startsWith(QLatin1String("Load command "))) {
            slice.commands.append(ObjdumpCommand{});
            inSection = false;
        } else if (trimmed == QLatin1String("Section")) {
            slice.commands.last().sections.append(QMap<QString, QString>{});
            inSection = true;
        } else if (!slice.commands.isEmpty()) {
            const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
            const QString key = space < 0 ? trimmed : trimmed.left(space);
            const QString value = space < 0 ? QString() : trimmed.mid(space + 1).trimmed();
            auto& target = inSection ? slice.commands.last().sections.last() : slice.commands.last().fields;
            // "segname __TEXT" is stored as key "segname" with value "__TEXT". When a key repeats
            // within one command or section, the first value stays.
            if (!target.contains(key))
                target.insert(key, value);
        }
    }
    return slices;
}

QList<ObjdumpFatEntry> objdumpFatEntries(const QString& file)
{
    const QString text = run({"--macho", "--universal-headers", file});
    QList<ObjdumpFatEntry> entries;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        // Lines before the first architecture belong to no entry and are skipped. The alignment is
        // printed like "2^14", so its first two characters are dropped and 14 is kept.
        if (words[0] == QLatin1String("architecture"))
            entries.append(ObjdumpFatEntry{});
        else if (entries.isEmpty())
            continue;
        else if (words[0] == QLatin1String("offset"))
            entries.last().offset = words[1].toULongLong();
        else if (words[0] == QLatin1String("size"))
            entries.last().size = words[1].toULongLong();
        else if (words[0] == QLatin1String("align"))
            entries.last().align = words[1].mid(2).toULongLong();
    }
    return entries;
}

} // namespace machotest
