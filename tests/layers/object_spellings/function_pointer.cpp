// expect: rename
#include <cstdio>
int spelling(const char* from, const char* to)
{
    // rename is named only here; the call goes through the pointer.
    int (*move)(const char*, const char*) = &::rename;
    return move(from, to);
}
