/*
 * Models a toolbar item twice over: as a C++ object and as a native class whose methods unpack
 * their arguments and call the same C++ setters. A setter that alters what the band shows ends in
 * changed(), which passes the item to the toolbar holding it, if there is one. The optional menu
 * form is a QAction kept in step with the label, image and enabled state, and it has a native
 * handle of its own. A press, from a button or from the menu form, ends in performAction.
 */
#include "platform/ui/menus/ToolbarItem.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/menus/NativeToolbar.h"

#include <QAction>
#include <QSet>
#include <QApplication>
#include <QWidget>

namespace kx::ui {

using kx::ns::Handle;

const QString ToolbarItem::FlexibleSpaceIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
const QString ToolbarItem::SpaceIdentifier = QStringLiteral("NSToolbarSpaceItem");
const QString ToolbarItem::SeparatorIdentifier = QStringLiteral("NSToolbarSeparatorItem");

namespace {

ToolbarItem* toolbarItemReceiver()
{
    return dynamic_cast<ToolbarItem*>(kx::ns::currentReceiverObject());
}

// An instance method that works on the receiving item; nothing for any other receiver.
template <typename Body>
kx::ns::Implementation onItem(Body body)
{
    return [body](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        ToolbarItem* item = toolbarItemReceiver();
        return item ? body(*item, arguments) : QVariant();
    };
}

QWidget* widgetOfHandle(Handle handle)
{
    // Turns away zero, handles the runtime does not know and handles of Foundation objects, before
    // the slower search through the widgets.
    if (!handle || !kx::ns::NativeHandles::classOf(handle) || kx::ns::NativeHandles::objectOf(handle))
        return nullptr;
    // A live handle that is no Foundation object is a widget's or an action's
    // address; only a widget the application knows is taken as one.
    const auto widgets = QApplication::allWidgets();
    // The handle is compared as a number and not dereferenced, so a stale or foreign address just
    // finds no match.
    for (QWidget* widget : widgets) {
        if (reinterpret_cast<std::uintptr_t>(widget) == handle)
            return widget;
    }
    return nullptr;
}

void installItemMethods(const kx::ns::Class* cls)
{
    using Args = const QVariantList&;
    // Added to the metaclass, since alloc is sent to the class and not to an instance. The item
    // starts without an identifier, which initWithItemIdentifier: fills in, and leak passes the
    // new reference to the caller.
    cls->metaclass()->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
        return kx::ns::handleValue(ToolbarItem::make(QString()).leak()->handle());
    }, "@@:");
    cls->addMethod("initWithItemIdentifier:", onItem([](ToolbarItem& item, Args a) {
        item.initWithItemIdentifier(a.value(0).toString());
        // Answers the receiver's own handle, so the usual alloc and init chain goes on with the
        // same item.
        return kx::ns::handleValue(item.handle());
    }), "@@:@");
    cls->addMethod("itemIdentifier", onItem([](ToolbarItem& item, Args) { return QVariant(item.itemIdentifier()); }), "@@:");
    cls->addMethod("label", onItem([](ToolbarItem& item, Args) { return QVariant(item.label()); }), "@@:");
    cls->addMethod("setLabel:", onItem([](ToolbarItem& item, Args a) {
        item.setLabel(a.value(0).toString());
        return QVariant();
    }), "v@:@");
    cls->addMethod("paletteLabel", onItem([](ToolbarItem& item, Args) { return QVariant(item.paletteLabel()); }), "@@:");
    cls->addMethod("setPaletteLabel:", onItem([](ToolbarItem& item, Args a) {
        item.setPaletteLabel(a.value(0).toString());
        return QVariant();
    }), "v@:@");
    cls->addMethod("toolTip", onItem([](ToolbarItem& item, Args) { return QVariant(item.toolTip()); }), "@@:");
    cls->addMethod("setToolTip:", onItem([](ToolbarItem& item, Args a) {
        item.setToolTip(a.value(0).toString());
        return QVariant();
    }), "v@:@");
    cls->addMethod("view", onItem([](ToolbarItem& item, Args) {
        // A widget's handle is its address, the form widgetOfHandle looks for when a view is set;
        // no view gives 0.
        return kx::ns::handleValue(reinterpret_cast<std::uintptr_t>(item.view()));
    }), "@@:");
    cls->addMethod("setView:", onItem([](ToolbarItem& item, Args a) {
        item.setViewHandle(kx::ns::handleFromValue(a.value(0)));
        return QVariant();
    }), "v@:@");
    cls->addMethod("minSize", onItem([](ToolbarItem& item, Args) { return QVariant(item.minSize()); }), "{CGSize=dd}@:");
    cls->addMethod("setMinSize:", onItem([](ToolbarItem& item, Args a) {
        item.setMinSize(a.value(0).toSizeF());
        return QVariant();
    }), "v@:{CGSize=dd}");
    cls->addMethod("maxSize", onItem([](ToolbarItem& item, Args) { return QVariant(item.maxSize()); }), "{CGSize=dd}@:");
    cls->addMethod("setMaxSize:", onItem([](ToolbarItem& item, Args a) {
        item.setMaxSize(a.value(0).toSizeF());
        return QVariant();
    }), "v@:{CGSize=dd}");
    cls->addMethod("isNavigational", onItem([](ToolbarItem& item, Args) { return QVariant(item.isNavigational()); }), "c@:");
    cls->addMethod("setNavigational:", onItem([](ToolbarItem& item, Args a) {
        item.setNavigational(a.value(0).toBool());
        return QVariant();
    }), "v@:c");
    cls->addMethod("isEnabled", onItem([](ToolbarItem& item, Args) { return QVariant(item.isEnabled()); }), "c@:");
    cls->addMethod("setEnabled:", onItem([](ToolbarItem& item, Args a) {
        item.setEnabled(a.value(0).toBool());
        return QVariant();
    }), "v@:c");
    // The native side speaks of hidden and the item stores visible, so both this method and
    // setHidden: negate the flag.
    cls->addMethod("isHidden", onItem([](ToolbarItem& item, Args) { return QVariant(!item.isVisible()); }), "c@:");
    cls->addMethod("setHidden:", onItem([](ToolbarItem& item, Args a) {
        item.setVisible(!a.value(0).toBool());
        return QVariant();
    }), "v@:c");
    cls->addMethod("menuFormRepresentation", onItem([](ToolbarItem& item, Args) {
        return kx::ns::handleValue(reinterpret_cast<std::uintptr_t>(item.menuFormRepresentation()));
    }), "@@:");
    cls->addMethod("toolbar", onItem([](ToolbarItem& item, Args) {
        return kx::ns::handleValue(item.toolbar() ? item.toolbar()->handle() : 0);
    }), "@@:");
}

