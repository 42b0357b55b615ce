// A slot table is a struct of function slots that names each of them in a
// static forEachSlot(visit), calling visit(name, slotOf) where slotOf(table)
// is that slot of any table of the type (WindowRegistry, the shell's
// services). The wiring's test walks it to find empty slots, test fixtures to
// keep their doubles.
#pragma once

#include <functional>

// Whether forEachSlot walks as many slots as the table has members: every
// member is one function slot, so a member added without its line in
// forEachSlot makes the table larger than the walk.
template <class Table>
constexpr bool walksEverySlot()
{
    int count = 0;
    Table::forEachSlot([&count](const char*, auto) { ++count; });
    return sizeof(Table) == count * sizeof(std::function<void()>);
}
