/*
 * Finds a function's name by searching a sorted list of the function symbols in a module's ELF
 * file. nameAt fetches or builds the module's Table through readTable, turns the address into the
 * form that table uses, and takes the nearest symbol starting at or before it. The tables live in
 * a static hash guarded by a mutex and are never dropped, and a file that could not be read is
 * remembered as an empty table.
 */
#include "platform/core/FrameSymbols.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kx {

namespace {

struct Symbol {
    quint64 start = 0;
    quint64 size = 0;
    QByteArray name;
};

struct Table {
    // By start; addresses relative to the load base unless `absolute`.
    std::vector<Symbol> symbols;
    bool absolute = false;
};

template <class T>
bool readAt(QFile& file, quint64 offset, T& value)
{
    return file.seek(qint64(offset)) && file.read(reinterpret_cast<char*>(&value), sizeof value) == qint64(sizeof value);
}

// The functions of a 64-bit ELF file's ".symtab"; none for anything else.
Table readTable(const QString& path)
{
    Table table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    Elf64_Ehdr header {};
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return table;
    // An ET_EXEC file is linked for fixed addresses, so its symbol values are already run-time
    // addresses; other types hold offsets from the load base.
    table.absolute = header.e_type == ET_EXEC;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (quint16 i = 0; i < header.e_shnum; ++i)
        if (!readAt(file, header.e_shoff + quint64(i) * sizeof(Elf64_Shdr), sections[i]))
            return table;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_SYMTAB || section.sh_entsize != sizeof(Elf64_Sym) || section.sh_link >= sections.size())
            continue;
        // For a symbol table, sh_link is the index of the section holding its names.
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (!file.seek(qint64(strings.sh_offset)))
            continue;
        const QByteArray names = file.read(qint64(strings.sh_size));
        if (!file.seek(qint64(section.sh_offset)))
            continue;
        const QByteArray entries = file.read(qint64(section.sh_size));
        const qsizetype count = entries.size() / qsizetype(sizeof(Elf64_Sym));
        for (qsizetype i = 0; i < count; ++i) {
            Elf64_Sym symbol {};
            // Copied out because the byte buffer does not promise the alignment an Elf64_Sym
            // needs.
            std::memcpy(&symbol, entries.constData() + i * qsizetype(sizeof symbol), sizeof symbol);
            // Undefined functions have the value 0. The name offset must fall inside the names
            // read; QByteArray's closing zero then ends even a cut-off last name.
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= quint64(names.size()))
                continue;
            // A symbol of size 0 counts as one byte long, so it still matches its own start.
            table.symbols.push_back({symbol.st_value, std::max<quint64>(symbol.st_size, 1),
                                     QByteArray(names.constData() + symbol.st_name)});
        }
    }
    std::sort(table.symbols.begin(), table.symbols.end(),
              [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
    return table;
}

} // namespace

QString FrameSymbols::nameAt(const void* address, const QString& modulePath, const void* moduleBase)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Table>> tables;
    if (modulePath.isEmpty())
        return {};
    std::shared_ptr<const Table> table;
    {
        // The lock is held while the file is read, so threads asking together do not read it
        // twice. The shared pointer keeps the table usable after unlocking, when inserts may move
        // the hash's entries.
        const QMutexLocker lock(&mutex);
        auto found = tables.constFind(modulePath);
        if (found == tables.constEnd())
            found = tables.insert(modulePath, std::make_shared<const Table>(readTable(modulePath)));
        table = found.value();
    }
    // A return address follows its call: the byte before it is still in the
    // calling function (a call that never returns may end its function).
    const quint64 at = quint64(quintptr(address)) - 1;
    const quint64 key = table->absolute ? at : at - quint64(quintptr(moduleBase));
    // With symbols at 0x1000 and 0x1040, key 0x1020 stops at the second and the one before it is
    // the candidate.
    const auto after = std::upper_bound(table->symbols.begin(), table->symbols.end(), key,
                                        [](quint64 value, const Symbol& symbol) { return value < symbol.start; });
    if (after == table->symbols.begin())
        return {};
    const Symbol& symbol = *(after - 1);
    // The key may lie in a gap after the candidate's end, which belongs to no known function.
    if (key >= symbol.start + symbol.size)
        return {};
    return QString::fromLatin1(symbol.name);
}

} // namespace kx
