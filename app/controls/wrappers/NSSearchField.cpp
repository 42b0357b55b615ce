/*
 * Hosts a native search field in a canvas and turns its notifications into events. On first
 * opening it makes two run-time classes, a delegate and a field subclass, together with a map from
 * native handles to canvases. The delegate's methods look up their canvas in the map and call
 * textChanged, performSearch or cancelSearch, which raise the events. The placeholder and search
 * action are stored in the canvas and applied once the native field exists. Closing removes the
 * handles from the map and releases the delegate.
 */
#include "app/controls/wrappers/NSSearchField.h"

#include "app/core/appkit/BridgeCallbacks.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NativeSearchField.h"
#include "platform/ui/appkit/NativeView.h"

#include <QRectF>

namespace {

using kx::ns::Class;
using kx::ns::Handle;

// Each open field has three entries, for its delegate, its native field and its cancel button's
// cell, all leading weakly to the same canvas.
NSObjectToRadoMap* gSearchFieldForwardingMap = nullptr;
const Class* gSearchFieldDelegateClass = nullptr;
const Class* gFieldClass = nullptr;

QVariant handleValue(std::int64_t handle)
{
    return kx::ns::handleValue(Handle(handle));
}

} // namespace

// The run-time classes' methods: each finds the canvas of its receiver (the
// delegate) and calls it; a receiver whose canvas is gone does nothing.
struct NSSearchFieldCallbacks {
    // Gives null when there is no map, when the receiver is not registered, when the canvas is
    // gone or when the control found is of another type.
    static NSSearchField* owner(Handle receiver)
    {
        if (!gSearchFieldForwardingMap)
            return nullptr;
        std::shared_ptr<RadoWeakRef> reference = gSearchFieldForwardingMap->find(static_cast<std::int64_t>(receiver));
        auto* control = reference ? reference->valueAs<kx::ui::Control>() : nullptr;
        return dynamic_cast<NSSearchField*>(control);
    }

    // Wraps a call on the canvas as a method of the delegate. The call is captured by value
    // because the method outlives makeClasses. The result is a filler for methods declared without
    // one.
    template <typename Call>
    static kx::ns::Implementation forward(Call call)
    {
        return [call](Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
            if (NSSearchField* field = owner(receiver))
                kx::appkit::forwardGuarded([&] { call(*field); });
            return QVariant(false);
        };
    }

    // Meant to run once, since the class names can be registered only once; Event_Open checks the
    // delegate class before calling.
    static void makeClasses()
    {
        kx::ui::appkit::installSearchFieldMessages();
        const Class* delegate = gSearchFieldDelegateClass = Class::allocateClassPair(Class::named(QStringLiteral("NSObject")), QStringLiteral("TWSearchFieldDelegate"));
        Class::registerClassPair(delegate);
        delegate->addProtocol(QStringLiteral("NSSearchFieldDelegate"));
        delegate->addMethod("controlTextDidChange:", forward([](NSSearchField& f) { f.textChanged(); }), "v@:@");
        delegate->addMethod("action:", forward([](NSSearchField& f) { f.performSearch(); }), "v@:@");
        delegate->addMethod("cancelSearch:", forward([](NSSearchField& f) { f.cancelSearch(); }), "v@:@");

        const Class* field = gFieldClass = Class::allocateClassPair(Class::named(QStringLiteral("NSSearchField")), QStringLiteral("TWSearchField"));
        Class::registerClassPair(field);
        // Overrides the inherited answer for this field class. The encoding "B@:" stands for a
        // Boolean result and no arguments beyond the receiver and selector.
        field->addMethod("allowsVibrancy", [](Handle, const QByteArray&, const QVariantList&) { return QVariant(true); }, "B@:");
        gSearchFieldForwardingMap = new NSObjectToRadoMap();   // kept for the run
    }
};

NSSearchField::NSSearchField()
{
    // The canvas's own Open, Close and GotFocus are handled here.
    kx::ui::Control::Open.seal();
    Closing.seal();
    GotFocus.seal();
}

