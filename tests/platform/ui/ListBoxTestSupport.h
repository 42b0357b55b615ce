// Helpers of the list box tests: a shown window holding one list, and the
// points of rows and cells to click.
#pragma once

#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>
#include <QHeaderView>

#include <memory>

namespace kxtest {

struct ListWindow {
    std::shared_ptr<kx::ui::Window> window;
    kx::ui::ListBox* list = nullptr;

    QWidget* viewport() const { return list->view()->viewport(); }
    // A point in a cell, in viewport coordinates (what QTest clicks use).
    QPoint cellPoint(int row, int column, int dx = -1, int dy = -1) const
    {
        const QRect cell = list->cellRect(row, column).translated(-list->view()->viewportOffset());
        return QPoint(cell.left() + (dx < 0 ? cell.width() / 2 : dx), cell.top() + (dy < 0 ? cell.height() / 2 : dy));
    }
};

// A list of `frame` in a shown, active window of the given size. `configure`
// runs before the list is placed (its design).
template <typename Configure>
ListWindow listWindow(QRect frame, Configure configure, QSize windowSize = {600, 400})
{
    ListWindow made;
    made.window = std::make_shared<kx::ui::Window>();
    made.window->setBounds(100, 100, windowSize.width(), windowSize.height());
    auto list = std::make_unique<kx::ui::ListBox>();
    list->setName(QStringLiteral("list"));
    list->setFrame(frame.x(), frame.y(), frame.width(), frame.height());
    configure(*list);
    made.list = made.window->addControl(std::move(list));
    made.window->Show();
    QApplication::setActiveWindow(made.window->widget());
    QApplication::processEvents();
    return made;
}

inline ListWindow listWindow(QRect frame)
{
    return listWindow(frame, [](kx::ui::ListBox&) {});
}

} // namespace kxtest
