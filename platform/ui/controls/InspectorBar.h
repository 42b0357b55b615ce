// The formatting bar above a styled text area: font family and size, text
// colour, bold, italic and underline, alignment and line spacing. It shows
// the format at the caret and applies a change to the selection (or to what
// is typed next when nothing is selected).
#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QFontComboBox;
class QTextCharFormat;
class QToolButton;

namespace kx::ui {

class StyledText;

class InspectorBar : public QWidget {
public:
    explicit InspectorBar(StyledText* text);

    // The controls, for tests and for the window code that drives them.
    QFontComboBox* fontBox() const { return m_font; }
    QComboBox* sizeBox() const { return m_size; }
    QToolButton* colorButton() const { return m_color; }
    QToolButton* boldButton() const { return m_bold; }
    QToolButton* italicButton() const { return m_italic; }
    QToolButton* underlineButton() const { return m_underline; }
    // Left, centre, right, justified.
    QAbstractButton* alignmentButton(int index) const;
    QComboBox* spacingBox() const { return m_spacing; }

    // Shows the format at the caret.
    void refresh();
    void applyColor(const QColor& color);

private:
    void applyCharFormat(const QTextCharFormat& format);
    void applyAlignment(int index);
    void applySpacing(double multiple);

    StyledText* m_text;
    QFontComboBox* m_font;
    QComboBox* m_size;
    QToolButton* m_color;
    QToolButton* m_bold;
    QToolButton* m_italic;
    QToolButton* m_underline;
    QButtonGroup* m_alignment;
    QComboBox* m_spacing;
    bool m_refreshing = false;
};

} // namespace kx::ui
