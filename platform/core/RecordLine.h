// Records for whoever started the program (its tests, with no screen or
// desktop to look at): one JSON line appended to the file an environment
// variable names, in one write on an append descriptor, so the lines of
// several processes never interleave.
#pragma once

#include <QJsonObject>
#include <QString>

namespace kx {

// Appends `object` to the file `variable` names. True when it is unset or the
// line was written; otherwise false with `error` saying why.
bool appendRecordLine(const char* variable, const QJsonObject& object, QString* error = nullptr);

} // namespace kx
