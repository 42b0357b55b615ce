// An open panel: chooses existing files, folders or both, one or several.
#pragma once

#include "platform/ui/interaction/FilePanel.h"

namespace kx::ui {

struct OpenPanel : FilePanel {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool resolvesAliases = true;
    bool allowsMultipleSelection = false;

    // The chosen items as the panel answers them: with aliases resolved, our
    // alias files stand for the items they point at (one that no longer finds
    // its item stays itself).
    QStringList answeredPaths(const QStringList& chosen) const;
};

} // namespace kx::ui
