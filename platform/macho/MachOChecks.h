// The structure checks a Mach-O file passes before any reader hands out its
// slices, one function per kind of record. Each gives nothing or the one
// message that names what is wrong (slice numbered from 1, load command from
// 0); they only read, through the source.
#pragma once

#include "platform/core/Expected.h"

#include "platform/macho/MachOSource.h"

#include <QList>

namespace kx::macho::MachOChecks {

struct SliceRange {
    quint64 offset = 0;
    quint64 size = 0;
};

// The fat table's entry count against the bytes the file holds.
kx::Expected<void> checkFatEntryCount(quint64 count, quint64 entrySize, quint64 fileLength);

// A slice's place in the file: 32-bit positions, inside the file, behind the
// fat table and clear of the slices before it. `number` counts from 1.
kx::Expected<void> checkSliceRange(int number, const SliceRange& range, quint64 fileLength,
                                   quint64 tableEnd, const QList<SliceRange>& earlier);

// A slice's contents: a Mach-O header and its load-command list, or the
// members of a static-library archive.
kx::Expected<void> checkSliceContents(const ByteSource& file, int number, const SliceRange& range);

} // namespace kx::macho::MachOChecks
