// Loaded with LD_PRELOAD into every test program and what it starts (see
// cmake/GoogleTestCaseRun.cmake): each symbolic link made whose target lies
// outside the folders in KXTEST_LINK_ROOTS (colon-separated, real paths:
// the suite's temporary folder, the build's toolbox) is written to the file
// KXTEST_LINK_LOG as "<link>\t<target>\t<where the target leads>", one line
// in one write. The link is made all the same: the suite fails on the
// line, so that a link a test plants leads to a victim in its own folder
// however it was made (QFile::link, ln -s, a helper of the test's).
//
// It also keeps GoogleTest's captured output (CaptureStdout, CaptureStderr)
// out of the machine's /tmp, where googletest 1.12 makes it by a fixed path:
// with KXTEST_CAPTURED_STREAMS set, the file that path names is made, opened
// and removed in TMPDIR instead (the sandbox's, or the suite's temporary
// folder), which the runs as another user may write too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Drops "." and empty parts and takes back a part for each "..", in place.
static void normalise(char* path)
{
    char out[PATH_MAX * 2];
    size_t length = 0;
    const char* part = path;
    while (*part) {
        while (*part == '/')
            ++part;
        const char* end = part;
        while (*end && *end != '/')
            ++end;
        const size_t size = (size_t)(end - part);
        if (size == 0 || (size == 1 && part[0] == '.')) {
            // nothing
        } else if (size == 2 && part[0] == '.' && part[1] == '.') {
            while (length > 0 && out[length - 1] != '/')
                --length;
            if (length > 0)
                --length;
        } else if (length + 1 + size < sizeof out) {
            out[length++] = '/';
            memcpy(out + length, part, size);
            length += size;
        }
        part = end;
    }
    if (length == 0)
        out[length++] = '/';
    out[length] = '\0';
    memcpy(path, out, length + 1);
}

static int beneath(const char* path, const char* root, size_t rootLength)
{
    return rootLength > 0 && strncmp(path, root, rootLength) == 0
        && (path[rootLength] == '/' || path[rootLength] == '\0' || root[rootLength - 1] == '/');
}

// The folder a link at `link` (relative to `dirfd`) lies in, as a real path.
static int folderOf(int dirfd, const char* link, char* folder)
{
    char whole[PATH_MAX * 2];
    if (link[0] == '/') {
        snprintf(whole, sizeof whole, "%s", link);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return -1;
        } else {
            char fdPath[64];
            snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", dirfd);
            const ssize_t size = readlink(fdPath, base, sizeof base - 1);
            if (size < 0)
                return -1;
            base[size] = '\0';
        }
        snprintf(whole, sizeof whole, "%s/%s", base, link);
    }
    char* slash = strrchr(whole, '/');
    if (slash == whole)
        slash[1] = '\0';
    else if (slash)
        *slash = '\0';
    return realpath(whole, folder) ? 0 : -1;
}

static void judge(const char* target, int dirfd, const char* link)
{
    const char* roots = getenv("KXTEST_LINK_ROOTS");
    const char* log = getenv("KXTEST_LINK_LOG");
    if (!roots || !log || !*log)
        return;
    const int saved = errno;
    char folder[PATH_MAX];
    if (folderOf(dirfd, link, folder) != 0) {
        errno = saved;
        return;   // no folder there: the link cannot be made
    }
    char leads[PATH_MAX * 3];
    if (target[0] == '/')
        snprintf(leads, sizeof leads, "%s", target);
    else
        snprintf(leads, sizeof leads, "%s/%s", folder, target);
    normalise(leads);
    for (const char* root = roots; *root;) {
        const char* end = strchr(root, ':');
        const size_t size = end ? (size_t)(end - root) : strlen(root);
        if (beneath(leads, root, size)) {
            errno = saved;
            return;
        }
        root += size;
        if (*root == ':')
            ++root;
    }
    char line[PATH_MAX * 6];
    const int size = snprintf(line, sizeof line, "%s/%s\t%s\t%s\n", folder, strrchr(link, '/') ? strrchr(link, '/') + 1 : link,
                              target, leads);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        if (size > 0 && write(fd, line, (size_t)size < sizeof line ? (size_t)size : sizeof line - 1) < 0) {
            // Nothing to do: the suite then misses one line.
        }
        close(fd);
    }
    errno = saved;
}

int symlink(const char* target, const char* link)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "symlink");
    judge(target, AT_FDCWD, link);
    return real(target, link);
}

int symlinkat(const char* target, int dirfd, const char* link)
{
    static int (*real)(const char*, int, const char*);
    if (!real)
        real = (int (*)(const char*, int, const char*))dlsym(RTLD_NEXT, "symlinkat");
    judge(target, dirfd, link);
    return real(target, dirfd, link);
}

static const char kCaptured[] = "/tmp/gtest_captured_stream.";

// The place in TMPDIR of a captured stream's path, or the path itself.
static const char* captured(const char* path, char* moved, size_t size)
{
    const char* wanted = getenv("KXTEST_CAPTURED_STREAMS");
    const char* folder = getenv("TMPDIR");
    if (!path || !wanted || !folder || !*folder || strncmp(path, kCaptured, sizeof kCaptured - 1) != 0)
        return path;
    const int length = snprintf(moved, size, "%s/%s", folder, path + 5);
    return length > 0 && (size_t)length < size ? moved : path;
}

int mkstemp(char* template)
{
    static int (*real)(char*);
    if (!real)
        real = (int (*)(char*))dlsym(RTLD_NEXT, "mkstemp");
    char moved[PATH_MAX];
    const char* place = captured(template, moved, sizeof moved);
    if (place == template)
        return real(template);
    // The random letters it chose, back in the caller's name, which is of
    // the same length.
    const int fd = real(moved);
    if (fd >= 0)
        memcpy(template + strlen(template) - 6, moved + strlen(moved) - 6, 6);
    return fd;
}

FILE* fopen(const char* path, const char* mode)
{
    static FILE* (*real)(const char*, const char*);
    if (!real)
        real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    char moved[PATH_MAX];
    return real(captured(path, moved, sizeof moved), mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static FILE* (*real)(const char*, const char*);
    if (!real)
        real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
    char moved[PATH_MAX];
    return real(captured(path, moved, sizeof moved), mode);
}

int remove(const char* path)
{
    static int (*real)(const char*);
    if (!real)
        real = (int (*)(const char*))dlsym(RTLD_NEXT, "remove");
    char moved[PATH_MAX];
    return real(captured(path, moved, sizeof moved));
}
