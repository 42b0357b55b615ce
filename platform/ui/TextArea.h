// A multi-line plain-text area over QTextEdit. Its handle is the scroll view
// ("RDOScrollView") whose document view, the text view ("RDOTextView"), is
// the viewport; both scroll bars are the layer's native scroller. Text reads
// back with line feeds between lines, whatever line ends it was given.
// While editable it keeps Return for a new line (Qt's text edit claims the
// key before the window's default button can).
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

#include <QPointer>

namespace kx::ui {

class NativeScroller;
class StyledText;

class TextArea : public Control {
public:
    TextArea();

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Adds text at the end and scrolls to it.
    void AppendText(const QString& text);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool border);
    bool scrollbarVertical() const { return m_scrollVertical; }
    void setScrollbarVertical(bool shown);
    bool scrollbarHorizontal() const { return m_scrollHorizontal; }
    void setScrollbarHorizontal(bool shown);
    // False: Tab moves the focus instead of typing a tab character.
    bool allowTabs() const { return m_allowTabs; }
    void setAllowTabs(bool allow);
    // 0 default (left), 1 left, 2 centre, 3 right.
    int textAlign() const { return m_textAlign; }
    void setTextAlign(int align);
    // Kept for the design; spelling is not checked here.
    bool allowSpellChecking() const { return m_spellChecking; }
    void setAllowSpellChecking(bool allow) { m_spellChecking = allow; }

    // Styled text: pasted text keeps its formats, and the styled text's
    // services (formats on ranges, links, pictures, bars, RTF) apply.
    bool styled() const { return m_styled; }
    void setStyled(bool styled);
    // The text view's styled-text services; null until the control is placed.
    StyledText* styledText() const;

    const TextStyle& textStyle() const { return m_style; }
    void setTextStyle(const TextStyle& style);
    void setTextColor(const kx::Color& color);

    void SelectAll();
    int selectionStart() const;
    void setSelectionStart(int start);
    int selectionLength() const;
    void setSelectionLength(int length);
    QString selectedText() const;

    // The document view's handle ("RDOTextView"), 0 until placed.
    kx::ns::Handle textViewHandle() const { return m_textViewHandle; }
    NativeScroller* verticalScroller() const;
    NativeScroller* horizontalScroller() const;

    Event<void(Control&)> TextChange{this, "TextChange"};
    virtual void Event_TextChange() { TextChange.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<TextArea>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void applyDesign();
    void applyAlignment();
    void select(int start, int length);

    QString m_text;
    bool m_readOnly = false;
    bool m_hasBorder = true;
    bool m_scrollVertical = true;
    bool m_scrollHorizontal = false;
    bool m_allowTabs = true;
    int m_textAlign = 0;
    bool m_spellChecking = false;
    TextStyle m_style;
    int m_selStart = 0;
    int m_selLength = 0;
    kx::ns::Handle m_textViewHandle = 0;
    bool m_styled = false;
    QPointer<StyledText> m_styledText;
};

} // namespace kx::ui
