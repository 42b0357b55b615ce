// The native submenu of a menu item: a QMenu that draws an item's own title
// colour and, while it is open, shows the Option alternates of every open
// menu while the Option (Alt) key is down instead of letting Alt close it.
#pragma once

#include <QMenu>

namespace kx::ui {

class MenuItem;

class NativeMenu : public QMenu {
    Q_OBJECT
public:
    // The owner is the item whose children the menu shows (nullptr for a
    // menu that belongs to no item, such as a bar's application menu).
    explicit NativeMenu(MenuItem* owner);
    ~NativeMenu() override;
    MenuItem* owner() const { return m_owner; }
    void forgetOwner() { m_owner = nullptr; }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void optionChanged(bool down);
    MenuItem* m_owner;
};

} // namespace kx::ui
