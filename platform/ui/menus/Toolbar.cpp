/*
 * Keeps a list of buttons in step with a native toolbar's items and shows those items in a band on
 * a window. Attaching turns the buttons already present into items, builds the band, connects the
 * change handler and raises Open; buttons inserted later get their item straight away. Items are
 * requested by identifier and made by the delegate, which calls back into the button list here. A
 * table shared by all toolbars maps window handles to native toolbars.
 */
#include "platform/ui/menus/Toolbar.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/menus/ToolbarBand.h"
#include "platform/ui/windows/Window.h"

#include <QHash>
#include <QMainWindow>
#include <QMutex>

namespace kx::ui {

using kx::ns::Handle;

namespace {

// Window handle → its toolbar, for the window's "toolbar" message.
QHash<Handle, NativeToolbar*>& windowToolbars()
{
    static QHash<Handle, NativeToolbar*> toolbars;
    return toolbars;
}

// The handler captures nothing and looks the toolbar up by receiver, so one method serves every
// window of the class.
void installWindowToolbarMethod(Handle windowHandle)
{
    const kx::ns::Class* windowClass = kx::ns::NativeHandles::classOf(windowHandle);
    if (!windowClass)
        return;
    // The window's native class answers "toolbar" for every window; a window
    // without a toolbar answers none. Added once, so a patch stays in place.
    windowClass->addMethod("toolbar", [](Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
        NativeToolbar* toolbar = Toolbar::ofWindow(receiver);
        return kx::ns::handleValue(toolbar ? toolbar->handle() : 0);
    }, "@@:");
}

} // namespace

// Both delegate callbacks read m_buttons when called, so buttons added later need no new delegate.
Toolbar::Toolbar(const QString& identifier) : m_native(NativeToolbar::make(identifier))
{
    m_delegate = ToolbarDelegate::make(
        [this](const QString& id, bool) { return frameworkItem(id); },
        [this] {
            QStringList identifiers;
            for (const auto& button : m_buttons)
                identifiers << button->itemIdentifier();
            return identifiers;
        });
    m_native->setDelegate(m_delegate->handle());
}

Toolbar::~Toolbar()
{
    m_native->setChangeHandler({});
    // The entry may by now belong to another toolbar attached under the same handle; that one
    // stays.
    if (m_windowHandle && windowToolbars().value(m_windowHandle) == m_native.get())
        windowToolbars().remove(m_windowHandle);
    // The band's callbacks use this object, so it goes while the buttons still exist. If the host
    // has already deleted it, the QPointer is null and delete does nothing.
    delete m_band.data();
    for (const auto& button : m_buttons)
        button->m_toolbar = nullptr;
}

ToolbarButton* Toolbar::Append(std::unique_ptr<ToolbarButton> button)
{
    return Insert(std::move(button), Count());
}

ToolbarButton* Toolbar::Insert(std::unique_ptr<ToolbarButton> button, int index)
{
    if (!button)
        return nullptr;
    // Out-of-range positions move to the nearest end: with 3 buttons, 7 becomes 3 and -1 becomes
    // 0.
    index = std::clamp(index, 0, Count());
    ToolbarButton* raw = button.get();
    raw->m_toolbar = this;
    m_buttons.insert(m_buttons.begin() + index, std::move(button));
    // The button must be in m_buttons by now, because the delegate finds it there by identifier.
    // Button index 4 with only 2 native items gives item index 2.
    if (isAttached())
        insertItemForButton(*raw, std::min(index, m_native->count()));
    return raw;
}

void Toolbar::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The local pointer keeps the button alive after it leaves the list, so its item can still be
    // looked up and removed below.
    std::unique_ptr<ToolbarButton> button = std::move(m_buttons[index]);
    m_buttons.erase(m_buttons.begin() + index);
    const int itemIndex = button->item() ? m_native->indexOf(button->item()) : -1;
    if (itemIndex >= 0)
        m_native->removeItemAtIndex(itemIndex);
    button->m_toolbar = nullptr;
}

ToolbarButton* Toolbar::Item(int index) const
{
    return index >= 0 && index < Count() ? m_buttons[index].get() : nullptr;
}

