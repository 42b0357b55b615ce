// expect: syscall
#include <sys/syscall.h>
#include <unistd.h>
// SYS_unlink picks the operation by number, without the unlink() wrapper.
long spelling(const char* path) { return syscall(SYS_unlink, path); }
