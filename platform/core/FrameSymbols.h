// The name of the function a return address lies in, from the symbol table
// the module's file carries (".symtab"), for the frames the dynamic linker
// cannot name: functions the program does not export (static ones, those in
// unnamed namespaces, lambdas) and the clones an optimised build makes of
// exported ones. A module whose file has no symbol table (one that was
// stripped) names nothing. Each module's table is read once per run, when a
// report first asks; any thread may ask.
#pragma once

#include <QString>

namespace kx {

class FrameSymbols {
public:
    // The raw (mangled) name of the function holding `address` in the module
    // loaded at `moduleBase` from `modulePath`; empty when none is known.
    static QString nameAt(const void* address, const QString& modulePath, const void* moduleBase);
};

} // namespace kx
