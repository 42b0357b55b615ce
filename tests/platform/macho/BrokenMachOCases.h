// The broken files of the fixture kit (macho-cases/broken) and the one
// message each must give, wherever the checked Mach-O reader runs.
#pragma once

namespace machotest {

// Pairs the name of a broken fixture with the exact error text expected for it, as plain data that
// a test can loop over. The reader test opens each named file, reads it from disk and again from
// memory, and compares both errors with the text here. In these messages slices count from 1 but
// load commands from 0, so "load command 3" is the fourth.
struct BrokenCase {
    // Relative to macho-cases/broken; the test puts that folder in front.
    const char* file;
    // Compared whole, so a change to the reader's wording or arithmetic must be made here too. For
    // example, fat-count-huge needs 8 bytes of header plus 1000000 entries of 20, which gives the
    // 20000008 in its text.
    const char* message;
};

// Each broken file is a real output with one field changed; the message names it.
inline const BrokenCase kBrokenCases[] = {
    {"empty", "This is not a known Mach-O file, unknown format \"\"."},
    {"two-bytes", "This is not a known Mach-O file, unknown format \"CFFA\"."},
    {"lone-archive", "This is not a known Mach-O file, unknown format \"213C6172\"."},
    {"pef", "This is a PEFF file, not a Mach-O file."},
    {"truncated-header", "slice 1: size 20 is too small for a Mach-O header"},
    {"truncated-commands", "slice 1: sizeofcmds 1184 extends past the end of the slice (200 bytes)"},
    {"cmdsize-4", "load command 3 (LC_SEGMENT_64) of slice 1: cmdsize 4 is below 8"},
    {"cmdsize-past", "load command 13 (LC_DATA_IN_CODE) of slice 1: cmdsize 4096 extends past sizeofcmds 1184"},
    {"ncmds-huge", "slice 1: ncmds 4294967295 do not fit in sizeofcmds 1184"},
    {"sizeofcmds-huge", "slice 1: sizeofcmds 2147483647 extends past the end of the slice (8464 bytes)"},
    {"uuid-cmdsize-16", "load command 8 (LC_UUID) of slice 1: cmdsize 16 is below 24"},
    {"nsects-huge", "load command 1 (LC_SEGMENT_64) of slice 1: nsects 1000 do not fit in cmdsize 392"},
    {"dylib-name-offset", "load command 11 (LC_LOAD_DYLIB) of slice 1: name offset 200 is not inside the command (cmdsize 56)"},
    {"fat-count-huge", "fat header: nfat_arch 1000000 needs 20000008 bytes but the file has 66416"},
    {"fat-slice-past-end", "slice 2: offset 16384 + size 1050032 extends past the end of the file (66416 bytes)"},
    {"fat-slice-overlap", "slice 2: overlaps slice 1"},
    {"fat-slice-in-header", "slice 1: offset 16 lies inside the fat header (48 bytes)"},
    {"fat-slice-tiny", "slice 2: size 2 is too small for a Mach-O header"},
    {"fat-slice2-cmdsize-4", "load command 7 (LC_DYSYMTAB) of slice 2: cmdsize 4 is below 8"},
    {"fat64-too-large", "This Mach-O file is too large: slice 2 offset or size needs more than 32 bits."},
    {"archive-member-size-text", "slice 1: archive member at 56 has size \"12x       \", not a number"},
    {"archive-member-past", "slice 1: archive member at 56 with size 999999 extends past the end of the slice"},
};

} // namespace machotest
