// The text area's widget, a QTextEdit: the native text view ("RDOTextView")
// inside its scroll view. Return and Enter stay in the text while it is
// editable, so a window's default button does not take them. Styled text
// hooks in here: bars above the text (the inspector and find bars), what a
// paste or drop inserts, the contextual menu, and the strike-throughs of a
// style and colour of their own (text::StrikethroughStyleProperty), which
// Qt's own strike-out cannot draw.
#pragma once

#include <QTextEdit>

#include <functional>

class QMimeData;
class QVBoxLayout;

namespace kx::ui {

class TextView : public QTextEdit {
public:
    explicit TextView(QWidget* parent = nullptr);

    // Widgets shown above the text, in order; the text starts below them.
    void addTopBar(QWidget* bar);
    void updateBars();

    // Answers true when it inserted the data itself.
    std::function<bool(const QMimeData*)> insertHook;
    std::function<bool(const QMimeData*)> canInsertHook;
    // Shows the contextual menu for a click at the position (viewport
    // coordinates); unset, the standard menu shows as Qt shows it.
    std::function<void(const QPoint& position, const QPoint& global)> contextMenuHook;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QWidget* m_bars = nullptr;
    QVBoxLayout* m_barLayout = nullptr;
};

} // namespace kx::ui
