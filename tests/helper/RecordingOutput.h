// A run output that keeps what the steps print, for tests that drive the
// scan, the checks or the signing steps without the helper's application
// object: the log lines as the session log shows them (unescaped), and the
// standard-output lines as the one writer would write them.
#pragma once

#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"
#include "helper/run/HelperRun.h"

#include <QStringList>

namespace kxtest {

class RecordingOutput : public kxhelper::RunOutput {
public:
    RecordingOutput(QStringList& messages, QStringList& lines) : m_messages(messages), m_lines(lines) {}

    void printMessage(const QString& key, const QString& text) override
    {
        m_messages << kxhelper::messageLine(key, text);
    }
    void printError(const QString& key, const QString& text) override
    {
        m_lines << kxhelper::taggedLine(QStringLiteral("!E:"), {key, text});
    }
    void printPlain(const QString& text) override { m_lines << kxhelper::escapeLineValue(text); }
    void printTagged(const QString& tag, const QStringList& values) override
    {
        m_lines << kxhelper::taggedLine(tag, values);
    }

private:
    QStringList& m_messages;
    QStringList& m_lines;
};

} // namespace kxtest
