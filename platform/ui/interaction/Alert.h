// A plain alert: a message, an informative text, buttons in the order they
// were added, a style, an optional suppression check box and an optional
// accessory widget. It answers the modal response of the button pressed: the
// first button 1000, the second 1001, the third 1002, counted over every
// button added, hidden ones included (a hidden button keeps its number).
#pragma once

#include "platform/ui/interaction/ModalResponse.h"

#include <QList>
#include <QString>

class QWidget;

namespace kx::ui {

struct Alert {
    // The native alert styles by number.
    enum class Style { Warning = 0, Informational = 1, Critical = 2 };
    struct Button {
        QString title;
        bool hidden = false;
        // A key that presses the button ("Cmd+C", either notation of
        // KeyboardShortcut); empty: none beyond the alert's own.
        QString keyEquivalent = {};
    };

    QString messageText;
    QString informativeText;
    // None added: one "OK" button, as the native alert has.
    QList<Button> buttons;
    Style style = Style::Warning;
    bool showsSuppressionButton = false;
    // Empty: "Do not show this message again".
    QString suppressionButtonTitle;
    bool suppressionChecked = false;
    // Placed between the texts and the buttons while the alert shows, then given
    // back to its previous parent; the caller keeps owning it.
    QWidget* accessoryView = nullptr;

    // The buttons as shown: the added ones, or the one "OK".
    QList<Button> effectiveButtons() const
    {
        return buttons.isEmpty() ? QList<Button>{{QStringLiteral("OK"), false}} : buttons;
    }
    QString effectiveSuppressionTitle() const
    {
        return suppressionButtonTitle.isEmpty() ? QStringLiteral("Do not show this message again")
                                                : suppressionButtonTitle;
    }
};

struct AlertResult {
    int response = ModalResponse::FirstButton;
    bool suppressionChecked = false;
};

} // namespace kx::ui
