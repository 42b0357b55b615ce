// Loaded into a run under test with LD_PRELOAD: writes one line for each call
// that makes, writes, renames, removes, links, binds, chowns, touches or sets
// an attribute on a name, so a test can learn
// every place the run touched without being told a list of them. Children
// inherit the environment, so a whole run (the helper and the tools it
// starts) writes to one log.
//
// KX_TRACE_LOG names the log, appended to by every process. KX_TRACE_READS=1
// also logs opens for reading (and opendir), for a test that asks whether a
// run read through a link. Each line holds, separated by tabs:
//   pid  call  result  errno  path  second-path  flags  real  second-real  caller
// where a path relative to a directory descriptor is made whole through
// /proc/self/fd, and "real" is where the call landed with every link
// resolved (the descriptor an open returned, else the resolved parent with
// the last name), for a call that did not fail. Tabs, newlines and
// backslashes in names are written as \t, \n and \\. "caller" is who asked
// (see callerOf), so a test can tell the program's places from those the
// host's desktop libraries read for themselves (fonts, input methods, the X
// resources). A failed look at a name that is not
// there (stat, access) is logged as "probe", since a program that looks for a
// name reads whatever is put there later. Each process writes a
// "loaded" line (its program as the path) when it starts, so a test can tell
// a run that touched nothing from one the shim never saw.
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/openat2.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/auxv.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

static __thread int tracing;
// Set while a failed look at a name is logged: where it would have landed is
// what tells a look through a link.
static __thread int resolvingFailure;

static void* next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

// The shim wraps syscall() itself (openat2 has no libc function), so its own
// raw calls go to the next one.
typedef long (*SyscallFunction)(long, ...);
static SyscallFunction rawSyscall(void)
{
    static SyscallFunction real;
    if (!real)
        real = (SyscallFunction)next("syscall");
    return real;
}

static int wantsReads(void)
{
    const char* reads = getenv("KX_TRACE_READS");
    return reads && strcmp(reads, "1") == 0;
}

// The name given, made whole: relative to the descriptor (or the working
// folder), without resolving anything in it.
static void wholePath(int dirfd, const char* path, char* out, size_t size)
{
    out[0] = '\0';
    if (!path)
        return;
    if (path[0] == '/') {
        snprintf(out, size, "%s", path);
        return;
    }
    char base[PATH_MAX] = "";
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            base[0] = '\0';
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t length = readlink(link, base, sizeof base - 1);
        base[length > 0 ? length : 0] = '\0';
    }
    if (snprintf(out, size, path[0] ? "%s/%s" : "%s", base, path) >= (int)size)
        out[0] = '\0';
}

// Where a name landed: its parent with every link resolved, and the last name.
static void realPlace(const char* whole, char* out, size_t size)
{
    out[0] = '\0';
    if (!whole[0])
        return;
    char parent[PATH_MAX];
    snprintf(parent, sizeof parent, "%s", whole);
    char* slash = strrchr(parent, '/');
    if (!slash)
        return;
    const char* leaf = whole + (slash - parent) + 1;
    if (slash == parent)
        slash[1] = '\0';
    else
        *slash = '\0';
    char resolved[PATH_MAX];
    if (!realpath(parent, resolved))
        return;
    if (snprintf(out, size, "%s%s%s", resolved, strcmp(resolved, "/") == 0 ? "" : "/", leaf) >= (int)size)
        out[0] = '\0';
}

static void descriptorPlace(int fd, char* out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, size - 1);
    out[length > 0 ? length : 0] = '\0';
}

static size_t escaped(char* out, size_t at, size_t size, const char* text)
{
    for (; text && *text && at + 2 < size; ++text) {
        const char c = *text;
        if (c == '\t' || c == '\n' || c == '\\') {
            out[at++] = '\\';
            out[at++] = c == '\t' ? 't' : c == '\n' ? 'n' : '\\';
        } else {
            out[at++] = c;
        }
    }
    return at;
}

