// Collects the system-log lines a test provokes.
#pragma once

#include "platform/core/SystemLog.h"

#include <QStringList>

namespace kxtest {

class LogCapture {
public:
    LogCapture()
    {
        kx::SystemLog::setSink([this](const QString& line) { lines.append(line); });
    }
    ~LogCapture() { kx::SystemLog::setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;
};

} // namespace kxtest
