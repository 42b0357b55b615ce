// expect: unlink
#include <unistd.h>
// unlink stands only in the macro body, not at the call.
#define KX_ZAP(p) unlink(p)
int spelling(const char* path) { return KX_ZAP(path); }
