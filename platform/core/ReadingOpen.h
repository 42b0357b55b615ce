// Opening an item only to read it, leaving its access time as it was.
//
// On a file system that keeps access times, the first read of a file since
// it last changed writes its inode again (the journal, the inode table), and
// a wrap reads each file of its copy just after the copy, or the signing,
// changed it: that is one inode write per file per reading phase, for a time
// no one reads. The kernel lets a process skip it only on items it owns
// (or with the right to act as their owner); elsewhere the open is refused
// and the item is opened as usual.
#pragma once

namespace kx {

// openat(folder, name, O_RDONLY | O_CLOEXEC | flags), asking the system not
// to update the item's access time. After the first item the system refused
// this for, the process opens as usual from then on: one that meets items of
// others, as a user reading another's bundle does, would otherwise open each
// of them twice. A flag that would write or make anything (write access,
// O_CREAT, O_TRUNC, O_APPEND, O_TMPFILE) is refused with EINVAL: this is the
// one open that the object-call check lets anyone make. The descriptor, or
// -1 with errno set as by openat.
int openToRead(int folder, const char* name, int flags = 0);

// openat(folder, name, O_RDONLY | O_CLOEXEC | flags) as asked, for an item
// opened to hold it or read it once (a folder to act beneath, a record):
// the same refusal of a flag that would write, without the access-time
// request, whose refusal on another's item (a volume's top, a system
// folder) would end it for the rest of the process.
int openReadOnly(int folder, const char* name, int flags = 0);

} // namespace kx
