// A log that takes lines: what a job writes into the log of the window it
// runs for. The window log implements it; code without widgets (the job
// queue and its records) writes through it and never sees the window.
#pragma once

#include <QString>

class LineLog {
public:
    virtual ~LineLog() = default;

    // One entry with the time column: ticks since the log's start.
    virtual void append(const QString& text) = 0;
    // One entry with a label column; a duration of exactly -1 shows the ticks
    // elapsed since the log's start.
    virtual void append(const QString& label, const QString& text, double duration) = 0;
};