NSSearchField::~NSSearchField() = default;

NSObjectToRadoMap* NSSearchField::forwardingMap()
{
    return gSearchFieldForwardingMap;
}

void NSSearchField::forwardingMap(NSObjectToRadoMap* map)
{
    gSearchFieldForwardingMap = map;
}

QString NSSearchField::stringValue() const
{
    if (!mNSSearchFieldHandle)
        return QString();
    return kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "stringValue").toString();
}

// Reaches the native field only. Before Open there is none and the text is not kept, whereas the
// placeholder and search action are stored.
void NSSearchField::stringValue(const QString& text)
{
    if (mNSSearchFieldHandle)
        kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "setStringValue:", {text});
}

// Stored in any case, so that Event_Open can apply a text set earlier; an open field gets it at
// once through its cell.
void NSSearchField::placeholder(const QString& text)
{
    mplaceholder = text;
    if (mNSSearchFieldHandle) {
        const Handle cell = kx::ns::handleFromValue(kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "cell"));
        kx::ns::sendMessage(cell, "setPlaceholderString:", {text});
        kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "setNeedsLayout:", {true});
    }
    Invalidate(true);
}

// May be called before Open: the value is stored, and Event_Open calls this again when the native
// field is there.
void NSSearchField::searchAction(std::int64_t action)
{
    msearchAction = action;
    applySearchAction();
}

void NSSearchField::applySearchAction()
{
    if (!mNSSearchFieldHandle)
        return;
    bool whole = false;
    bool immediately = false;
    // The action maps to two native switches: whether the search waits for the whole string, and
    // whether it is sent without a pause. A value outside the three cases is remembered but leaves
    // the native switches as they are.
    switch (msearchAction) {
    case searchAsTyped: whole = false; immediately = true; break;
    case searchAfterPause: whole = false; immediately = false; break;
    case searchOnReturn: whole = true; immediately = true; break;
    default: return;   // stored only
    }
    kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "setSendsWholeSearchString:", {whole});
    kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "setSendsSearchStringImmediately:", {immediately});
}

void NSSearchField::enabled(bool value)
{
    setEnabled(value);
    if (mNSSearchFieldHandle)
        kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "setEnabled:", {value});
}

// Reached through the field's action, so how often it comes depends on the switches set in
// applySearchAction.
void NSSearchField::performSearch()
{
    performSearchEvent.raise(*this);
}

// The cancel button's action is redirected to the delegate in Event_Open, so emptying the field is
// done here.
void NSSearchField::cancelSearch()
{
    // Raised before the field is emptied, so a handler can still read the text that is being
    // dropped.
    cancelSearchEvent.raise(*this);
    // Keeps textChanged quiet while the field is emptied, so a cancel is reported as a cancel and
    // not as typing too.
    updating = true;
    stringValue(QString());
    updating = false;
}

void NSSearchField::textChanged()
{
    if (!updating)
        textChangedEvent.raise(*this);
}

