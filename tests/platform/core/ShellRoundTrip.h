// A check that an escaper's output, placed in a bash command line, reads back
// as the original text. Every escaper of paths or words for command lines
// (file items' shell paths and the ones built on them) runs it over the same
// hostile names.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kxtest {

// Names with spaces, quotes, $, backticks, tabs, line ends, globs, UTF-8 and more.
QStringList hostileShellNames();

// Runs `bash -c "printf '%s\0' <escaped texts>"` and compares the NUL-separated
// output with the texts; adds a test failure per mismatch.
void expectShellRoundTrip(const std::function<QString(const QString&)>& escape, const QStringList& texts);

} // namespace kxtest
