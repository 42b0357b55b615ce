// The kit's dialogs shown through the GUI's interaction service: its message
// dialogs (DialogService), its plain modal alert and the launch debug-options
// prompt. The GUI installs this at start-up; the console helper never links it.
#pragma once

#include "shared/kit/MessageDialog.h"

namespace Tarnkit {

class InteractionDialogService : public DialogService {
public:
    // A parent that is a widget gets the dialog as a sheet on its window;
    // anything else, or none, an application-modal dialog.
    MessageDialog::Button show(const MessageDialog& dialog, QObject* parentWindow) override;
};

// Installs the service, the modal alert and the debug-options prompt.
void installInteractionDialogs();
// Takes all three away again (the kit's defaults come back).
void removeInteractionDialogs();

} // namespace Tarnkit
