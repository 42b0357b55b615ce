#include "platform/ui/menus/KeyboardShortcut.h"

#include <QStringList>

namespace kx::ui {

namespace {

constexpr Qt::KeyboardModifiers kMenuModifiers = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

// The modifier a word names, or NoModifier for a word that is none.
Qt::KeyboardModifier modifierNamed(const QString& word)
{
    const QString w = word.toLower();
    if (w == u"cmd" || w == u"command" || w == u"ctrl")
        return Qt::ControlModifier;
    if (w == u"option" || w == u"opt" || w == u"alt")
        return Qt::AltModifier;
    if (w == u"shift")
        return Qt::ShiftModifier;
    if (w == u"control" || w == u"maccontrol")
        return Qt::MetaModifier;
    return Qt::NoModifier;
}

// Names of keys as menus write them that Qt spells otherwise.
int namedKey(const QString& name)
{
    const QString n = name.toLower();
    if (n == u"return")
        return Qt::Key_Return;
    if (n == u"enter")
        return Qt::Key_Enter;
    if (n == u"delete" || n == u"backspace")
        return Qt::Key_Backspace; // the Mac's Delete key
    if (n == u"forwarddelete" || n == u"del")
        return Qt::Key_Delete;
    if (n == u"esc" || n == u"escape")
        return Qt::Key_Escape;
    if (n == u"space")
        return Qt::Key_Space;
    return 0;
}

int keyCode(const QString& key)
{
    if (key.isEmpty())
        return 0;
    if (const int named = namedKey(key))
        return named;
    const QKeySequence single = QKeySequence::fromString(key.size() == 1 ? key.toUpper() : key, QKeySequence::PortableText);
    if (single.count() != 1)
        return 0;
    const QKeyCombination combination = single[0];
    // A key name that itself carries modifiers ("Ctrl") is no key.
    if (combination.keyboardModifiers() != Qt::NoModifier)
        return 0;
    // Qt reads an unknown name as some character; only a name it writes
    // back the same way is a key.
    if (key.size() > 1 && QKeySequence(combination).toString(QKeySequence::PortableText).compare(key, Qt::CaseInsensitive) != 0)
        return 0;
    return int(combination.key());
}

} // namespace

QKeySequence KeyboardShortcut::toKeySequence(const QString& text)
{
    QString rest = text.trimmed();
    Qt::KeyboardModifiers modifiers;
    // Strip leading modifier words, each followed by "+" or "-"; what is left
    // is the key, which may itself be "+" or "-" ("Cmd++", "command--").
    for (;;) {
        const qsizetype separator = [&] {
            for (qsizetype i = 0; i < rest.size(); ++i) {
                if (rest.at(i) == u'+' || rest.at(i) == u'-')
                    return i;
            }
            return qsizetype(-1);
        }();
        if (separator <= 0)
            break;
        const Qt::KeyboardModifier modifier = modifierNamed(rest.left(separator));
        if (modifier == Qt::NoModifier)
            break;
        modifiers |= modifier;
        rest = rest.mid(separator + 1);
        if (rest.isEmpty())
            return {};
    }
    if (modifiers == Qt::NoModifier && rest.size() > 1 && (rest.contains(u'+') || rest.contains(u'-')))
        return {};
    const int key = keyCode(rest);
    if (key == 0)
        return {};
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

QString KeyboardShortcut::toText(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return {};
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString text;
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Cmd+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Option+");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("Control+");
    switch (combination.key()) {
    case Qt::Key_Backspace:
        return text + QStringLiteral("Delete");
    case Qt::Key_Delete:
        return text + QStringLiteral("ForwardDelete");
    default:
        return text + QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    }
}

QKeySequence KeyboardShortcut::fromKeyEvent(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == 0 || key == Qt::Key_unknown)
        return {};
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return {};
    default:
        break;
    }
    // Shift+Tab arrives as Backtab.
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    return QKeySequence(QKeyCombination(modifiers & kMenuModifiers, Qt::Key(key)));
}

} // namespace kx::ui