// Builds the native field, connects its delegate and then raises Open. The classes must exist
// before the first alloc.
void NSSearchField::Event_Open()
{
    setTransparent(true);
    // One weak reference serves all three map entries made below.
    const std::shared_ptr<RadoWeakRef> self = RadoWeakRef::to(guard());
    if (!gSearchFieldDelegateClass)
        NSSearchFieldCallbacks::makeClasses();
    // A map taken away by its owner is made again rather than written through nil.
    if (!gSearchFieldForwardingMap)
        gSearchFieldForwardingMap = new NSObjectToRadoMap();
    const Class* fieldClass = gFieldClass;
    const Class* delegateClass = gSearchFieldDelegateClass;

    const Handle field = kx::ns::handleFromValue(kx::ns::sendMessage(fieldClass, "alloc"));
    kx::ns::sendMessage(field, "initWithFrame:", {QRectF(0, 0, width(), height())});
    mNSSearchFieldHandle = static_cast<std::int64_t>(field);
    kx::ns::sendMessage(field, "setWantsLayer:", {true});
    // Below every other subview of the canvas.
    kx::ns::sendMessage(handle(), "addSubview:positioned:relativeTo:", {kx::ns::handleValue(field), -1, kx::ns::handleValue(0)});
    kx::ns::sendMessage(field, "setAutoresizingMask:", {2});
    const Handle cell = kx::ns::handleFromValue(kx::ns::sendMessage(field, "cell"));
    kx::ns::sendMessage(cell, "setScrollable:", {true});
    kx::ns::sendMessage(cell, "setDrawsBackground:", {true});

    const Handle delegate = kx::ns::handleFromValue(kx::ns::sendMessage(kx::ns::handleFromValue(kx::ns::sendMessage(delegateClass, "alloc")), "init"));
    mMyDelegate = static_cast<std::int64_t>(delegate);
    // The field does not retain its delegate or its target, so the reference from alloc and init
    // has to last until Event_Close.
    kx::ns::sendMessage(field, "setDelegate:", {handleValue(mMyDelegate)});
    gSearchFieldForwardingMap->register_(mMyDelegate, self);
    kx::ns::sendMessage(field, "setAction:", {QByteArrayLiteral("action:")});
    kx::ns::sendMessage(field, "setTarget:", {handleValue(mMyDelegate)});
    gSearchFieldForwardingMap->register_(mNSSearchFieldHandle, self);
    // Catches up on a placeholder that was set while there was no native field.
    if (!mplaceholder.isEmpty()) {
        kx::ns::sendMessage(cell, "setPlaceholderString:", {mplaceholder});
        kx::ns::sendMessage(field, "setNeedsLayout:", {true});
    }
    const Handle cancelCell = kx::ns::handleFromValue(kx::ns::sendMessage(cell, "cancelButtonCell"));
    gSearchFieldForwardingMap->register_(static_cast<std::int64_t>(cancelCell), self);
    // The cell sends its own message to the delegate, which separates a click on the cancel button
    // from an ordinary search.
    kx::ns::sendMessage(cancelCell, "setAction:", {QByteArrayLiteral("cancelSearch:")});
    kx::ns::sendMessage(cancelCell, "setTarget:", {handleValue(mMyDelegate)});
    kx::ns::sendMessage(handle(), "setAllowsVibrancy:", {true});
    Open.raise(*this);
    // Comes after Open so that an action chosen by a handler is the one in force; with no change
    // it applies the stored value.
    searchAction(msearchAction);
}

// Passes the canvas's focus on to the native field, so that typing lands there. Without a native
// window or field nothing happens.
void NSSearchField::Event_GotFocus()
{
    kx::ui::Window* window = trueWindow();
    if (window && window->handle() && mNSSearchFieldHandle)
        kx::ns::sendMessage(window->handle(), "makeFirstResponder:", {handleValue(mNSSearchFieldHandle)});
}

void NSSearchField::Event_Close()
{
    // All three entries made in Event_Open are taken out. The cancel cell's handle was not stored,
    // so it is asked for again through the field and its cell.
    if (gSearchFieldForwardingMap) {
        gSearchFieldForwardingMap->unregister(mMyDelegate);
        gSearchFieldForwardingMap->unregister(mNSSearchFieldHandle);
        const Handle cell = kx::ns::handleFromValue(kx::ns::sendMessage(Handle(mNSSearchFieldHandle), "cell"));
        gSearchFieldForwardingMap->unregister(static_cast<std::int64_t>(kx::ns::handleFromValue(kx::ns::sendMessage(cell, "cancelButtonCell"))));
    }
    // Released after its entry is gone, so no entry is left under a handle that may be reused.
    // Clearing the member keeps a second close from releasing it again.
    if (mMyDelegate)
        kx::ns::sendMessage(Handle(mMyDelegate), "release");
    mMyDelegate = 0;
}