static void writeLine(const char* call, long result, int error, const char* path, const char* second, long flags,
                      const char* real, const char* secondReal, const char* caller)
{
    const char* log = getenv("KX_TRACE_LOG");
    if (!log || !*log)
        return;
    char line[6 * PATH_MAX];
    size_t at = (size_t)snprintf(line, sizeof line, "%ld\t%s\t%ld\t%d\t", (long)getpid(), call, result,
                                 result < 0 ? error : 0);
    at = escaped(line, at, sizeof line, path);
    line[at++] = '\t';
    at = escaped(line, at, sizeof line, second);
    at += (size_t)snprintf(line + at, sizeof line - at, "\t%lo\t", flags);
    at = escaped(line, at, sizeof line, real);
    line[at++] = '\t';
    at = escaped(line, at, sizeof line, secondReal);
    line[at++] = '\t';
    at = escaped(line, at, sizeof line, caller);
    line[at++] = '\n';
    // Opened for each line: a run may close every descriptor it did not open.
    const int fd = (int)rawSyscall()(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    ssize_t written = rawSyscall()(SYS_write, fd, line, at);
    (void)written;
    rawSyscall()(SYS_close, fd);
}

static const char* baseName(const char* object)
{
    const char* base = strrchr(object, '/');
    return base ? base + 1 : object;
}

static int startsWithAny(const char* base, const char* const* prefixes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (strncmp(base, prefixes[i], strlen(prefixes[i])) == 0)
            return 1;
    return 0;
}

// The libraries of the host's desktop, which read its configuration on their
// own behalf (fonts, the keyboard, the X resources, the session bus, OpenGL).
static int isHostLibrary(const char* base)
{
    static const char* const host[] = {"libfontconfig", "libfreetype", "libharfbuzz", "libX", "libxcb", "libxkb",
                                       "libglib", "libgio", "libgobject", "libgmodule", "libdbus", "libGL", "libEGL",
                                       "libgbm", "libdrm", "libgtk", "libgdk", "libpango", "libcairo", "libibus",
                                       "libicu", "libQt6XcbQpa", "libqxcb", "libQt6DBus", "libnss", "libnspr",
                                       "libsystemd", "libp11", "libgnutls", "libgallium", "libLLVM", "libxshm",
                                       "libwayland", "libinput", "libudev", "libmtdev", "libSM", "libICE", "libmagic"};
    return startsWithAny(base, host, sizeof host / sizeof host[0]);
}

// The object (program or library) an address lies in: its first mapped
// address and its name, or 0 when none holds it (code made at run time).
// _dl_find_object answers from a table the loader keeps sorted, where dladdr
// also searches the object's symbols for the nearest one, which nothing here
// reads: on a desktop program's deep stacks that search was most of a traced
// run's processor time.
static int objectOf(void* address, void** base, const char** name)
{
    struct dl_find_object found;
    if (_dl_find_object(address, &found) != 0)
        return 0;
    *base = found.dlfo_map_start;
    *name = found.dlfo_link_map ? found.dlfo_link_map->l_name : NULL;
    return 1;
}

// Who asked for the call, walking out from the call: "@main" when the
// program's own code is reached first, "host:<library>" when a library of the
// host's desktop is, else the first other library seen (a thread the libraries
// started), or "?".
static void callerOf(char* out, size_t size)
{
    snprintf(out, size, "?");
    void* program;
    const char* programName;
    if (!objectOf((void*)getauxval(AT_PHDR), &program, &programName))
        program = NULL;
    void* frames[64];
    const int count = backtrace(frames, 64);
    int named = 0;
    for (int i = 1; i < count; ++i) {
        void* base;
        const char* name;
        if (!objectOf(frames[i], &base, &name))
            continue;
        if (program && base == program) {
            snprintf(out, size, "@main");
            return;
        }
        if (!name)
            continue;
        const char* object = baseName(name);
        if (isHostLibrary(object)) {
            snprintf(out, size, "host:%s", object);
            return;
        }
        static const char* const runtimes[] = {"libc.so", "ld-linux", "libstdc++", "libgcc_s", "libpthread",
                                               "libdl.so", "libkx_trace_shim"};
        if (!named && !startsWithAny(object, runtimes, sizeof runtimes / sizeof runtimes[0])) {
            snprintf(out, size, "%s", object);
            named = 1;
        }
    }
}

// Logs a call on one or two names (each relative to its descriptor) that
// returned result with errno error. A descriptor result (an open) is where
// the call landed.
static void traced(const char* call, long result, int error, int dirfd, const char* path, int secondDirfd,
                   const char* second, long flags, int returnsDescriptor)
{
    if (tracing)
        return;
    tracing = 1;
    char whole[PATH_MAX], secondWhole[PATH_MAX], real[PATH_MAX] = "", secondReal[PATH_MAX] = "", caller[256];
    callerOf(caller, sizeof caller);
    wholePath(dirfd, path, whole, sizeof whole);
    wholePath(secondDirfd, second, secondWhole, sizeof secondWhole);
    if (result >= 0 || resolvingFailure) {
        if (returnsDescriptor && result >= 0)
            descriptorPlace((int)result, real, sizeof real);
        else
            realPlace(whole, real, sizeof real);
        realPlace(secondWhole, secondReal, sizeof secondReal);
    }
    writeLine(call, result, error, whole, secondWhole, flags, real, secondReal, caller);
    errno = error;
    tracing = 0;
}

static int writes(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) || (flags & O_TMPFILE) == O_TMPFILE;
}

