// The smallest setting of a benchmark: KX_BENCH_SMALLEST=1 (the test run of
// every bench) shrinks its sizes, iterations and repetitions, so that a bench
// that no longer builds or runs fails the tests; its figures mean nothing
// then. Read at static initialisation too, where benchmarks are registered.
#pragma once

#include <cstdlib>
#include <cstring>

namespace kxbench {

inline bool smallest()
{
    static const bool on = [] {
        const char* value = std::getenv("KX_BENCH_SMALLEST");
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}

// `full` normally, `small` in the smallest setting.
template <typename Number>
Number sized(Number full, Number small)
{
    return smallest() ? small : full;
}

// A benchmark's fixed iteration and repetition counts: one each in the
// smallest setting.
inline int iterations(int full) { return sized(full, 1); }
inline int repetitions(int full) { return sized(full, 1); }

} // namespace kxbench
