// Opacity animations on views' layers, timed in media time (seconds on the
// injectable clock): each track fades one view from one opacity to another,
// starting at its begin time. Before the begin time the view shows the
// start opacity (the fill reaches backwards); when a track ends it is
// removed and the view shows its model opacity, the end value. A second
// track under the same key on one view replaces the first.
//
// One repeating frame timer on the clock drives every track; it stops when
// the last track ends. Views that go meanwhile are skipped.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace kx {
class Timer;
}

class LayerOpacityTrack {
public:
    // The current media time: seconds of the clock's monotonic counter.
    static double mediaTime();

    static void add(QWidget* view, const QString& key, double from, double to, double beginTime, double duration);
    // Tracks not yet ended (tests).
    static int activeCount();
    // The begin time of the view's track under the key; -1 when none.
    static double beginTimeOf(const QWidget* view, const QString& key);
    // Drops every track, leaving each view at its end value.
    static void removeAll();

    // Sets every view's opacity for the current media time.
    static void tick();

private:
    struct Track {
        QPointer<QWidget> view;
        QString key;
        double from = 0;
        double to = 1;
        double begin = 0;
        double duration = 0;
    };
    static std::vector<Track>& tracks();
    static kx::Timer& timer();
};