static int opened(const char* call, int result, int dirfd, const char* path, int flags)
{
    const int error = errno;
    if (writes(flags) || wantsReads())
        traced(call, result, error, dirfd, path, AT_FDCWD, NULL, flags, 1);
    errno = error;
    return result;
}

static mode_t modeOf(int flags, va_list arguments)
{
    return ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? (mode_t)va_arg(arguments, int) : 0;
}

#define OPEN_LIKE(name)                                                                  \
    int name(const char* path, int flags, ...)                                           \
    {                                                                                    \
        va_list arguments;                                                               \
        va_start(arguments, flags);                                                      \
        const mode_t mode = modeOf(flags, arguments);                                    \
        va_end(arguments);                                                               \
        static int (*real)(const char*, int, ...);                                       \
        if (!real)                                                                       \
            real = (int (*)(const char*, int, ...))next(#name);                          \
        return opened(#name, real(path, flags, mode), AT_FDCWD, path, flags);            \
    }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                                \
    int name(int dirfd, const char* path, int flags, ...)                                \
    {                                                                                    \
        va_list arguments;                                                               \
        va_start(arguments, flags);                                                      \
        const mode_t mode = modeOf(flags, arguments);                                    \
        va_end(arguments);                                                               \
        static int (*real)(int, const char*, int, ...);                                  \
        if (!real)                                                                       \
            real = (int (*)(int, const char*, int, ...))next(#name);                     \
        return opened(#name, real(dirfd, path, flags, mode), dirfd, path, flags);        \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

// The fortified forms a program built with _FORTIFY_SOURCE calls.
#define OPEN_FORTIFIED(name)                                                             \
    int name(const char* path, int flags)                                                \
    {                                                                                    \
        static int (*real)(const char*, int);                                            \
        if (!real)                                                                       \
            real = (int (*)(const char*, int))next(#name);                               \
        return opened(#name, real(path, flags), AT_FDCWD, path, flags);                  \
    }
OPEN_FORTIFIED(__open_2)
OPEN_FORTIFIED(__open64_2)

#define OPENAT_FORTIFIED(name)                                                           \
    int name(int dirfd, const char* path, int flags)                                     \
    {                                                                                    \
        static int (*real)(int, const char*, int);                                       \
        if (!real)                                                                       \
            real = (int (*)(int, const char*, int))next(#name);                          \
        return opened(#name, real(dirfd, path, flags), dirfd, path, flags);              \
    }
OPENAT_FORTIFIED(__openat_2)
OPENAT_FORTIFIED(__openat64_2)

#define CREAT_LIKE(name)                                                                 \
    int name(const char* path, mode_t mode)                                              \
    {                                                                                    \
        static int (*real)(const char*, mode_t);                                         \
        if (!real)                                                                       \
            real = (int (*)(const char*, mode_t))next(#name);                            \
        return opened(#name, real(path, mode), AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC); \
    }
CREAT_LIKE(creat)
CREAT_LIKE(creat64)

static int streamFlags(const char* mode)
{
    if (!mode)
        return O_RDONLY;
    return (mode[0] == 'r' && !strchr(mode, '+')) ? O_RDONLY : O_WRONLY | O_CREAT;
}

#define FOPEN_LIKE(name)                                                                 \
    FILE* name(const char* path, const char* mode)                                       \
    {                                                                                    \
        static FILE* (*real)(const char*, const char*);                                  \
        if (!real)                                                                       \
            real = (FILE * (*)(const char*, const char*)) next(#name);                   \
        FILE* stream = real(path, mode);                                                 \
        const int error = errno;                                                         \
        if (writes(streamFlags(mode)) || wantsReads())                                   \
            traced(#name, stream ? fileno(stream) : -1, error, AT_FDCWD, path, AT_FDCWD, NULL, \
                   streamFlags(mode), 1);                                                \
        errno = error;                                                                   \
        return stream;                                                                   \
    }
FOPEN_LIKE(fopen)
FOPEN_LIKE(fopen64)

DIR* opendir(const char* path)
{
    static DIR* (*real)(const char*);
    if (!real)
        real = (DIR * (*)(const char*)) next("opendir");
    DIR* folder = real(path);
    const int error = errno;
    if (wantsReads())
        traced("opendir", folder ? dirfd(folder) : -1, error, AT_FDCWD, path, AT_FDCWD, NULL, O_RDONLY, 1);
    errno = error;
    return folder;
}

// The calls that return 0 or -1: each is logged with what it names.
#define LOGGED(call, ...)                                                                \
    do {                                                                                 \
        const int error = errno;                                                         \
        traced(call, result, error, __VA_ARGS__);                                        \
        errno = error;                                                                   \
    } while (0)

int mkdir(const char* path, mode_t mode)
{
    static int (*real)(const char*, mode_t);
    if (!real)
        real = (int (*)(const char*, mode_t))next("mkdir");
    const int result = real(path, mode);
    LOGGED("mkdir", AT_FDCWD, path, AT_FDCWD, NULL, mode, 0);
    return result;
}

int mkdirat(int dirfd, const char* path, mode_t mode)
{
    static int (*real)(int, const char*, mode_t);
    if (!real)
        real = (int (*)(int, const char*, mode_t))next("mkdirat");
    const int result = real(dirfd, path, mode);
    LOGGED("mkdirat", dirfd, path, AT_FDCWD, NULL, mode, 0);
    return result;
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))next("rename");
    const int result = real(from, to);
    LOGGED("rename", AT_FDCWD, from, AT_FDCWD, to, 0, 0);
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static int (*real)(int, const char*, int, const char*);
    if (!real)
        real = (int (*)(int, const char*, int, const char*))next("renameat");
    const int result = real(fromDir, from, toDir, to);
    LOGGED("renameat", fromDir, from, toDir, to, 0, 0);
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned int))next("renameat2");
    const int result = real(fromDir, from, toDir, to, flags);
    LOGGED("renameat2", fromDir, from, toDir, to, flags, 0);
    return result;
}

int unlink(const char* path)
{
    static int (*real)(const char*);
    if (!real)
        real = (int (*)(const char*))next("unlink");
    const int result = real(path);
    LOGGED("unlink", AT_FDCWD, path, AT_FDCWD, NULL, 0, 0);
    return result;
}

int unlinkat(int dirfd, const char* path, int flags)
{
    static int (*real)(int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int))next("unlinkat");
    const int result = real(dirfd, path, flags);
    LOGGED("unlinkat", dirfd, path, AT_FDCWD, NULL, flags, 0);
    return result;
}

int rmdir(const char* path)
{
    static int (*real)(const char*);
    if (!real)
        real = (int (*)(const char*))next("rmdir");
    const int result = real(path);
    LOGGED("rmdir", AT_FDCWD, path, AT_FDCWD, NULL, 0, 0);
    return result;
}

// A link's target is text, not a place: it goes in the second column as it is.
int symlink(const char* target, const char* path)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))next("symlink");
    const int result = real(target, path);
    LOGGED("symlink", AT_FDCWD, path, AT_FDCWD, NULL, 0, 0);
    return result;
}

int symlinkat(const char* target, int dirfd, const char* path)
{
    static int (*real)(const char*, int, const char*);
    if (!real)
        real = (int (*)(const char*, int, const char*))next("symlinkat");
    const int result = real(target, dirfd, path);
    LOGGED("symlinkat", dirfd, path, AT_FDCWD, NULL, 0, 0);
    return result;
}

int link(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))next("link");
    const int result = real(from, to);
    LOGGED("link", AT_FDCWD, to, AT_FDCWD, from, 0, 0);
    return result;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static int (*real)(int, const char*, int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))next("linkat");
    const int result = real(fromDir, from, toDir, to, flags);
    LOGGED("linkat", toDir, to, fromDir, from, flags, 0);
    return result;
}

int chmod(const char* path, mode_t mode)
{
    static int (*real)(const char*, mode_t);
    if (!real)
        real = (int (*)(const char*, mode_t))next("chmod");
    const int result = real(path, mode);
    LOGGED("chmod", AT_FDCWD, path, AT_FDCWD, NULL, mode, 0);
    return result;
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags)
{
    static int (*real)(int, const char*, mode_t, int);
    if (!real)
        real = (int (*)(int, const char*, mode_t, int))next("fchmodat");
    const int result = real(dirfd, path, mode, flags);
    LOGGED("fchmodat", dirfd, path, AT_FDCWD, NULL, mode, 0);
    return result;
}

int truncate(const char* path, off_t length)
{
    static int (*real)(const char*, off_t);
    if (!real)
        real = (int (*)(const char*, off_t))next("truncate");
    const int result = real(path, length);
    LOGGED("truncate", AT_FDCWD, path, AT_FDCWD, NULL, 0, 0);
    return result;
}

#define TEMPORARY_FILE(name, ...)                                                        \
    {                                                                                    \
        static int (*real)();                                                            \
        if (!real)                                                                       \
            real = (int (*)())next(#name);                                               \
        const int result = real(__VA_ARGS__);                                            \
        const int error = errno;                                                         \
        traced(#name, result, error, AT_FDCWD, pattern, AT_FDCWD, NULL, O_CREAT | O_RDWR, 1); \
        errno = error;                                                                   \
        return result;                                                                   \
    }
int mkstemp(char* pattern) TEMPORARY_FILE(mkstemp, pattern)
int mkstemp64(char* pattern) TEMPORARY_FILE(mkstemp64, pattern)
int mkostemp(char* pattern, int flags) TEMPORARY_FILE(mkostemp, pattern, flags)
int mkstemps(char* pattern, int suffix) TEMPORARY_FILE(mkstemps, pattern, suffix)
int mkostemps(char* pattern, int suffix, int flags) TEMPORARY_FILE(mkostemps, pattern, suffix, flags)

char* mkdtemp(char* pattern)
{
    static char* (*real)(char*);
    if (!real)
        real = (char* (*)(char*))next("mkdtemp");
    char* made = real(pattern);
    const int error = errno;
    traced("mkdtemp", made ? 0 : -1, error, AT_FDCWD, pattern, AT_FDCWD, NULL, 0700, 0);
    errno = error;
    return made;
}

// ---- ownership, times, attributes, sockets and the raw calls

static void descriptorName(int fd, char* out, size_t size)
{
    descriptorPlace(fd, out, size);
}

#define CHOWN_LIKE(name)                                                                 \
    int name(const char* path, uid_t owner, gid_t group)                                 \
    {                                                                                    \
        static int (*real)(const char*, uid_t, gid_t);                                   \
        if (!real)                                                                       \
            real = (int (*)(const char*, uid_t, gid_t))next(#name);                      \
        const int result = real(path, owner, group);                                     \
        LOGGED(#name, AT_FDCWD, path, AT_FDCWD, NULL, 0, 0);                             \
        return result;                                                                   \
    }
CHOWN_LIKE(chown)
CHOWN_LIKE(lchown)

int fchownat(int dirfd, const char* path, uid_t owner, gid_t group, int flags)
{
    static int (*real)(int, const char*, uid_t, gid_t, int);
    if (!real)
        real = (int (*)(int, const char*, uid_t, gid_t, int))next("fchownat");
    const int result = real(dirfd, path, owner, group, flags);
    LOGGED("fchownat", dirfd, path, AT_FDCWD, NULL, flags, 0);
    return result;
}

int fchown(int fd, uid_t owner, gid_t group)
{
    static int (*real)(int, uid_t, gid_t);
    if (!real)
        real = (int (*)(int, uid_t, gid_t))next("fchown");
    const int result = real(fd, owner, group);
    char place[PATH_MAX];
    descriptorName(fd, place, sizeof place);
    LOGGED("fchown", AT_FDCWD, place, AT_FDCWD, NULL, 0, 0);
    return result;
}

// A null name sets the descriptor's own times (futimens).
int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags)
{
    static int (*real)(int, const char*, const struct timespec*, int);
    if (!real)
        real = (int (*)(int, const char*, const struct timespec*, int))next("utimensat");
    const int result = real(dirfd, path, times, flags);
    // libc declares the name never null, but the kernel takes null.
    const char* volatile given = path;
    if (given) {
        LOGGED("utimensat", dirfd, path, AT_FDCWD, NULL, flags, 0);
    } else {
        char place[PATH_MAX];
        descriptorName(dirfd, place, sizeof place);
        LOGGED("utimensat", AT_FDCWD, place, AT_FDCWD, NULL, flags, 0);
    }
    return result;
}

int utimes(const char* path, const struct timeval times[2])
{
    static int (*real)(const char*, const struct timeval*);
    if (!real)
        real = (int (*)(const char*, const struct timeval*))next("utimes");
    const int result = real(path, times);
    LOGGED("utimes", AT_FDCWD, path, AT_FDCWD, NULL, 0, 0);
    return result;
}

#define SETXATTR_LIKE(name)                                                              \
    int name(const char* path, const char* attribute, const void* value, size_t size, int flags) \
    {                                                                                    \
        static int (*real)(const char*, const char*, const void*, size_t, int);          \
        if (!real)                                                                       \
            real = (int (*)(const char*, const char*, const void*, size_t, int))next(#name); \
        const int result = real(path, attribute, value, size, flags);                    \
        LOGGED(#name, AT_FDCWD, path, AT_FDCWD, NULL, flags, 0);                         \
        return result;                                                                   \
    }
SETXATTR_LIKE(setxattr)
SETXATTR_LIKE(lsetxattr)

int fsetxattr(int fd, const char* attribute, const void* value, size_t size, int flags)
{
    static int (*real)(int, const char*, const void*, size_t, int);
    if (!real)
        real = (int (*)(int, const char*, const void*, size_t, int))next("fsetxattr");
    const int result = real(fd, attribute, value, size, flags);
    char place[PATH_MAX];
    descriptorName(fd, place, sizeof place);
    LOGGED("fsetxattr", AT_FDCWD, place, AT_FDCWD, NULL, flags, 0);
    return result;
}

// A socket bound to a name in the file system makes that name.
int bind(int fd, const struct sockaddr* address, socklen_t length)
{
    static int (*real)(int, const struct sockaddr*, socklen_t);
    if (!real)
        real = (int (*)(int, const struct sockaddr*, socklen_t))next("bind");
    const int result = real(fd, address, length);
    if (address && address->sa_family == AF_UNIX && length > offsetof(struct sockaddr_un, sun_path)) {
        const struct sockaddr_un* named = (const struct sockaddr_un*)address;
        const size_t room = length - offsetof(struct sockaddr_un, sun_path);
        if (named->sun_path[0]) {
            char path[sizeof named->sun_path + 1];
            const size_t size = room < sizeof named->sun_path ? room : sizeof named->sun_path;
            memcpy(path, named->sun_path, size);
            path[size] = '\0';
            LOGGED("bind", AT_FDCWD, path, AT_FDCWD, NULL, 0, 0);
        }
    }
    return result;
}

// openat2 and renameat2 reached through syscall(), as a program without a
// libc function for them calls them.
long syscall(long number, ...)
{
    va_list arguments;
    va_start(arguments, number);
    long a[6];
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg(arguments, long);
    va_end(arguments);
    const long result = rawSyscall()(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    const int error = errno;
    if (number == SYS_openat2 && a[2]) {
        const int flags = (int)((const struct open_how*)a[2])->flags;
        if (writes(flags) || wantsReads())
            traced("openat2", result, error, (int)a[0], (const char*)a[1], AT_FDCWD, NULL, flags, 1);
    } else if (number == SYS_renameat2) {
        traced("renameat2", result, error, (int)a[0], (const char*)a[1], (int)a[2], (const char*)a[3], a[4], 0);
    }
    errno = error;
    return result;
}

__attribute__((constructor)) static void announceLoaded(void)
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    program[length > 0 ? length : 0] = '\0';
    writeLine("loaded", 0, 0, program, "", 0, "", "", "");
}

// ---- looks at a name that is not there

static void probed(const char* call, int result, int dirfd, const char* path)
{
    const int error = errno;
    if (result < 0 && (error == ENOENT || error == ENOTDIR) && path && wantsReads()) {
        resolvingFailure = 1;
        traced(call, result, error, dirfd, path, AT_FDCWD, NULL, 0, 0);
        resolvingFailure = 0;
    }
    errno = error;
}

#define STAT_LIKE(name, type)                                                            \
    int name(const char* path, type* info)                                               \
    {                                                                                    \
        static int (*real)(const char*, type*);                                          \
        if (!real)                                                                       \
            real = (int (*)(const char*, type*))next(#name);                             \
        const int result = real(path, info);                                             \
        probed(#name, result, AT_FDCWD, path);                                           \
        return result;                                                                   \
    }
STAT_LIKE(stat, struct stat)
STAT_LIKE(lstat, struct stat)
STAT_LIKE(stat64, struct stat64)
STAT_LIKE(lstat64, struct stat64)

#define FSTATAT_LIKE(name, type)                                                         \
    int name(int dirfd, const char* path, type* info, int flags)                         \
    {                                                                                    \
        static int (*real)(int, const char*, type*, int);                                \
        if (!real)                                                                       \
            real = (int (*)(int, const char*, type*, int))next(#name);                   \
        const int result = real(dirfd, path, info, flags);                               \
        probed(#name, result, dirfd, path);                                              \
        return result;                                                                   \
    }
FSTATAT_LIKE(fstatat, struct stat)
FSTATAT_LIKE(fstatat64, struct stat64)

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* info)
{
    static int (*real)(int, const char*, int, unsigned int, struct statx*);
    if (!real)
        real = (int (*)(int, const char*, int, unsigned int, struct statx*))next("statx");
    const int result = real(dirfd, path, flags, mask, info);
    probed("statx", result, dirfd, path);
    return result;
}

int access(const char* path, int mode)
{
    static int (*real)(const char*, int);
    if (!real)
        real = (int (*)(const char*, int))next("access");
    const int result = real(path, mode);
    probed("access", result, AT_FDCWD, path);
    return result;
}

int faccessat(int dirfd, const char* path, int mode, int flags)
{
    static int (*real)(int, const char*, int, int);
    if (!real)
        real = (int (*)(int, const char*, int, int))next("faccessat");
    const int result = real(dirfd, path, mode, flags);
    probed("faccessat", result, dirfd, path);
    return result;
}
