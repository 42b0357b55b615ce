// expect: fopen
#include <stdio.h>
int spelling(const char* path)
{
    // Mode "w" creates a missing file and empties an existing one.
    FILE* f = fopen(path, "w");
    return f ? fclose(f) : -1;
}
