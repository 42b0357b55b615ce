// Where the signing and checking steps write their log lines, and whether the
// detail lines (-LSC) are wanted: one place, so the steps need not know the
// application object.
#pragma once

#include <QString>

#include <functional>

namespace kxhelper::codesignLog {

void printMessage(const QString& key, const QString& text);
bool listCodeSigning();
// One line straight to standard output, outside the session log.
void printLine(const QString& line);

// Tests: where printLine goes instead of standard output; empty puts it back.
using LineWriter = std::function<void(const QString& line)>;
void setLineWriter(LineWriter writer);

} // namespace kxhelper::codesignLog
