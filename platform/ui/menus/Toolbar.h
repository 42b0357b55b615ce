// The framework's toolbar: a band of buttons along the top of a window whose
// native side is the item model (NativeToolbar, ToolbarItem) with the
// framework's delegate (ToolbarDelegate) making the buttons' items. Code that
// holds the native toolbar may insert items by identifier, remove them, and
// replace item views at run time; the band follows every change.
//
// When the toolbar is attached to a window it builds its native items from
// its buttons, in order, through the delegate, then raises Open. In a window
// whose content runs under the title bar (full-size content) the items start
// 80 points in, clear of the window buttons.
#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/kernel/Event.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/menus/ToolbarDelegate.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class QToolBar;

namespace kx::ui {

class ToolbarBand;
class Window;

class Toolbar : public EventSource {
public:
    // Where the window buttons sit in a full-size-content window.
    static constexpr int WindowButtonsInset = 80;

    explicit Toolbar(const QString& identifier = QString());
    ~Toolbar() override;

    // ---- the framework's buttons ----
    ToolbarButton* Append(std::unique_ptr<ToolbarButton> button);
    // Inserts at index among the buttons; once attached, its item goes to the
    // same index of the native items (at their end when there are fewer).
    ToolbarButton* Insert(std::unique_ptr<ToolbarButton> button, int index);
    // Removes the button and its item; out of range does nothing.
    void Remove(int index);
    int Count() const { return static_cast<int>(m_buttons.size()); }
    ToolbarButton* Item(int index) const;
    // The button whose item this is, or nil (items made by other code).
    ToolbarButton* buttonOfItem(const ToolbarItem* item) const;

    // ---- the native side ----
    NativeToolbar* nativeToolbar() const { return m_native.get(); }
    kx::ns::Handle handle() const { return m_native->handle(); }
    ToolbarDelegate* delegate() const { return m_delegate.get(); }
    // The native toolbar of a window handle (what the window's "toolbar"
    // message answers), or nil.
    static NativeToolbar* ofWindow(kx::ns::Handle windowHandle);

    // ---- placing ----
    // Puts the toolbar into a framework window (above its content, which keeps
    // its size); nothing happens before the window has its widget. The inset
    // follows the window's style mask: a change shows when the band next
    // draws, or at once after refresh().
    void attach(Window& window);
    // Puts the band into the host's toolbar area, builds the items and raises
    // Open. windowHandle lets the window's "toolbar" message find the native
    // toolbar; fullSizeContent tells whether the window's content runs under
    // its title bar (read whenever the band lays itself out).
    void attach(QMainWindow* host, kx::ns::Handle windowHandle = 0, std::function<bool()> fullSizeContent = {});
    bool isAttached() const;
    QToolBar* band() const;
    // The inset before the first item: 80 points in a full-size-content window, else 0.
    int leadingInset() const;
    // Lays the band out again (after a change of the window's style mask).
    void refresh();

    // ---- events ----
    virtual void Event_Open();
    virtual void Event_Action(ToolbarButton& button);
    Event<void(Toolbar&)> Open{this, "Open"};
    Event<void(Toolbar&, ToolbarButton&)> Action{this, "Action"};

private:
    friend class ToolbarButton;
    void buttonChanged(ToolbarButton& button);
    kx::ns::Ref<ToolbarItem> frameworkItem(const QString& identifier);
    void insertItemForButton(ToolbarButton& button, int index);

    std::vector<std::unique_ptr<ToolbarButton>> m_buttons;
    kx::ns::Ref<NativeToolbar> m_native;
    kx::ns::Ref<ToolbarDelegate> m_delegate;
    QPointer<ToolbarBand> m_band;
    bool m_attached = false;
    kx::ns::Handle m_windowHandle = 0;
    std::function<bool()> m_fullSizeContent;
};

} // namespace kx::ui
