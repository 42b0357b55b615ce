// llvm-objdump's view of a Mach-O file, parsed into values the reader's tests
// compare with: per architecture the header, and per load command its fields
// ("cmd", "cmdsize", "uuid", "name", …) and its sections. Only values are
// compared, never wording.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace machotest {

struct ObjdumpCommand {
    QMap<QString, QString> fields;            // first word of a line → the rest
    QList<QMap<QString, QString>> sections;
    QString field(const QString& key) const { return fields.value(key); }
};

struct ObjdumpSlice {
    QString architecture;                     // empty for a thin file
    QStringList header;                       // magic cputype cpusubtype caps filetype ncmds sizeofcmds flags
    QList<ObjdumpCommand> commands;
};

struct ObjdumpFatEntry {
    quint64 offset = 0;
    quint64 size = 0;
    quint64 align = 0;                        // the power of two
};

// `llvm-objdump-14 --macho --private-headers --non-verbose --arch=all <file>`.
QList<ObjdumpSlice> objdumpSlices(const QString& file);
// `llvm-objdump-14 --macho --universal-headers <file>`.
QList<ObjdumpFatEntry> objdumpFatEntries(const QString& file);

} // namespace machotest
