/*
 * Fades views by setting their opacity from the clock, frame by frame. add() stores a track in a
 * shared list, applies it at once and starts the frame timer if it is needed. tick() works out
 * each opacity from the time elapsed, not from the previous frame, so a late frame doesn't
 * lengthen a fade; it also removes ended tracks and stops the timer once the list is empty.
 */
#include "app/controls/views/LayerOpacityTrack.h"

#include "platform/core/Clock.h"
#include "platform/core/Timer.h"
#include "platform/ui/appkit/NativeView.h"

#include <algorithm>

namespace {
constexpr int kFrameMilliseconds = 16;
}

double LayerOpacityTrack::mediaTime()
{
    return double(kx::Clock::current().microseconds()) / 1'000'000.0;
}

std::vector<LayerOpacityTrack::Track>& LayerOpacityTrack::tracks()
{
    static std::vector<Track> all;
    return all;
}

kx::Timer& LayerOpacityTrack::timer()
{
    // Made on first use and never deleted, so no destructor runs for it at program exit.
    static kx::Timer* frames = [] {
        auto* made = new kx::Timer();
        made->setPeriod(kFrameMilliseconds);
        made->setAction([] { tick(); });
        return made;
    }();
    return *frames;
}

void LayerOpacityTrack::add(QWidget* view, const QString& key, double from, double to, double beginTime, double duration)
{
    if (!view)
        return;
    auto& all = tracks();
    std::erase_if(all, [&](const Track& t) { return t.view == view && t.key == key; });
    all.push_back({view, key, from, to, beginTime, duration});
    // Shows the start opacity now instead of one frame later. A track of zero duration that is
    // already due ends here, which is why the list is tested again before the timer starts.
    tick();
    if (!all.empty() && !timer().isRunning())
        timer().setMode(kx::Timer::Mode::Multiple);
}

int LayerOpacityTrack::activeCount()
{
    return int(tracks().size());
}

double LayerOpacityTrack::beginTimeOf(const QWidget* view, const QString& key)
{
    for (const Track& t : tracks())
        if (t.view == view && t.key == key)
            return t.begin;
    return -1;
}

void LayerOpacityTrack::removeAll()
{
    // Fades are cut short at their end value, so no view is left half transparent.
    for (const Track& t : tracks())
        if (t.view)
            kx::ui::appkit::setViewAlpha(t.view, t.to);
    tracks().clear();
    timer().setMode(kx::Timer::Mode::Off);
}

void LayerOpacityTrack::tick()
{
    const double now = mediaTime();
    auto& all = tracks();
    for (auto it = all.begin(); it != all.end();) {
        // The QPointer reads null once its widget is gone. erase() returns the next track, so the
        // iterator advances by hand only for tracks that stay.
        if (!it->view) {
            it = all.erase(it);
            continue;
        }
        const double elapsed = now - it->begin;
        if (elapsed >= it->duration) {
            kx::ui::appkit::setViewAlpha(it->view, it->to);
            it = all.erase(it);
            continue;
        }
        // A fade from 0 to 1 beginning at 10 s and lasting 0.5 s is at 0.4 when the time is 10.2
        // s. The division is reached only with 0 < elapsed < duration, so it can't divide by zero.
        const double progress = elapsed <= 0 ? 0.0 : elapsed / it->duration;
        kx::ui::appkit::setViewAlpha(it->view, it->from + (it->to - it->from) * progress);
        ++it;
    }
    if (all.empty() && timer().isRunning())
        timer().setMode(kx::Timer::Mode::Off);
}