ToolbarButton* Toolbar::buttonOfItem(const ToolbarItem* item) const
{
    if (!item)
        return nullptr;
    for (const auto& button : m_buttons) {
        if (button->item() == item)
            return button.get();
    }
    return nullptr;
}

NativeToolbar* Toolbar::ofWindow(Handle windowHandle)
{
    return windowToolbars().value(windowHandle, nullptr);
}

void Toolbar::attach(Window& window)
{
    auto* host = qobject_cast<QMainWindow*>(window.widget());
    if (!host || isAttached())
        return;
    // The weak pointer lets the callback outlive the window: it then answers false, which makes
    // the inset 0.
    const std::weak_ptr<Window> guard = window.guard();
    attach(host, window.handle(), [guard] {
        const auto alive = guard.lock();
        return alive && alive->fullSizeContent();
    });
    // The window's height is its content's: the band comes on top of it.
    window.setBounds(window.left(), window.top(), window.width(), window.height());
}

void Toolbar::attach(QMainWindow* host, Handle windowHandle, std::function<bool()> fullSizeContent)
{
    if (!host || isAttached())
        return;
    m_attached = true;
    m_fullSizeContent = std::move(fullSizeContent);
    if (windowHandle) {
        m_windowHandle = windowHandle;
        windowToolbars().insert(windowHandle, m_native.get());
        installWindowToolbarMethod(windowHandle);
        // A later window may get the same address: the entry goes with the window.
        const NativeToolbar* native = m_native.get();
        // The captured native pointer is only compared, never dereferenced, so it may dangle by
        // the time the host is destroyed.
        QObject::connect(host, &QObject::destroyed, [windowHandle, native] {
            if (windowToolbars().value(windowHandle) == native)
                windowToolbars().remove(windowHandle);
        });
    }
    // The framework's items go in through the delegate, as any other code's.
    for (int i = 0; i < Count(); ++i)
        insertItemForButton(*m_buttons[i], m_native->count());
    // Built after the items, so the rebuild in the band's constructor already shows them all.
    auto* band = new ToolbarBand(
        m_native.get(), [this](const ToolbarItem* item) { return buttonOfItem(item); },
        [this] { return leadingInset(); }, host);
    m_band = band;
    host->addToolBar(Qt::TopToolBarArea, band);
    const QPointer<ToolbarBand> guard(band);
    m_native->setChangeHandler([guard] {
        if (guard)
            guard->scheduleRebuild();
    });
    // Raised last, so handlers find the band in place and their changes reach it through the
    // change handler.
    Event_Open();
}

bool Toolbar::isAttached() const
{
    return m_attached;
}

QToolBar* Toolbar::band() const
{
    return m_band.data();
}

int Toolbar::leadingInset() const
{
    // The callback is asked on every call and nothing is cached, so a changed window style counts
    // at the next layout.
    return m_fullSizeContent && m_fullSizeContent() ? WindowButtonsInset : 0;
}

void Toolbar::refresh()
{
    // Lays out immediately, except during a click in the band, when the band itself puts the
    // rebuild off.
    if (m_band)
        m_band->rebuild();
}

void Toolbar::Event_Open()
{
    Open.raise(*this);
}

void Toolbar::Event_Action(ToolbarButton& button)
{
    Action.raise(*this, button);
}

void Toolbar::buttonChanged(ToolbarButton&)
{
    // Queued rather than immediate, so several button changes in a row cost one layout.
    if (m_band)
        m_band->scheduleRebuild();
}

kx::ns::Ref<ToolbarItem> Toolbar::frameworkItem(const QString& identifier)
{
    // The first button with a matching identifier makes the item; an identifier no button has
    // gives null.
    for (const auto& button : m_buttons) {
        if (button->itemIdentifier() == identifier)
            return button->makeItem();
    }
    return nullptr;
}

void Toolbar::insertItemForButton(ToolbarButton& button, int index)
{
    m_native->insertItemWithItemIdentifier(button.itemIdentifier(), index);
}

} // namespace kx::ui
