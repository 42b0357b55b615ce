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
#include "platform/foundation/Class.h"
#include "platform/ui/kernel/Event.h"
#include "platform/ui/menus/MenuResponder.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

class QWidget;

namespace kx::ui {

class Control;
class DragItem;
class Graphics;
class MenuBar;
class MenuItem;
// As art/PaintContext.h names it, without the drawing headers.
using PaintContext = Graphics;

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
    const std::vector<Control*>& controls() const;
    // Any control of the window (deep) by name and index (-1: any).
    Control* findControl(const QString& name, int index = -1) const;
    // Every control of the window, depth first in creation order.
    std::vector<Control*> allControls() const;
    Control* focusedControl() const;

    // ---- design ----
    Type type() const;
    void setType(Type type);
    QString title() const;
    void setTitle(const QString& title);
    // Left/Top: the content's place on the screen; Width/Height: the content's size.
    int left() const;
    int top() const;
    int width() const;
    int height() const;
    void setLeft(double left);
    void setTop(double top);
    void setWidth(double width);
    void setHeight(double height);
    void setBounds(double left, double top, double width, double height);
    int minimumWidth() const;
    int minimumHeight() const;
    int maximumWidth() const;
    int maximumHeight() const;
    void setMinimumSize(int width, int height);
    void setMaximumSize(int width, int height);
    bool resizeable() const;
    void setResizeable(bool resizeable);
    bool closeButton() const;
    bool minimizeButton() const;
    bool fullScreenButton() const;
    // The zoom (maximise) button, shown for a resizeable window that has it.
    bool maximizeButton() const;
    void setCloseButton(bool shown);
    void setMinimizeButton(bool shown);
    void setFullScreenButton(bool shown);
    void setMaximizeButton(bool shown);
    // Kept for the design: Qt composites every window, and there is no
    // native window definition to pick.
    bool composite() const;
    void setComposite(bool composite);
    int macProcID() const;
    void setMacProcID(int id);
    // Whether the menu bar shows while the window is in front; false hides
    // the bar the window shows.
    bool menuBarVisible() const;
    void setMenuBarVisible(bool visible);
    // Placement when first shown: 0 default (as designed), 1 parent window,
    // 2 main screen, 3 parent window's screen (the frontmost window's), 4 stagger.
    int placement() const;
    void setPlacement(int placement);
    // The modified flag (the framework's ContentsChanged); setting it raises
    // ContentsChanged when it changes. While it is set the title bar shows
    // the title followed by kEditedMark (Title itself stays as it was set).
    static constexpr const char* kEditedMark = " \u2014 Edited";
    bool contentsChanged() const;
    void setContentsChanged(bool changed);
    bool visible() const;
    bool isOpen() const;
    bool isClosed() const;

    // ---- showing and closing ----
    // Shows the window and brings it to the front. Each time it comes on
    // screen its whole frame (title bar, menu bar, toolbar, borders) is moved
    // into the available area of the screen that holds most of it.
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
    // Shows the window as a sheet on `parent` (window-modal) and returns at
    // once; the sheet stays until code closes it.
    void ShowWithin(Window& parent);
    // Asks CancelClose(false) first; false when a handler cancelled.
    bool Close();
    void Hide();
    void Minimize();
    void Restore();
    // Zooms to the available area of its screen and back.
    void Maximize();
    bool isMinimized() const;
    bool isZoomed() const;
    // Horizontally centred on the screen's available area, top at a third of the free height.
    void Center();
    // A window drag started by code; moves the window with the pointer.
    void performWindowDrag();
    int windowDragCount() const;
    // The sheet parent while shown as a sheet.
    Window* sheetParent() const;
    bool isModal() const;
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
    QString identifier() const;
    void setIdentifier(const QString& identifier);
    bool restorable() const;
    void setRestorable(bool restorable);
    QString representedFile() const;
    void setRepresentedFile(const QString& path);
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);
    // The appearance name ("NSAppearanceNameDarkAqua"); empty: the application's.
    // The theme's own appearance of the window's widget: one store, so what
    // the window holds draws in it. A name that is no appearance is ignored.
    QString appearanceName() const;
    void setAppearanceName(const QString& name);
    // Windows attached to this one (they move with it).
    const QList<Window*>& childWindows() const;
    void addChildWindow(Window* child);
    void removeChildWindow(Window* child);
    Window* parentWindow() const;

    // Frame (title bar included) and content rectangles on the screen, top-left
    // origin, in points; and the conversion between them for this window.
    QRectF frameRect() const;
    QRectF contentRect() const;
    QRectF frameRectForContentRect(const QRectF& content) const;
    QRectF contentRectForFrameRect(const QRectF& frame) const;
    // Sets the frame; animated moves the widget over time while the stored
    // values take the end at once. A frame set before the window opens is
    // the frame it opens with (its placement does not move it).
    void setFrameRect(const QRectF& frame, bool animate = false);
    double titleBarHeight() const;

    // Chrome state, kept and honoured where this layer draws.
    quint64 styleMask() const;
    void setStyleMask(quint64 mask);
    bool fullSizeContent() const { return styleMask() & FullSizeContentViewMask; }
    bool titlebarAppearsTransparent() const;
    void setTitlebarAppearsTransparent(bool transparent);
    // 0 visible, 1 hidden.
    int titleVisibility() const;
    void setTitleVisibility(int visibility);
    // 0 automatic, 1 expanded, 2 preference, 3 unified, 4 unified compact.
    int toolbarStyle() const;
    void setToolbarStyle(int style);
    bool showsBaselineSeparator() const;
    void setShowsBaselineSeparator(bool shows);
    bool movable() const;
    void setMovable(bool movable);
    bool movableByBackground() const;
    void setMovableByBackground(bool movable);
    // nullopt: the theme's window background.
    std::optional<kx::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<kx::Color> color);
    // The full-screen presentation options the controller answered last.
    QVariant fullScreenPresentationOptions() const;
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

    std::weak_ptr<Window> guard() const;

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
    MenuHandlers& menuHandlers();
    bool handlesMenu(const QString& name) const override;
    bool menuAction(MenuItem& item) override;
    void enableMenuItems() override { Event_EnableMenuItems(); }

    // Drops the window accepts (as controls do).
    void AcceptFileDrop(const QString& typeName);
    bool acceptsDrag(const DragItem& item) const;

    // The window's state and the hooks the layer's own classes (its widgets
    // and controller, controls, the application) call on it: declared in
    // WindowPrivate.h, which nothing above platform/ui includes.
    class Private;

private:
    void adopt(std::unique_ptr<Control> control);
    static std::shared_ptr<Window> implicitFor(std::type_index type);
    static void registerImplicit(std::type_index type, std::shared_ptr<Window> window);

    // Declared last: the state goes before the event slots, as it always did.
    const std::unique_ptr<Private> d;
};

} // namespace kx::ui
