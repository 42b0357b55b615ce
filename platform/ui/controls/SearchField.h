// A search field: a one-line field with a magnifier, a hint and a clear
// button, and no menu of recent searches. It reports the search through
// Pressed (also called Action) as its search action says:
//   0 as typed       on every change the user makes;
//   1 after a pause  300 ms (on the program's clock) after the last change,
//                    or at once on Return;
//   2 on Return      (the default) on Return, and when the user clears it.
// The clear button raises CancelSearch first, then clears the text (a
// TextChange) and, for action 2, reports the empty search.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextStyle.h"

#include <QColor>
#include <QIcon>

#include <memory>

namespace kx {
class Timer;
}

class QEvent;

namespace kx::ui {

// Return and Enter belong to a search field: a window's default button must
// not take them. True when the event offered one as a shortcut; it is then
// accepted for the field.
bool keepReturnInSearch(QEvent* event);

class SearchField : public Control {
public:
    enum SearchAction { SearchAsTyped = 0, SearchAfterPause = 1, SearchOnReturn = 2 };
    // The quiet time of SearchAfterPause.
    static constexpr int pauseMilliseconds = 300;

    SearchField();
    ~SearchField() override;

    // The field's magnifier and clear button, for other fields that look alike.
    static QIcon magnifierIcon(const QColor& color);
    static QIcon clearIcon(const QColor& color);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    int searchAction() const { return m_searchAction; }
    // Values outside 0–2 are kept and act as SearchOnReturn.
    void setSearchAction(int action);
    // Recent searches are off in this program: any count is kept, none listed.
    int maximumRecentSearches() const { return m_recentSearches; }
    void setMaximumRecentSearches(int count) { m_recentSearches = count; }

    const TextStyle& textStyle() const { return m_style; }
    void setTextStyle(const TextStyle& style);

    Event<void(Control&)> TextChange{this, "TextChange"};
    Event<void(Control&)> Pressed{this, "Pressed"};
    Event<void(Control&)> CancelSearch{this, "CancelSearch"};
    virtual void Event_TextChange() { TextChange.raise(*this); }
    virtual void Event_Pressed() { Pressed.raise(*this); }
    virtual void Event_CancelSearch() { CancelSearch.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<SearchField>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void userEdited();
    void returnPressed();
    void clearPressed();
    void updateClearButton();

    QString m_text;
    QString m_hint;
    int m_searchAction = SearchOnReturn;
    int m_recentSearches = 0;
    TextStyle m_style;
    std::unique_ptr<kx::Timer> m_pause;
    QAction* m_clearAction = nullptr;
};

} // namespace kx::ui
