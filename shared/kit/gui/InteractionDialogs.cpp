#include "shared/kit/gui/InteractionDialogs.h"

#include "shared/kit/ModalAlert.h"
#include "shared/kit/gui/DebugOptions.h"

#include "platform/ui/interaction/Interaction.h"

#include <QWidget>

namespace Tarnkit {

MessageDialog::Button InteractionDialogService::show(const MessageDialog& dialog, QObject* parentWindow)
{
    auto* parent = qobject_cast<QWidget*>(parentWindow);
    return kx::ui::Interaction::current()->showMessageDialog(dialog, parent);
}

void installInteractionDialogs()
{
    setDialogService(std::make_shared<InteractionDialogService>());
    setModalAlertHandler([](const QString& message) {
        kx::ui::Alert alert;
        alert.messageText = message;
        kx::ui::Interaction::current()->runAlert(alert, nullptr);
    });
    setDebugOptionsPrompt(askDebugOptions);
}

void removeInteractionDialogs()
{
    setDialogService(nullptr);
    setModalAlertHandler({});
    setDebugOptionsPrompt({});
}

} // namespace Tarnkit
