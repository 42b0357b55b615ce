// The find bar above a text area: a search field, previous and next, the
// number of matches and Done. The text finder's menu actions reach it through
// the styled text (StyledText::performTextFinderAction) or, for a plain
// layout, the text area (TextArea::performTextFinderAction).
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTextDocument;
class QToolButton;

namespace kx::ui {

class StyledText;

class FindBar : public QWidget {
public:
    // What the bar searches: the text's document (for the count), a step to
    // the next (previous) match from the insertion point, false when there
    // is none, and what Done does.
    struct Target {
        std::function<QTextDocument*()> document;
        std::function<bool(const QString& text, bool backwards)> find;
        std::function<void()> done;
    };
    explicit FindBar(StyledText* text);
    explicit FindBar(Target target, QWidget* parent = nullptr);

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

    Target m_target;
    QLineEdit* m_field;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_count;
    QToolButton* m_done;
};

} // namespace kx::ui
