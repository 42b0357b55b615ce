// Short forms of paths for the interface and the logs: "~" for the home folder
// and a breadcrumb form for labels. Letter case is ignored in every comparison.
#pragma once

#include <QString>

namespace Tarnkit {

// The path with a leading home folder shown as "~". Only the home folder
// itself or a path inside it is shortened: "/Users/anna/x" and
// "/Volumes/X/Users/ann/y" stay as they are for the home folder /Users/ann.
// The home folder is read on the first call and kept for the run.
QString shortpath(const QString& path);

// The short path with its parts joined by " ‣ ": a trailing ":" dropped, ":"
// read as "/", a leading "/Volumes/" or "/" dropped.
QString prettyPath(const QString& path);

// The path without `ancestor` when it begins with it; unchanged otherwise. No
// separator is added or removed.
QString pathRemoveAncestors(const QString& path, const QString& ancestor);

} // namespace Tarnkit