// The menu forms alive now: only these handles are QActions of ours.
QSet<kx::ns::Handle>& menuForms()
{
    // Filled when menuFormRepresentation makes an action and emptied by that action's destroyed
    // signal, so a handle found here can be cast back to a QAction.
    static QSet<kx::ns::Handle> forms;
    return forms;
}

// Menu items answer setHidden: and isHidden; a menu form shows or hides its
// action (code hides the form of an item the menu cannot represent).
const kx::ns::Class* menuFormClass()
{
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("NSMenuItem"), kx::ns::Class::NSObject());
        // Membership is tested before the cast. A receiver that is not a live menu form gives
        // null, and the two methods below then do nothing or answer with an empty value.
        const auto asForm = [](kx::ns::Handle receiver) -> QAction* {
            return menuForms().contains(receiver) ? reinterpret_cast<QAction*>(receiver) : nullptr;
        };
        c->addMethod("setHidden:", [asForm](kx::ns::Handle receiver, const QByteArray&, const QVariantList& a) -> QVariant {
            if (QAction* action = asForm(receiver))
                action->setVisible(!a.value(0).toBool());
            return {};
        }, "v@:c");
        c->addMethod("isHidden", [asForm](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
            QAction* action = asForm(receiver);
            return action ? QVariant(!action->isVisible()) : QVariant();
        }, "c@:");
        return c;
    }();
    return cls;
}

} // namespace

const kx::ns::Class* ToolbarItem::nativeClass()
{
    // The constructor asks for this class, so the methods are installed before the first item
    // exists.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("NSToolbarItem"), kx::ns::Class::NSObject());
        installItemMethods(c);
        return c;
    }();
    return cls;
}

kx::ns::Ref<ToolbarItem> ToolbarItem::make(const QString& identifier)
{
    return kx::ns::Ref<ToolbarItem>::adopt(new ToolbarItem(identifier));
}

ToolbarItem* ToolbarItem::fromHandle(Handle handle)
{
    return dynamic_cast<ToolbarItem*>(kx::ns::NativeHandles::objectOf(handle));
}

ToolbarItem::ToolbarItem(const QString& identifier) : NativeObject(nativeClass()), m_identifier(identifier)
{
}

ToolbarItem::ToolbarItem(const QString& identifier, const kx::ns::Class* cls) : NativeObject(cls), m_identifier(identifier)
{
}

