// A framework window over a top-level widget: its controls in a content area,
// its frame type, title, size limits and placement, the events it raises, the
// modal and sheet forms, and the native window state (controller, identifier,
// represented file, chrome) that code above this layer reads and sets.
//
// Windows are made by the program and shown with Show(); a window made with
// std::make_shared stays alive while it is open even when its maker lets go
// of it. Coordinates of controls are in the content area, top left (0, 0).
#pragma once

#include "platform/core/Color.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/Event.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/art/PaintContext.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

class QMainWindow;
class QWidget;

namespace kx::ui {

class MenuBar;
class WindowController;
class WindowWidget;

class Window : public EventSource, public MenuResponder, public std::enable_shared_from_this<Window> {
public:
    // Frame types as the framework numbers them.
    enum class Type {
        Document = 0,
        MovableModal = 1,
        ModalDialog = 2,
        Floating = 3,
        PlainBox = 4,
        ShadowedBox = 5,
        Rounded = 6,
        GlobalFloating = 7,
        Sheet = 8,
        ModelessDialog = 11,
    };
    // The style-mask bit of a window whose content runs under the title bar.
    static constexpr quint64 FullSizeContentViewMask = 0x8000;

    explicit Window(Type type = Type::Document);
    ~Window() override;

    // ---- the widget and the native side ----
    QWidget* widget() const;
    // The content area controls are placed in.
    QWidget* contentWidget() const;
    // The window's handle ("RDOWindow") and its controller's ("RDOWindowController").
    kx::ns::Handle handle() const;
    kx::ns::Handle controllerHandle() const;

    // ---- controls ----
    template <typename T>
    T* addControl(std::unique_ptr<T> control)
    {
        T* raw = control.get();
        adopt(std::unique_ptr<Control>(std::move(control)));
        return raw;
    }
    // The controls placed directly in the content, in creation order.
    const std::vector<Control*>& controls() const { return m_controlOrder; }
    // Any control of the window (deep) by name and index (-1: any).
    Control* findControl(const QString& name, int index = -1) const;
    // Every control of the window, depth first in creation order.
    std::vector<Control*> allControls() const;
    Control* focusedControl() const;

    // ---- design ----
    Type type() const { return m_type; }
    void setType(Type type);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // Left/Top: the content's place on the screen; Width/Height: the content's size.
    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void setLeft(double left);
    void setTop(double top);
    void setWidth(double width);
    void setHeight(double height);
    void setBounds(double left, double top, double width, double height);
    int minimumWidth() const { return m_minWidth; }
    int minimumHeight() const { return m_minHeight; }
    int maximumWidth() const { return m_maxWidth; }
    int maximumHeight() const { return m_maxHeight; }
    void setMinimumSize(int width, int height);
    void setMaximumSize(int width, int height);
    bool resizeable() const { return m_resizeable; }
    void setResizeable(bool resizeable);
    bool closeButton() const { return m_closeButton; }
    bool minimizeButton() const { return m_minimizeButton; }
    bool fullScreenButton() const { return m_fullScreenButton; }
    // The zoom (maximise) button, shown for a resizeable window that has it.
    bool maximizeButton() const { return m_maximizeButton; }
    void setCloseButton(bool shown);
    void setMinimizeButton(bool shown);
    void setFullScreenButton(bool shown);
    void setMaximizeButton(bool shown);
    // Kept for the design: Qt composites every window, and there is no
    // native window definition to pick.
    bool composite() const { return m_composite; }
    void setComposite(bool composite) { m_composite = composite; }
    int macProcID() const { return m_macProcID; }
    void setMacProcID(int id) { m_macProcID = id; }
    // Whether the menu bar shows while the window is in front; false hides
    // the bar the window shows.
    bool menuBarVisible() const { return m_menuBarVisible; }
    void setMenuBarVisible(bool visible);
    // Placement when first shown: 0 default (as designed), 1 parent window,
    // 2 main screen, 3 parent window's screen (the frontmost window's), 4 stagger.
    int placement() const { return m_placement; }
    void setPlacement(int placement) { m_placement = placement; }
    // The modified flag (the framework's ContentsChanged); setting it raises
    // ContentsChanged when it changes.
    bool contentsChanged() const { return m_contentsChanged; }
    void setContentsChanged(bool changed);
    bool visible() const;
    bool isOpen() const { return m_opened && !m_closed; }
    bool isClosed() const { return m_closed; }

