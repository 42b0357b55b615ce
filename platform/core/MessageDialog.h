// The framework's message dialog: a message, an explanation under it and up
// to three buttons, of which the action button is the default one. It is a
// value; showing it is the GUI's interaction service's business, so the
// console helper can fill one in without any widgets.
#pragma once

#include <QString>

#include <functional>

namespace kx {

struct MessageDialog {
    // The numbers are the framework's icon types, which the native alert
    // conversion reads (0 informational, 1 critical, others the warning look).
    enum class Icon { Note = 0, Caution = 1, Stop = 2, Question = 3 };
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
    // Asked while the dialog shows (may be empty): once it answers true the
    // question no longer applies, and the dialog goes away answering None.
    std::function<bool()> withdrawnWhen;
    // Asked while the dialog shows (may be empty): the explanation as what
    // it speaks of stands now, shown in place of the one above once it
    // differs, so the text answered is the one that applies then.
    std::function<QString()> explanationNow;

    // The face of a button kind; nullptr for None.
    const ButtonFace* face(Button button) const
    {
        switch (button) {
        case Button::Action:
            return &actionButton;
        case Button::Alternate:
            return &alternateButton;
        case Button::Cancel:
            return &cancelButton;
        case Button::None:
            break;
        }
        return nullptr;
    }
};

} // namespace kx
