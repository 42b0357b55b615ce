// Loaded into a tool under test with LD_PRELOAD: makes chosen renames fail,
// to reach the steps that put back what a failed step changed, or kills the
// tool at a chosen rename, to leave what a run stopped part-way leaves.
//
// KXTEST_FAIL_RENAMES and KXTEST_KILL_RENAMES hold rules separated by commas,
// each "name" or "name@n": a rename whose new name ends in the component
// `name` fails with EIO (or the process is killed with SIGKILL before it) from
// the n-th such rename on (the first when n is not given). A name
// "folder/*" stands for any entry of a folder of that name, for entries
// whose own names are made at random.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMostRules = 16 };
static int failSeen[kMostRules];
static int killSeen[kMostRules];

static int matches(const char* variable, int* seen, const char* newPath)
{
    const char* rules = getenv(variable);
    if (!rules)
        return 0;
    const char* slash = strrchr(newPath, '/');
    const char* leaf = slash ? slash + 1 : newPath;
    const size_t leafLength = strlen(leaf);
    // The folder's own name, when the path holds it.
    const char* folder = NULL;
    size_t folderLength = 0;
    if (slash) {
        const char* start = slash;
        while (start > newPath && start[-1] != '/')
            --start;
        folder = start;
        folderLength = (size_t)(slash - start);
    }
    int rule = 0;
    for (const char* at = rules; *at && rule < kMostRules; ++rule) {
        const char* end = strchr(at, ',');
        const size_t length = end ? (size_t)(end - at) : strlen(at);
        const char* from = memchr(at, '@', length);
        const size_t nameLength = from ? (size_t)(from - at) : length;
        const int first = from ? atoi(from + 1) : 1;
        const int anyEntry = nameLength > 2 && memcmp(at + nameLength - 2, "/*", 2) == 0;
        const int named = anyEntry ? folder && folderLength == nameLength - 2 && memcmp(at, folder, folderLength) == 0
                                   : nameLength == leafLength && memcmp(at, leaf, nameLength) == 0;
        if (named && ++seen[rule] >= first)
            return 1;
        at += length + (end ? 1 : 0);
    }
    return 0;
}

// KXTEST_PAUSE_RENAMES, by the same rules, holds the tool before the rename
// until a byte can be read from the fifo KXTEST_PAUSE_FIFO: the test knows
// the tool is there once its own opening of the fifo for writing returns.
static int pauseSeen[kMostRules];

static void pauseOnFifo(void)
{
    const char* fifo = getenv("KXTEST_PAUSE_FIFO");
    if (!fifo)
        return;
    FILE* held = fopen(fifo, "r");
    if (held) {
        fgetc(held);
        fclose(held);
    }
}

// KXTEST_NO_EXCHANGE set: renames that exchange two names fail with EINVAL,
// as on a file system that cannot exchange; KXTEST_NO_NOREPLACE set: so do
// renames that may not replace, as where the exclusive form is missing.
int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned int flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    if (((flags & RENAME_EXCHANGE) && getenv("KXTEST_NO_EXCHANGE"))
        || ((flags & RENAME_NOREPLACE) && getenv("KXTEST_NO_NOREPLACE"))) {
        errno = EINVAL;
        return -1;
    }
    if (matches("KXTEST_KILL_RENAMES", killSeen, newPath))
        raise(SIGKILL);
    if (matches("KXTEST_PAUSE_RENAMES", pauseSeen, newPath))
        pauseOnFifo();
    if (matches("KXTEST_FAIL_RENAMES", failSeen, newPath)) {
        errno = EIO;
        return -1;
    }
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}

// KXTEST_KILL_CREATES and KXTEST_KILL_UNLINKS kill the tool, by the same
// rules, before it creates or removes an entry of that name.
static int createSeen[kMostRules];
static int unlinkSeen[kMostRules];

int openat(int folder, const char* path, int flags, ...)
{
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = (mode_t)va_arg(arguments, int);
        va_end(arguments);
    }
    if ((flags & O_CREAT) && matches("KXTEST_KILL_CREATES", createSeen, path))
        raise(SIGKILL);
    return real(folder, path, flags, mode);
}

int unlinkat(int folder, const char* path, int flags)
{
    static int (*real)(int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
    if (matches("KXTEST_KILL_UNLINKS", unlinkSeen, path))
        raise(SIGKILL);
    return real(folder, path, flags);
}

// KXTEST_KILL_WRITES kills the tool, by the same rules, before it writes to
// a file of that name; KXTEST_CUT_WRITES lets half of that write through
// first, as a kill in the middle of it would.
static int writeSeen[kMostRules];
static int cutSeen[kMostRules];

ssize_t write(int fd, const void* bytes, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (getenv("KXTEST_KILL_WRITES") || getenv("KXTEST_CUT_WRITES")) {
        char link[64];
        char path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, path, sizeof path - 1);
        if (length > 0) {
            path[length] = '\0';
            if (matches("KXTEST_KILL_WRITES", writeSeen, path))
                raise(SIGKILL);
            if (matches("KXTEST_CUT_WRITES", cutSeen, path)) {
                real(fd, bytes, count / 2);
                raise(SIGKILL);
            }
        }
    }
    return real(fd, bytes, count);
}
