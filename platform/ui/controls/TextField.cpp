#include "platform/ui/controls/TextField.h"

#include <QLineEdit>

#include <algorithm>

namespace kx::ui {

namespace {

// QLineEdit's own limit is 32767 characters; 0 means none here.
constexpr int noLimit = 32767;

} // namespace

TextField::TextField()
{
    setFrame(0, 0, 80, 22);
}

QWidget* TextField::createWidget(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, alive = guard()](const QString& text) {
        if (alive.expired())
            return;
        fromUser([this, text] {
            if (changeValue(m_text, text))
                Event_TextChange();
        });
    });
    return edit;
}

QString TextField::nativeClassName() const
{
    return QStringLiteral("NSTextField");
}

void TextField::applyDesign()
{
    auto* edit = qobject_cast<QLineEdit*>(widget());
    if (!edit)
        return;
    updateWidget([&] {
        edit->setMaxLength(m_maxLength > 0 ? std::min(m_maxLength, noLimit) : noLimit);
        if (edit->text() != m_text)
            edit->setText(m_text);
        edit->setPlaceholderText(m_hint);
        edit->setReadOnly(m_readOnly);
        edit->setEchoMode(m_password ? QLineEdit::Password : QLineEdit::Normal);
        edit->setAlignment(horizontalAlignment(m_textAlign) | Qt::AlignVCenter);
        edit->setFrame(m_hasBorder);
        m_style.applyTo(edit);
    });
}

void TextField::setText(const QString& text)
{
    QString value = text;
    if (m_maxLength > 0 && value.size() > m_maxLength)
        value.truncate(m_maxLength);
    if (!changeValue(m_text, value))
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        updateWidget([&] { edit->setText(m_text); });
    Event_TextChange();
}

void TextField::setHint(const QString& hint)
{
    m_hint = hint;
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        edit->setPlaceholderText(hint);
}

void TextField::showReadOnly()
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        edit->setReadOnly(m_readOnly);
}

void TextField::setPassword(bool password)
{
    if (m_password == password)
        return;
    m_password = password;
    // Qt keeps the text, the cursor and the selection across the switch, so
    // the user can go on typing.
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        updateWidget([&] { edit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal); });
}

void TextField::showAlignment()
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        edit->setAlignment(horizontalAlignment(m_textAlign) | Qt::AlignVCenter);
}

void TextField::showBorder()
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        edit->setFrame(m_hasBorder);
}

void TextField::setMaximumCharactersAllowed(int count)
{
    m_maxLength = std::max(0, count);
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        updateWidget([&] { edit->setMaxLength(m_maxLength > 0 ? std::min(m_maxLength, noLimit) : noLimit); });
    // A shorter limit cuts the text, as the field would.
    if (m_maxLength > 0 && m_text.size() > m_maxLength)
        setText(m_text.left(m_maxLength));
}

// ---- selection ----

void TextField::showSelection(int start, int length)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget())) {
        if (length > 0)
            edit->setSelection(start, length);
        else
            edit->setCursorPosition(start);
    }
}

std::optional<std::pair<int, int>> TextField::widgetSelection() const
{
    auto* edit = qobject_cast<QLineEdit*>(widget());
    if (!edit)
        return std::nullopt;
    return std::pair(edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition(), int(edit->selectionLength()));
}

int TextField::cursorPosition() const
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        return edit->cursorPosition();
    return m_selStart + m_selLength;
}

void TextField::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* field = dynamic_cast<const TextField*>(&other)) {
        copyTextDesign(*field);
        m_text = field->m_text;
        m_hint = field->m_hint;
        m_password = field->m_password;
        m_maxLength = field->m_maxLength;
    }
}

} // namespace kx::ui
