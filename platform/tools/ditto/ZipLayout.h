// Where the entries of a zip archive lie in its file, from its central
// directory and each entry's local header. Two central entries that share one
// local entry, or whose local data run into each other, let a small archive
// write its largest entry many times over (55 KB of zip can fill 16 GiB); an
// archive whose entries' ranges overlap, or run into the central directory,
// is refused whole, as Info-ZIP's unzip refuses it.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx::tools {

struct ZipOverlap {
    QString entry;    // the entry refused, or empty for the archive itself
    QString reason;
};

// How many bytes come before the archive's first entry (a self-extracting
// stub, a writer's padding): the central directory states its offsets from
// where the archive starts, and the directory lies where the end record says
// it ends. Nothing when no end record can be found; a refusal when the
// directory's offsets cannot be placed in the file.
struct ZipStart {
    std::optional<std::uint64_t> prefix;
    std::optional<ZipOverlap> refusal;
};
ZipStart zipStart(const QString& path);

// Why the archive at `path`, which starts `prefix` bytes in and which the zip
// library found to hold `entries` entries, is refused, or nothing when every
// entry has bytes of its own. A directory that cannot be read here, or that
// holds another number of entries, is refused too: its ranges could not be
// checked.
//
// `headerNames` gets, by entry index, the central directory's own name of
// each entry whose Unicode path field (0x7075) the zip library takes from the
// central directory although the local header does not confirm it (no field
// there, one whose CRC-32 is not its own name's, or another name): such a
// field is not taken.
// A run of bytes in the archive's file.
struct ZipSpan {
    std::uint64_t at = 0;
    std::uint64_t length = 0;
};

// Where an extra field of the archive starting `prefix` bytes in, central or
// local, ends in fewer than four bytes that make no field of their own and
// are not all zero. Other readers take the fields by their stated lengths,
// type 0 (padding) included, and pass such a tail over; the zip library
// passes over a tail of zeros only and refuses the archive for any other.
// Nothing for an archive whose directory cannot be read: its reading refuses
// it.
QList<ZipSpan> strayExtraTails(const QString& path, std::uint64_t prefix);

std::optional<ZipOverlap> overlappingZipEntries(const QString& path, std::uint64_t prefix, std::uint64_t entries,
                                                QHash<std::uint64_t, QString>* headerNames = nullptr);

} // namespace kx::tools
