// expect: openat
// AT_FDCWD spelled as its value: a path walked from the working folder.
#include <fcntl.h>
int spelling(const char* path) { return openat(-100, path, O_WRONLY | O_CREAT, 0644); }
