// The last component of a path built from outside text (an application's
// Info.plist values, a name template filled from them): whatever the text
// holds, the result names one entry inside the folder it is joined to.
#pragma once

#include <QString>

namespace kx {

// "/" and NUL become `replacement`; "_" stands in when `replacement` is empty
// or would itself break the component (it holds "/" or NUL). A result of "."
// or ".." becomes "_". Everything else, an empty name included, is unchanged,
// so names that are already safe keep their exact text.
QString safePathComponent(const QString& name, const QString& replacement);

} // namespace kx
