// The native pop-up button behind a PopupMenu: a face that shows one row
// (the selected row, or row 0 when it pulls down) and asks its owner to show
// the menu when it is pressed or opened from the keyboard. It draws as a
// combo box when it pops up and as a button with a menu arrow when it pulls
// down; without a border (or with the border shown only while the pointer is
// inside) it draws flat.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

namespace kx::ui {

class PopupButton : public QWidget {
public:
    explicit PopupButton(QWidget* parent = nullptr);

    void setFace(const QString& text, const QIcon& icon);
    QString faceText() const { return m_text; }
    QIcon faceIcon() const { return m_icon; }
    void setPullsDown(bool pullsDown);
    bool pullsDown() const { return m_pullsDown; }
    void setBordered(bool bordered);
    void setBorderOnlyWhileMouseInside(bool onlyInside);

    // Called when the user opens the menu (a press or the keyboard).
    std::function<void()> onOpen;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool showsBorder() const;

    QString m_text;
    QIcon m_icon;
    bool m_pullsDown = false;
    bool m_bordered = true;
    bool m_borderOnlyInside = false;
    bool m_pointerInside = false;
};

} // namespace kx::ui
