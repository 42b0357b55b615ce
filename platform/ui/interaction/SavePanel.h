// A save panel: chooses the name and folder of a file to write.
#pragma once

#include "platform/ui/interaction/FilePanel.h"

class QWidget;

namespace kx::ui {

struct SavePanel : FilePanel {
    bool canCreateDirectories = true;
    bool canSelectHiddenExtension = false;   // the user may switch the extension's visibility
    bool extensionHidden = false;            // the switch's first state
    QString nameFieldStringValue;            // the suggested name
    bool showsTagField = false;
    QStringList tagNames;
    // Placed at the bottom of the panel while it shows, then given back to its
    // previous parent; the caller keeps owning it.
    QWidget* accessoryView = nullptr;
};

} // namespace kx::ui
