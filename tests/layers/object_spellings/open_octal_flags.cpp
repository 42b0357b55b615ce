// expect: open
// O_WRONLY | O_CREAT | O_TRUNC written as a number.
#include <fcntl.h>
int spelling(const char* path) { return ::open(path, 01101, 0644); }
