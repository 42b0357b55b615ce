// Loaded into a run under test with LD_PRELOAD: writes one line for each call
// that makes, writes, renames, removes or links a name, so a test can learn
// every place the run touched without being told a list of them. Children
// inherit the environment, so a whole run (the helper and the tools it
// starts) writes to one log.
//
// KX_TRACE_LOG names the log, appended to by every process. KX_TRACE_READS=1
// also logs opens for reading (and opendir), for a test that asks whether a
// run read through a link. Each line holds, separated by tabs:
//   pid  call  result  errno  path  second-path  flags  real  second-real
// where a path relative to a directory descriptor is made whole through
// /proc/self/fd, and "real" is where the call landed with every link
// resolved (the descriptor an open returned, else the resolved parent with
// the last name), for a call that did not fail. Tabs, newlines and
// backslashes in names are written as \t, \n and \\.
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static __thread int tracing;

static void* next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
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
                      const char* real, const char* secondReal)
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
    line[at++] = '\n';
    // Opened for each line: a run may close every descriptor it did not open.
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    ssize_t written = syscall(SYS_write, fd, line, at);
    (void)written;
    syscall(SYS_close, fd);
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
    char whole[PATH_MAX], secondWhole[PATH_MAX], real[PATH_MAX] = "", secondReal[PATH_MAX] = "";
    wholePath(dirfd, path, whole, sizeof whole);
    wholePath(secondDirfd, second, secondWhole, sizeof secondWhole);
    if (result >= 0) {
        if (returnsDescriptor)
            descriptorPlace((int)result, real, sizeof real);
        else
            realPlace(whole, real, sizeof real);
        realPlace(secondWhole, secondReal, sizeof secondReal);
    }
    writeLine(call, result, error, whole, secondWhole, flags, real, secondReal);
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
