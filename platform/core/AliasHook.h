// File items ask this hook whether a path is an alias file and where it points.
// The alias format lives in platform/system, which sits above this layer and
// installs its reader at start-up; until then only symbolic links count as aliases.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kx {

// Returns the target path when `path` is an alias file of ours, nothing otherwise.
using AliasReader = std::function<std::optional<QString>(const QString& path)>;

void setAliasReader(AliasReader reader);

// The installed reader's answer; nothing when no reader is installed.
std::optional<QString> readAlias(const QString& path);

} // namespace kx