ToolbarItem::~ToolbarItem()
{
    // The action itself is deleted after this body, with the other members. Removing its handle
    // first means that native code cannot reach an action that is being torn down; the destroyed
    // handler holds the handle by value and so does not need the item.
    if (m_menuForm)
        kx::ns::NativeHandles::remove(reinterpret_cast<std::uintptr_t>(m_menuForm.get()));
}

void ToolbarItem::initWithItemIdentifier(const QString& identifier)
{
    // Only an item still without an identifier takes one, so a second init cannot turn an item
    // into a space or rename it.
    if (m_identifier.isEmpty())
        m_identifier = identifier;
}

bool ToolbarItem::isSpace() const
{
    return m_identifier == FlexibleSpaceIdentifier || m_identifier == SpaceIdentifier || m_identifier == SeparatorIdentifier;
}

void ToolbarItem::setLabel(const QString& label)
{
    // A button copies all its properties at each change, so equal values must stop here; otherwise
    // one new tool tip would also report an unchanged label.
    if (m_label == label)
        return;
    m_label = label;
    if (m_menuForm)
        m_menuForm->setText(label);
    changed();
}

void ToolbarItem::setPaletteLabel(const QString& label)
{
    // Stored without a call to changed(), so setting it does not lay the band out again. Any
    // non-null string counts as set: an empty but non-null one is returned in place of the label.
    m_paletteLabel = label;
}

void ToolbarItem::setToolTip(const QString& text)
{
    if (m_toolTip == text)
        return;
    m_toolTip = text;
    changed();
}

void ToolbarItem::setImage(const QIcon& image)
{
    // QIcon has no equality operator, so there is no early return here, and setting the same image
    // again still reports a change.
    m_image = image;
    if (m_menuForm)
        m_menuForm->setIcon(image);
    changed();
}

void ToolbarItem::setView(QWidget* view)
{
    // m_view turns null by itself when the widget's owner deletes it, so setting nil after that
    // counts as no change.
    if (m_view == view)
        return;
    m_view = view;
    changed();
}

void ToolbarItem::setViewHandle(Handle handle)
{
    // A handle that matches no widget, 0 included, gives null here and so brings back the plain
    // button.
    setView(widgetOfHandle(handle));
}

void ToolbarItem::setMinSize(const QSizeF& size)
{
    if (m_minSize == size)
        return;
    m_minSize = size;
    changed();
}

void ToolbarItem::setMaxSize(const QSizeF& size)
{
    if (m_maxSize == size)
        return;
    m_maxSize = size;
    changed();
}

void ToolbarItem::setNavigational(bool navigational)
{
    if (m_navigational == navigational)
        return;
    m_navigational = navigational;
    changed();
}

void ToolbarItem::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // The menu form is updated before the toolbar is told, so a layout started by changed()
    // already finds both in the same state.
    if (m_menuForm)
        m_menuForm->setEnabled(enabled);
    changed();
}

void ToolbarItem::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    // The menu form is left alone: its own visibility is separate and is set by setHidden: on the
    // form's handle.
    m_visible = visible;
    changed();
}

QAction* ToolbarItem::menuFormRepresentation()
{
    // Made once and then reused, so code may keep the pointer or handle while the item lives.
    // Until then the setters have no form to update, which is why the current image, label and
    // enabled state are copied here.
    if (!m_menuForm) {
        m_menuForm = std::make_unique<QAction>(m_image, m_label);
        m_menuForm->setEnabled(m_enabled);
        // Capturing this is sound because the item owns the action, and the connection ends with
        // it.
        QObject::connect(m_menuForm.get(), &QAction::triggered, [this] { performAction(); });
        // Reachable by its handle like every menu item.
        const auto handle = reinterpret_cast<std::uintptr_t>(m_menuForm.get());
        kx::ns::NativeHandles::add(handle, menuFormClass());
        menuForms().insert(handle);
        // The address may be reused by another object once the action is gone, so it must leave
        // both tables at that point.
        QObject::connect(m_menuForm.get(), &QObject::destroyed, [handle] {
            menuForms().remove(handle);
            kx::ns::NativeHandles::remove(handle);
        });
    }
    return m_menuForm.get();
}

void ToolbarItem::performAction()
{
    // A disabled item and one whose button has been destroyed, which clears the action, both
    // ignore the press.
    if (!m_enabled || !m_action)
        return;
    // The action may drop the last other reference to the item.
    const kx::ns::Ref<ToolbarItem> keep(this);
    // Without the reference above, an action that removes the item from its toolbar could destroy
    // m_action while it is still running.
    m_action(*this);
}

void ToolbarItem::changed()
{
    // An item in no toolbar keeps its new values silently.
    if (m_toolbar)
        m_toolbar->itemChanged(this);
}

} // namespace kx::ui
