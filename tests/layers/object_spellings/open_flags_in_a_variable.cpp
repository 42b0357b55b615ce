// expect: open
// The flags that make it a write are held apart from the call.
#include <fcntl.h>
int spelling(const char* path, bool create)
{
    int flags = O_WRONLY;
    if (create)
        flags |= O_CREAT;
    return ::open(path, flags, 0644);
}
