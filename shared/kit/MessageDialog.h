// The message dialog the kit's error boxes are built on, as a service: the
// kit fills in a MessageDialog and asks the installed DialogService to show
// it and say which button was pressed. The GUI installs its widget dialog at
// start-up; tests install one that records the dialog and presses a chosen
// button. The console helper installs none, and then no box is shown at all
// (its standard output belongs to the GUI as a protocol).
#pragma once

#include <QString>

#include <memory>

class QObject;

namespace Tarnkit {

struct MessageDialog {
    enum class Icon { Note, Caution, Stop };
    enum class Button { None, Action, Alternate, Cancel };
    struct ButtonFace {
        QString caption;
        bool visible = false;
    };

    QString title;
    QString message;
    QString explanation;
    Icon icon = Icon::Note;
    // The action button is the default one; the others show only when made visible.
    ButtonFace actionButton{QStringLiteral("OK"), true};
    ButtonFace alternateButton{QStringLiteral("Don't Save"), false};
    ButtonFace cancelButton{QStringLiteral("Cancel"), false};
};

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
