// A figure set against its floor or peer in alternating pairs within one run:
// the measured step, then the other, again and again, each pair's ratio taken
// at once, so that the median ratio holds while a shared machine's speed
// drifts. The counters carry both medians, the median ratio, the cores this
// process may run on and the load average when the pairs began.
#pragma once

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sched.h>
#include <string>
#include <vector>

namespace kxbench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The processors this process may be scheduled on (a taskset narrows them).
inline int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

// The median of a figure's values with their least and greatest.
struct Spread {
    double median = 0.0;
    double least = 0.0;
    double most = 0.0;
};

inline Spread spread(const std::vector<double>& values)
{
    if (values.empty())
        return {};
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return {median(values), *least, *most};
}

// The values' median as the counter <name>, their least and greatest as
// <name>_min and <name>_max.
inline Spread setSpread(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    const Spread figures = spread(values);
    state.counters[name] = figures.median;
    state.counters[name + "_min"] = figures.least;
    state.counters[name + "_max"] = figures.most;
    return figures;
}

// Runs `pairs` pairs of `measured` and `reference` (each returns its own
// time in milliseconds) and records them as <name>_ms, <peer>_ms and
// <name>_over_<peer>, with cores and load. The iteration time is the
// measured step's median.
inline void runPairs(benchmark::State& state, int pairs, const std::string& name, const std::function<double()>& measured,
                     const std::string& peer, const std::function<double()>& reference)
{
    pairs = sized(pairs, 1);
    double load[1] = {0.0};
    getloadavg(load, 1);
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        // Which goes first alternates, so neither always meets a warmer cache.
        double a = 0.0;
        double b = 0.0;
        if (i % 2 == 0) {
            a = measured();
            b = reference();
        } else {
            b = reference();
            a = measured();
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(b > 0.0 ? a / b : 0.0);
    }
    state.SetIterationTime(median(ours) / 1e3);
    state.counters[name + "_ms"] = median(ours);
    state.counters[peer + "_ms"] = median(theirs);
    state.counters[name + "_over_" + peer] = median(ratios);
    state.counters["cores"] = usableCores();
    state.counters["load"] = load[0];
}

} // namespace kxbench
