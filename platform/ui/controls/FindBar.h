// The find bar above a styled text area: a search field, previous and next,
// the number of matches and Done. The text finder's menu actions reach it
// through the styled text (StyledText::performTextFinderAction).
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kx::ui {

class StyledText;

class FindBar : public QWidget {
public:
    explicit FindBar(StyledText* text);

    QString searchText() const;
    void setSearchText(const QString& text);
    void focusField();
    // Selects the next (previous) match; false when there is none.
    bool step(bool backwards);
    // "3 matches", "1 match", "Not found" or empty.
    QString status() const;
    QLineEdit* field() const { return m_field; }

private:
    void updateCount();

    StyledText* m_text;
    QLineEdit* m_field;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_count;
    QToolButton* m_done;
};

} // namespace kx::ui
