// NSAlert over the interaction service: message and informative text, buttons
// in the order they are added (each answers setHidden:, so a hidden button
// keeps its number), the style (0 warning, 1 informational, 2 critical).
// runModal waits for the answer; beginSheetModalForWindow:completionHandler:
// asks as a sheet on the window and calls the completion (a
// std::function<void(qint64)> in the value) with the response from the event
// loop, at the framework's event boundary. Responses: 1000, 1001, 1002 for
// the first three buttons. The suppression check box shows when asked
// (setShowsSuppressionButton:); its button carries a title and a state (0 or
// 1), which holds the box as the user left it once the answer is in.
#pragma once

#include "platform/foundation/NativeObject.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/ModalCompletion.h"

#include <functional>

namespace kx::ui::appkit {

class NSAlert : public kx::ns::NativeObject {
public:
    using Completion = kx::ui::ModalCompletion;

    static const kx::ns::Class* objectClass();
    static kx::ns::Ref<NSAlert> make();

    kx::ui::Alert alert() const;
    void setMessageText(const QString& text) { m_alert.messageText = text; }
    void setInformativeText(const QString& text) { m_alert.informativeText = text; }
    void setStyle(int style);
    // The button object's handle.
    kx::ns::Handle addButton(const QString& title);
    const QList<kx::ns::Ref<kx::ns::Object>>& buttons() const { return m_buttons; }
    bool showsSuppressionButton() const { return m_alert.showsSuppressionButton; }
    void setShowsSuppressionButton(bool shows) { m_alert.showsSuppressionButton = shows; }
    // The check box's button object, made on first ask and kept.
    kx::ns::Handle suppressionButton() const;

    qint64 runModal() const;
    void beginSheet(kx::ns::Handle window, Completion completion) const;

private:
    NSAlert();
    // The box as the user left it, written back into its button.
    void takeSuppressionState(bool checked) const;

    kx::ui::Alert m_alert;
    QList<kx::ns::Ref<kx::ns::Object>> m_buttons;
    mutable kx::ns::Ref<kx::ns::Object> m_suppression;
};

void installAlertMessages();

} // namespace kx::ui::appkit
