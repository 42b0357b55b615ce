// expect: nothing
// The standard library's atomic wait makes its futex system call itself.
#include <atomic>
void spelling(std::atomic<int>& flag)
{
    flag.wait(0);
    flag.notify_all();
}
