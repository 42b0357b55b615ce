// Static text. The framework escapes "&" as "&&"; a lone "&" shows as is
// (there are no mnemonics on this platform).
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextAlign.h"

#include "platform/core/Color.h"

#include <optional>

namespace kx::ui {

class Label : public Control {
public:
    Label();

    QString text() const { return m_text; }
    void setText(const QString& text);
    // What the label shows for a framework text ("&&" → "&"; a carriage
    // return, alone or before a line feed, breaks the line).
    static QString displayText(const QString& text);

    // A TextAlign: 0 left, 1 left, 2 centre, 3 right (the framework's alignments).
    int textAlign() const { return m_textAlign; }
    void setTextAlign(int align);
    void setTextAlign(TextAlign align) { setTextAlign(int(align)); }
    bool multiline() const { return m_multiline; }
    void setMultiline(bool multiline);
    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable);

    // The framework's font: "System", "SmallSystem" or a family; size 0 is
    // the role's own.
    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    bool bold() const { return m_bold; }
    void setBold(bool bold);
    bool underline() const { return m_underline; }
    void setUnderline(bool underline);
    // None draws in the theme's text colour (and follows it).
    std::optional<kx::Color> textColor() const { return m_textColor; }
    void setTextColor(const std::optional<kx::Color>& color);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<Label>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void apply();
    void applyColor();

    QString m_text;
    int m_textAlign = 0;
    bool m_multiline = false;
    bool m_selectable = false;
    QString m_fontName = QStringLiteral("System");
    double m_fontSize = 0;
    bool m_bold = false;
    bool m_underline = false;
    std::optional<kx::Color> m_textColor;
};

} // namespace kx::ui