    // ---- showing and closing ----
    void Show();
    // Opens a window that is never shown as one (its controls' Open, then its
    // own) and puts it in the window list behind the shown ones, so that a
    // close asks it and quitting closes it. Calling it again (once a shared
    // pointer owns the window) makes the window keep itself alive until closed.
    void openWithoutShowing();
    // Shows the window application-modal and returns when it closes.
    void ShowModal();
    // Shows the window as a sheet on `parent` (window-modal) and returns when it closes.
    void ShowModalWithin(Window& parent);
    // Asks CancelClose(false) first; false when a handler cancelled.
    bool Close();
    void Hide();
    void Minimize();
    void Restore();
    // Zooms to the available area of its screen and back.
    void Maximize();
    bool isMinimized() const;
    bool isZoomed() const { return m_zoomed; }
    // Horizontally centred on the screen's available area, top at a third of the free height.
    void Center();
    // A window drag started by code; moves the window with the pointer.
    void performWindowDrag();
    int windowDragCount() const { return m_windowDrags; }
    // The sheet parent while shown as a sheet.
    Window* sheetParent() const { return m_sheetParent; }
    bool isModal() const { return m_modalDepth > 0; }
    void Refresh();

    // ---- the window list ----
    // Open windows, front to back.
    static QList<Window*> windowsFrontToBack();
    static int windowCount();
    static Window* windowAt(int index);
    static Window* frontmost();

    // ---- implicit instances: one per window class, made on first use ----
    template <typename W>
    static W& implicitInstance()
    {
        if (auto existing = implicitFor(typeid(W)))
            return static_cast<W&>(*existing);
        auto made = std::make_shared<W>();
        registerImplicit(typeid(W), made);
        return *made;
    }
    template <typename W>
    static bool hasImplicitInstance() { return implicitFor(typeid(W)) != nullptr; }

    // ---- native state ----
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    bool restorable() const { return m_restorable; }
    void setRestorable(bool restorable) { m_restorable = restorable; }
    QString representedFile() const { return m_representedFile; }
    void setRepresentedFile(const QString& path);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);
    // The appearance name ("NSAppearanceNameDarkAqua"); empty: the application's.
    // The theme's own appearance of the window's widget: one store, so what
    // the window holds draws in it. A name that is no appearance is ignored.
    QString appearanceName() const;
    void setAppearanceName(const QString& name);
    // Windows attached to this one (they move with it).
    const QList<Window*>& childWindows() const { return m_childWindows; }
    void addChildWindow(Window* child);
    void removeChildWindow(Window* child);
    Window* parentWindow() const { return m_parentWindow; }

    // Frame (title bar included) and content rectangles on the screen, top-left
    // origin, in points; and the conversion between them for this window.
    QRectF frameRect() const;
    QRectF contentRect() const;
    QRectF frameRectForContentRect(const QRectF& content) const;
    QRectF contentRectForFrameRect(const QRectF& frame) const;
    // Sets the frame; animated moves the widget over time while the stored
    // values take the end at once.
    void setFrameRect(const QRectF& frame, bool animate = false);
    double titleBarHeight() const;

