// expect: utimensat
#include <fcntl.h>
#include <sys/stat.h>
// A null times pointer sets both timestamps to the current time.
int spelling(const char* path) { return utimensat(AT_FDCWD, path, nullptr, 0); }
