// What every GUI benchmark's main does around its own set-up: offscreen Qt
// unless told otherwise, a throwaway HOME and emulated root, the framework's
// look, optionally the framework's application object, then the runs.
#pragma once

#include "platform/core/ManualClock.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/art/Look.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchFolder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kxbench {

// Delivers what is pending, deferred deletions included, so a measured step
// ends with the work it queued.
inline void flush()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window closed in the last case is let go by a call still queued for the
// loop: delivered before the application object goes, while everything its
// widgets need still exists, not from the static list at exit after it has
// gone. Three rounds, as letting one go can close and queue others.
inline void letGoOfClosedWindows()
{
    for (int round = 0; round < 3; ++round)
        flush();
}

// The one manual clock of a benchmark program, for benches that step time.
inline kx::ManualClock& manualClock()
{
    static kx::ManualClock clock;
    return clock;
}

// Offscreen Qt unless told otherwise, and the sandbox as HOME and emulated
// root: before the application object is made.
inline void useBenchSandbox(const QTemporaryDir& sandbox)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString folder = ownFolder(sandbox);
    ::setenv("HOME", QFile::encodeName(folder).constData(), 1);
    ::setenv("KX_ROOT", QFile::encodeName(folder).constData(), 1);
}

// Times `step` once per iteration as the iteration's manual time, and records
// the median step (the upper of two middles) in milliseconds as median_ms.
template <typename Step>
void timeStepsForMedian(benchmark::State& state, Step&& step)
{
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        step();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples.empty() ? 0.0 : samples[samples.size() / 2];
}

enum class FrameworkApplication { without, with };

template <typename SetUp>
int runGuiBenchmarks(int argc, char** argv, FrameworkApplication framework, SetUp&& setUp)
{
    QTemporaryDir sandbox;
    useBenchSandbox(sandbox);
    QApplication application(argc, argv);
    kx::ui::installLook(application);
    std::optional<kx::ui::Application> app;
    if (framework == FrameworkApplication::with)
        app.emplace();
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    letGoOfClosedWindows();
    return 0;
}

} // namespace kxbench
