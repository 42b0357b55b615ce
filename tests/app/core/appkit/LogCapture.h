// Captures the system log's lines for the length of a test.
#pragma once

#include "platform/core/SystemLog.h"

#include <QStringList>

namespace kxtest {

class LogCapture {
public:
    LogCapture()
    {
        kx::SystemLog::setSink([this](const QString& line) { m_lines << line; });
    }
    ~LogCapture() { kx::SystemLog::setSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

} // namespace kxtest
