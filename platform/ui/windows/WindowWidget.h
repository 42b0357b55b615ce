// The widgets behind a framework window (internal to the layer): the top-level
// QMainWindow, the content area the controls sit in, and the window
// controller, which asks the controller class's selectors at their Qt moments.
#pragma once

#include "platform/core/Timer.h"
#include "platform/foundation/Runtime.h"

#include <QMainWindow>
#include <QPointer>
#include <QVariantMap>

class QEventLoop;

namespace kx::ui {

class Window;

// Asks the "RDOWindowController" selectors. Each message carries one argument,
// the notification as a map: "name" (the notification's name) and "object"
// (the window's handle), with the facts it reports beside them.
class WindowController : public QObject {
public:
    explicit WindowController(Window* window, QObject* parent);

    kx::ns::Handle handle() const { return kx::ns::Handle(quintptr(this)); }
    QVariant send(const char* selector, const QVariantList& arguments);
    QVariantMap notification(const QString& name) const;

    void occlusionChanged();
    void screenChanged();
    void willEnterFullScreen();
    void willExitFullScreen();
    // The first move / resize of a burst asks; 250 ms of quiet ends the burst.
    void moved();
    void resized();
    bool liveResizing() const { return m_resizing; }

private:
    Window* m_window;
    kx::Timer m_moveQuiet;
    kx::Timer m_resizeQuiet;
    bool m_moving = false;
    bool m_resizing = false;
    int m_lastOcclusion = -1;
};

class WindowContent : public QWidget {
public:
    WindowContent(Window* window, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Window* m_window;
};

class WindowWidget : public QMainWindow {
public:
    explicit WindowWidget(Window* window);

    Window* window() const { return m_window; }
    WindowContent* content() const { return m_content; }
    void detachWindow() { m_window = nullptr; }
    QPointer<QEventLoop> modalLoop;
    bool shownOnce = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    Window* m_window;
    WindowContent* m_content;
    bool m_screenConnected = false;
};

} // namespace kx::ui
