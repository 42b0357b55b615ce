// The helper's run log as the shared variants reach it: one line of a short
// key naming the step and a text. The helper's application object registers
// where the lines go (its session log, echoed to standard output with -v);
// until then they go to the system log.
#pragma once

#include <QString>

#include <functional>

namespace kxhelper {

using PrintMessageHandler = std::function<void(const QString& key, const QString& text)>;

// An empty handler puts the system log back.
void setPrintMessageHandler(PrintMessageHandler handler);
void printMessage(const QString& key, const QString& text);

// The key and ":" (no ":" for an empty key) padded with blanks or cut to 20
// characters, one blank, then the text.
QString messageLine(const QString& key, const QString& text);

} // namespace kxhelper
