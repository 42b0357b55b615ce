// The state behind a framework window, and the hooks this layer's own classes
// call on it: its widgets and controller (resizes, moves, activation, screen
// and full-screen changes), controls (adopting and giving up a control), the
// application (quitting, menu bar and appearance changes). Only platform/ui
// includes this header; code above the layer goes through Window.h.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/windows/Window.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kx::ui {

class WindowController;
class WindowWidget;

class Window::Private {
public:
    Private(Window& window, Type type) : q(window), m_type(type) {}

    static Private& of(Window& window) { return *window.d; }

    std::unique_ptr<Control> release(Control* control);
    void openTree();
    // Close without asking CancelClose (asked already).
    void closeNow();
    // Lets go at once of the closed windows still waiting for the loop to
    // let them go (the loop has ended: the application is quitting).
    static void releaseClosedWindows();
    void contentResized(int dx, int dy);
    void applyGeometry();
    void applyTitleBarText();
    void applyFlags();
    void bringToFront();
    void removeFromList();
    // Shows the window and runs it modally until it ends (not when showing closed it).
    void showAndRunModal();
    void sheetPlacement();
    // The window went to another screen: its canvases hear of the new scale.
    void screenChanged();
    void appearanceChangedForCanvases();
    // The window became (stopped being) the active one: it, then its controls.
    void activationChanged(bool active);
    // The user's resize ended (250 ms of quiet): Resized, once.
    void liveResizeEnded();
    // Centres the frame on a screen's available area, top at a third of the free height.
    void centerOn(const QRect& area);
    // A document window shown centred over another open document window
    // steps down and right until it covers none exactly.
    void cascadeFromOthers();
    // What the window system puts around the widget: its own frame once it
    // has one, else one it gave another window of the run, else the title
    // bar a window manager will put above a titled window (none where the
    // platform draws no frames). `guessed` says it is not the window's own.
    QMargins frameMargins(bool* guessed = nullptr) const;
    // Moves the window so that its whole outer rectangle (the widget with its
    // bars and the window system's frame) lies in the available area of the
    // screen that holds most of it; one larger than that area keeps its top
    // left corner (title bar, menu bar) on the screen.
    void fitOnScreen();
    // The widget moved or became active: a window shown with a guessed frame
    // is fitted again once it has its own.
    void framed();
    // Shows the bar the window should show now (its own, else the
    // application's for an open document window); `replaced` is a bar it may
    // be showing that is no longer wanted, taken out when there is no other.
    void showMenuBar(const MenuBar* replaced);

    Window& q;

    Type m_type;
    QString m_title;
    int m_left = 0, m_top = 0, m_width = 600, m_height = 400;
    int m_minWidth = 64, m_minHeight = 64, m_maxWidth = 32000, m_maxHeight = 32000;
    bool m_resizeable = true;
    bool m_closeButton = true, m_minimizeButton = true, m_fullScreenButton = false, m_maximizeButton = true;
    bool m_composite = false;
    int m_macProcID = 0;
    bool m_menuBarVisible = true;
    bool m_wantsFullScreen = false;
    int m_placement = 0;
    bool m_contentsChanged = false;
    bool m_opened = false;
    bool m_shown = false;
    bool m_closed = false;
    bool m_closing = false;
    bool m_zoomed = false;
    QRect m_unzoomedGeometry;
    int m_windowDrags = 0;
    int m_modalDepth = 0;
    Window* m_sheetParent = nullptr;

    QString m_identifier;
    bool m_restorable = false;
    QString m_representedFile;
    QString m_subtitle;
    QList<Window*> m_childWindows;
    Window* m_parentWindow = nullptr;
    quint64 m_styleMask = 0;
    bool m_transparentTitlebar = false;
    int m_titleVisibility = 0;
    int m_toolbarStyle = 0;
    bool m_baselineSeparator = true;
    bool m_movable = true;
    bool m_movableByBackground = false;
    std::optional<kx::Color> m_backgroundColor;
    QVariant m_fullScreenOptions;
    bool m_fullScreenToggling = false;
    QStringList m_acceptedFileTypes;
    MenuHandlers m_menuHandlers;
    std::shared_ptr<MenuBar> m_ownMenuBar;
    bool m_barsChanging = false;
    // The frame's size as last set or followed; a content resize under an
    // unchanged frame is a bar's, not the user's.
    QSize m_frameSize;
    // A frame code gave the window before it opened: it is kept through the
    // Open handlers (which may change the chrome, so the content under the
    // same frame) and stands in for the placement.
    std::optional<QRectF> m_frameBeforeOpen;
    QRectF m_contentOfFrameBeforeOpen;
    bool m_framedByCode = false;
    // Shown with a guessed frame: fitted again once the window system framed it.
    bool m_fitWhenFramed = false;

    std::vector<std::unique_ptr<Control>> m_controls;
    std::vector<Control*> m_controlOrder;
    QPointer<WindowWidget> m_widget;
    WindowController* m_controller = nullptr;
    QObject* m_input = nullptr;
    kx::ns::Handle m_handle = 0;
    kx::ns::Handle m_controllerHandle = 0;
    std::shared_ptr<Window> m_keepAlive;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace kx::ui
