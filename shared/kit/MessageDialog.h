// The message dialog the kit's error boxes are built on, as a service: the
// kit fills in a MessageDialog and asks the installed DialogService to show
// it and say which button was pressed. The GUI installs the adapter over its
// interaction service at start-up (shared/kit/gui/InteractionDialogs.h), which
// tests script. The console helper installs none, and then no box is shown at all
// (its standard output belongs to the GUI as a protocol).
#pragma once

#include "platform/core/MessageDialog.h"

#include <QString>

#include <memory>

class QObject;

namespace Tarnkit {

// The framework's message dialog; the kit keeps its name for it.
using MessageDialog = kx::MessageDialog;

class DialogService {
public:
    virtual ~DialogService() = default;
    // Shows the dialog and waits for the user: application-modally without a
    // parent window, as a sheet on `parentWindow` otherwise. Called on the
    // main thread only. Answers the pressed button.
    virtual MessageDialog::Button show(const MessageDialog& dialog, QObject* parentWindow) = 0;
};

// Installs the service (none: no dialogs are shown).
void setDialogService(std::shared_ptr<DialogService> service);
std::shared_ptr<DialogService> dialogService();

// Shows through the installed service; Button::None when there is none.
MessageDialog::Button showMessageDialog(const MessageDialog& dialog, QObject* parentWindow = nullptr);

} // namespace Tarnkit
