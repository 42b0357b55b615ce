// What a one-line text field and a text area share: the text and its
// TextChange (after every real change, typed or set by code), read-only,
// border, alignment, the spelling flag, the text style, and the selection in
// characters. The selection is clamped to the text and kept while the control
// has no widget; once it has one, the widget's selection is the one read.
// A subclass stores its own text, shows each value on its widget (the show*
// hooks, called only when it has one) and reads the widget's selection.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextAlign.h"
#include "platform/ui/controls/TextStyle.h"

#include <optional>
#include <utility>

namespace kx::ui {

class TextControl : public Control {
public:
    QString text() const { return m_text; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool border);
    // A TextAlign: 0 default (left), 1 left, 2 centre, 3 right.
    int textAlign() const { return m_textAlign; }
    void setTextAlign(int align);
    void setTextAlign(TextAlign align) { setTextAlign(int(align)); }
    // Kept for the design; spelling is not checked here.
    bool allowSpellChecking() const { return m_spellChecking; }
    void setAllowSpellChecking(bool allow) { m_spellChecking = allow; }

    const TextStyle& textStyle() const { return m_style; }
    void setTextStyle(const TextStyle& style);
    void setTextColor(const kx::Color& color);

    // ---- selection (in characters; the cursor is at start + length) ----
    void SelectAll();
    int selectionStart() const;
    // Setting the start leaves an empty selection there, as the framework does.
    void setSelectionStart(int start);
    int selectionLength() const;
    void setSelectionLength(int length);
    QString selectedText() const;

    Event<void(Control&)> TextChange{this, "TextChange"};
    virtual void Event_TextChange() { TextChange.raise(*this); }

protected:
    // A new widget shows the whole stored design, then the kept selection.
    void widgetCreated() override;
    // Shows every stored design value on the widget (called only when there is one).
    virtual void applyDesign() = 0;
    virtual void showReadOnly() = 0;
    virtual void showBorder() = 0;
    virtual void showAlignment() = 0;
    virtual void showSelection(int start, int length) = 0;
    // The widget's selection as start and length; none without a widget.
    virtual std::optional<std::pair<int, int>> widgetSelection() const = 0;

    // Clamps the selection to the text, keeps it and shows it.
    void select(int start, int length);
    // The shared design values (not the text or the selection).
    void copyTextDesign(const TextControl& other);

    QString m_text;
    bool m_readOnly = false;
    bool m_hasBorder = true;
    int m_textAlign = 0;
    bool m_spellChecking = false;
    TextStyle m_style;
    int m_selStart = 0;
    int m_selLength = 0;
};

} // namespace kx::ui
