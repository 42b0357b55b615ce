// A one-line text field: placeholder (hint), read-only, masked (password)
// entry that can be switched on and off while the user types without losing
// the text, the cursor or the selection, alignment, font and colour, a
// length limit and the selection. TextChange follows every change of the
// text, typed or set by code, and only a real change; KeyDown comes from the
// base with the framework's key text.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

namespace kx::ui {

class TextField : public Control {
public:
    TextField();

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The placeholder shown while the field is empty.
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Masked entry: the text shows as bullets and cannot be copied out.
    bool password() const { return m_password; }
    void setPassword(bool password);
    // 0 default (left), 1 left, 2 centre, 3 right.
    int textAlign() const { return m_textAlign; }
    void setTextAlign(int align);
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool border);
    // 0: no limit. Text set by code is cut to the limit too.
    int maximumCharactersAllowed() const { return m_maxLength; }
    void setMaximumCharactersAllowed(int count);
    // Kept for the design; Qt's line edit has no spelling checker.
    bool allowSpellChecking() const { return m_spellChecking; }
    void setAllowSpellChecking(bool allow) { m_spellChecking = allow; }

    const TextStyle& textStyle() const { return m_style; }
    void setTextStyle(const TextStyle& style);
    void setTextColor(const kx::Color& color);

    // ---- selection (in characters; the cursor is at start + length) ----
    void SelectAll();
    int selectionStart() const;
    void setSelectionStart(int start);
    int selectionLength() const;
    void setSelectionLength(int length);
    QString selectedText() const;
    // The cursor position, for tests and callers that keep it.
    int cursorPosition() const;

    Event<void(Control&)> TextChange{this, "TextChange"};
    virtual void Event_TextChange() { TextChange.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<TextField>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void applyDesign();
    void select(int start, int length);

    QString m_text;
    QString m_hint;
    bool m_readOnly = false;
    bool m_password = false;
    int m_textAlign = 0;
    bool m_hasBorder = true;
    int m_maxLength = 0;
    bool m_spellChecking = false;
    TextStyle m_style;
    int m_selStart = 0;
    int m_selLength = 0;
};

} // namespace kx::ui
