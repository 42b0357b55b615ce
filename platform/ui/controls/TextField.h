// A one-line text field: placeholder (hint), read-only, masked (password)
// entry that can be switched on and off while the user types without losing
// the text, the cursor or the selection, alignment, font and colour, a
// length limit and the selection (TextControl). KeyDown comes from the base
// with the framework's key text.
#pragma once

#include "platform/ui/controls/TextControl.h"

namespace kx::ui {

class TextField : public TextControl {
public:
    TextField();

    void setText(const QString& text);
    // The placeholder shown while the field is empty.
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    // Masked entry: the text shows as bullets and cannot be copied out.
    bool password() const { return m_password; }
    void setPassword(bool password);
    // 0: no limit. Text set by code is cut to the limit too.
    int maximumCharactersAllowed() const { return m_maxLength; }
    void setMaximumCharactersAllowed(int count);
    // The cursor position, for tests and callers that keep it.
    int cursorPosition() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<TextField>(); }
    void copyDesignFrom(const Control& other) override;
    void showReadOnly() override;
    void showBorder() override;
    void showAlignment() override;
    void showSelection(int start, int length) override;
    std::optional<std::pair<int, int>> widgetSelection() const override;
    void applyDesign() override;

private:
    QString m_hint;
    bool m_password = false;
    int m_maxLength = 0;
};

} // namespace kx::ui
