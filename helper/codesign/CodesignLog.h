// Where the signing and checking steps write: the run's log lines under a
// step's key, whether the detail lines (-LSC) are wanted, and tagged lines on
// standard output. One place, so the steps need not know the application
// object's output machinery.
#pragma once

#include <QString>
#include <QStringList>

namespace kxhelper::codesignLog {

void printMessage(const QString& key, const QString& text);
// The run's -LSC option.
bool listCodeSigning();
// One tagged line straight to standard output, outside the session log; the
// values are escaped.
void printTagged(const QString& tag, const QStringList& values);

} // namespace kxhelper::codesignLog
