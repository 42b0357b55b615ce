// A plain alert: a message, an informative text, buttons in the order they
// were added, a style, an optional suppression check box and an optional
// accessory widget. It answers the modal response of the button pressed: the
// first button 1000, the second 1001, the third 1002, counted over every
// button added, hidden ones included (a hidden button keeps its number).
//
// Its texts are plain text, whatever they hold. An alert closed by anything
// but one of its buttons (Escape, the window closing, a quit, a signal)
// answers its safe button, the one that writes, removes, imports, submits
// and signs nothing; one without any answers Abort, never a button that acts.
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
        // What a close without a click answers (safeButton).
        bool safe = false;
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
    // The number among effectiveButtons of the safe button: the one marked
    // safe, else one titled "Cancel", else one that Escape presses, else a
    // lone button; -1 when none is. A hidden button is never it.
    int safeButton() const
    {
        const QList<Button> shown = effectiveButtons();
        const auto first = [&shown](const auto& is) {
            for (int i = 0; i < shown.size(); ++i)
                if (!shown[i].hidden && is(shown[i]))
                    return i;
            return -1;
        };
        for (const auto& is : {+[](const Button& b) { return b.safe; },
                               +[](const Button& b) { return b.title == QStringLiteral("Cancel"); },
                               +[](const Button& b) { return b.keyEquivalent == QStringLiteral("Escape"); }}) {
            if (const int found = first(is); found >= 0)
                return found;
        }
        int visible = -1;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].hidden)
                continue;
            if (visible >= 0)
                return -1;
            visible = i;
        }
        return visible;
    }
    // What a close without a click answers: the safe button's response, or
    // Abort.
    int closedResponse() const
    {
        const int safe = safeButton();
        return safe >= 0 ? ModalResponse::FirstButton + safe : ModalResponse::Abort;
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