    // Chrome state, kept and honoured where this layer draws.
    quint64 styleMask() const { return m_styleMask; }
    void setStyleMask(quint64 mask);
    bool fullSizeContent() const { return m_styleMask & FullSizeContentViewMask; }
    bool titlebarAppearsTransparent() const { return m_transparentTitlebar; }
    void setTitlebarAppearsTransparent(bool transparent) { m_transparentTitlebar = transparent; }
    // 0 visible, 1 hidden.
    int titleVisibility() const { return m_titleVisibility; }
    void setTitleVisibility(int visibility) { m_titleVisibility = visibility; }
    // 0 automatic, 1 expanded, 2 preference, 3 unified, 4 unified compact.
    int toolbarStyle() const { return m_toolbarStyle; }
    void setToolbarStyle(int style) { m_toolbarStyle = style; }
    bool showsBaselineSeparator() const { return m_baselineSeparator; }
    void setShowsBaselineSeparator(bool shows) { m_baselineSeparator = shows; }
    bool movable() const { return m_movable; }
    void setMovable(bool movable) { m_movable = movable; }
    bool movableByBackground() const { return m_movableByBackground; }
    void setMovableByBackground(bool movable) { m_movableByBackground = movable; }
    // nullopt: the theme's window background.
    std::optional<kx::Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<kx::Color> color);
    // The full-screen presentation options the controller answered last.
    QVariant fullScreenPresentationOptions() const { return m_fullScreenOptions; }
    bool isFullScreen() const;
    void toggleFullScreen();
    // The framework's FullScreen property: toggles when it differs; before
    // the window is shown, it goes full screen when it shows.
    bool fullScreen() const;
    void setFullScreen(bool fullScreen);
    // True during the user's resize of the window (until 250 ms of quiet).
    bool inLiveResize() const;

    // The open window whose handle this is, or nullptr.
    static Window* fromHandle(kx::ns::Handle handle);

    std::weak_ptr<Window> guard() const { return std::shared_ptr<Window>(m_lifetime, const_cast<Window*>(this)); }

    // ---- events ----
    Event<void(Window&)> Open{this, "Open"};
    Event<void(Window&)> Closing{this, "Close"};
    // True keeps the window open.
    Event<bool(Window&, bool appQuitting)> CancelClose{this, "CancelClose"};
    Event<void(Window&)> Activate{this, "Activate"};
    Event<void(Window&)> Deactivate{this, "Deactivate"};
    Event<void(Window&)> Resized{this, "Resized"};
    Event<void(Window&)> Resizing{this, "Resizing"};
    Event<void(Window&)> Moved{this, "Moved"};
    Event<void(Window&, PaintContext& g, const QList<QRect>& areas)> Paint{this, "Paint"};
    Event<void(Window&)> ContentsChanged{this, "ContentsChanged"};
    Event<bool(Window&, const QString& key)> KeyDown{this, "KeyDown"};
    Event<void(Window&, const QString& key)> KeyUp{this, "KeyUp"};
    Event<bool(Window&, int x, int y)> MouseDown{this, "MouseDown"};
    Event<void(Window&, int x, int y)> MouseUp{this, "MouseUp"};
    Event<void(Window&, int x, int y)> MouseDrag{this, "MouseDrag"};
    Event<void(Window&, int x, int y)> MouseMove{this, "MouseMove"};
    Event<void(Window&)> MouseEnter{this, "MouseEnter"};
    Event<void(Window&)> MouseExit{this, "MouseExit"};
    Event<bool(Window&, int x, int y, int deltaX, int deltaY)> MouseWheel{this, "MouseWheel"};
    Event<bool(Window&, DragItem& item, int action)> DragEnter{this, "DragEnter"};
    Event<bool(Window&, DragItem& item, int action)> DragOver{this, "DragOver"};
    Event<void(Window&, DragItem& item, int action)> DragExit{this, "DragExit"};
    Event<void(Window&, DragItem& item, int action)> DropObject{this, "DropObject"};
    Event<void(Window&)> EnableMenuItems{this, "EnableMenuItems"};
    // Fill the base item and answer true to show it; the chosen item goes to
    // ContextualMenuAction, and when that answers false to the menu commands.
    Event<bool(Window&, MenuItem& base, int x, int y)> ConstructContextualMenu{this, "ConstructContextualMenu"};
    Event<bool(Window&, MenuItem& hitItem)> ContextualMenuAction{this, "ContextualMenuAction"};

    virtual void Event_Open() { Open.raise(*this); }
    virtual void Event_Close() { Closing.raise(*this); }
    virtual bool Event_CancelClose(bool appQuitting) { return CancelClose.raise(*this, appQuitting); }
    virtual void Event_Activate() { Activate.raise(*this); }
    virtual void Event_Deactivate() { Deactivate.raise(*this); }
    virtual void Event_Resized() { Resized.raise(*this); }
    virtual void Event_Resizing() { Resizing.raise(*this); }
    virtual void Event_Moved() { Moved.raise(*this); }
    virtual void Event_Paint(PaintContext& g, const QList<QRect>& areas) { Paint.raise(*this, g, areas); }
    virtual void Event_ContentsChanged() { ContentsChanged.raise(*this); }
    virtual bool Event_KeyDown(const QString& key) { return KeyDown.raise(*this, key); }
    virtual void Event_KeyUp(const QString& key) { KeyUp.raise(*this, key); }
    virtual bool Event_MouseDown(int x, int y) { return MouseDown.raise(*this, x, y); }
    virtual void Event_MouseUp(int x, int y) { MouseUp.raise(*this, x, y); }
    virtual void Event_MouseDrag(int x, int y) { MouseDrag.raise(*this, x, y); }
    virtual void Event_MouseMove(int x, int y) { MouseMove.raise(*this, x, y); }
    virtual void Event_MouseEnter() { MouseEnter.raise(*this); }
    virtual void Event_MouseExit() { MouseExit.raise(*this); }
    virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) { return MouseWheel.raise(*this, x, y, deltaX, deltaY); }
    virtual bool Event_ConstructContextualMenu(MenuItem& base, int x, int y) { return ConstructContextualMenu.raise(*this, base, x, y); }
    virtual bool Event_ContextualMenuAction(MenuItem& hitItem) { return ContextualMenuAction.raise(*this, hitItem); }
    virtual bool Event_DragEnter(DragItem& item, int action) { return DragEnter.raise(*this, item, action); }
    virtual bool Event_DragOver(DragItem& item, int action) { return DragOver.raise(*this, item, action); }
    virtual void Event_DragExit(DragItem& item, int action) { DragExit.raise(*this, item, action); }
    virtual void Event_DropObject(DragItem& item, int action) { DropObject.raise(*this, item, action); }
    virtual void Event_EnableMenuItems() { EnableMenuItems.raise(*this); }

    // ---- the menu bar ----
    // A bar of the window's own, shown in place of the application's (which
    // every document-kind window shows from when it opens); nullptr goes back
    // to the application's.
    void setMenuBar(std::shared_ptr<MenuBar> bar);
    // The bar the window shows, or nullptr.
    MenuBar* menuBar() const;

    // ---- menu commands ----
    // Handlers of menu items by name: the window answers the commands its
    // focused control leaves; EnableMenuItems runs before a menu shows.
    MenuHandlers& menuHandlers() { return m_menuHandlers; }
    bool handlesMenu(const QString& name) const override { return m_menuHandlers.handles(name); }
    bool menuAction(MenuItem& item) override { return m_menuHandlers.invoke(item); }
    void enableMenuItems() override { Event_EnableMenuItems(); }

    // Drops the window accepts (as controls do).
    void AcceptFileDrop(const QString& typeName);
    bool acceptsDrag(const DragItem& item) const;

private:
    friend class Control;
    friend class WindowController;
    friend class WindowWidget;
    friend class WindowContent;
    friend class Application;

    void adopt(std::unique_ptr<Control> control);
    std::unique_ptr<Control> release(Control* control);
    void openTree();
    // Close without asking CancelClose (asked already).
    void closeNow();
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
    // Shows the bar the window should show now (its own, else the
    // application's for an open document window); `replaced` is a bar it may
    // be showing that is no longer wanted, taken out when there is no other.
    void showMenuBar(const MenuBar* replaced);
    static std::shared_ptr<Window> implicitFor(std::type_index type);
    static void registerImplicit(std::type_index type, std::shared_ptr<Window> window);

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
