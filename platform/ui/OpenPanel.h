// An open panel: chooses existing files, folders or both, one or several.
#pragma once

#include "platform/ui/FilePanel.h"

namespace kx::ui {

struct OpenPanel : FilePanel {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool resolvesAliases = true;
    bool allowsMultipleSelection = false;
};

} // namespace kx::ui
