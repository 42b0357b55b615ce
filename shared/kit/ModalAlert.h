// A plain modal alert with one OK button, for the kit's few failures that the
// user must see at once. The GUI installs its dialog at start-up; the console
// helper installs none, and then the text goes to the log, because its
// standard output is read by the GUI as a protocol. Tests install a recorder.
#pragma once

#include <QString>

#include <functional>

namespace Tarnkit {

using ModalAlertHandler = std::function<void(const QString& message)>;

// An empty handler puts the log back.
void setModalAlertHandler(ModalAlertHandler handler);
// Waits until the handler returns (the dialog is dismissed).
void showModalAlert(const QString& message);

} // namespace Tarnkit
