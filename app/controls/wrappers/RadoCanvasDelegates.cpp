#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/kernel/NativeClasses.h"

#include <QHash>

#include <optional>

namespace RadoCanvasDelegates {

namespace {

using kx::ns::Handle;
using Args = const QVariantList&;

// Nil until init; asked during every paint of every canvas and container, so
// one hash lookup by the view's address.
std::optional<QHash<Handle, std::weak_ptr<RadoCanvasDelegate>>>& forwardingDictionary()
{
    static std::optional<QHash<Handle, std::weak_ptr<RadoCanvasDelegate>>> dictionary;
    return dictionary;
}

const kx::ns::Class*& canvasViewClass()
{
    static const kx::ns::Class* cls = nullptr;
    return cls;
}

// The live delegate of the view, or none.
std::shared_ptr<RadoCanvasDelegate> delegateOf(Handle view)
{
    const auto& dictionary = forwardingDictionary();
    if (!dictionary)
        return nullptr;
    const auto found = dictionary->constFind(view);
    return found == dictionary->constEnd() ? nullptr : found->lock();
}

QVariantMap gestureOf(Args arguments)
{
    return arguments.value(0).toMap();
}

QVariant handlerRotate(Handle view, const QByteArray&, Args arguments)
{
    if (auto delegate = delegateOf(view))
        delegate->gesture_rotate(view, gestureOf(arguments));
    return {};
}

QVariant handlerMagnify(Handle view, const QByteArray&, Args arguments)
{
    if (auto delegate = delegateOf(view))
        delegate->gesture_magnify(view, gestureOf(arguments));
    return {};
}

QVariant handlerSmartMagnify(Handle view, const QByteArray&, Args arguments)
{
    if (auto delegate = delegateOf(view))
        delegate->gesture_smartMagnify(view, gestureOf(arguments));
    return {};
}

QVariant handleDrawFocusRingMask(Handle view, const QByteArray&, Args)
{
    if (auto delegate = delegateOf(view)) {
        delegate->drawFocusRingMask(view);
        return {};
    }
    // The mask covers the view: the ring follows its bounds.
    if (kx::ui::Graphics* mask = kx::ui::CanvasView::focusRingMask()) {
        mask->setDrawingColor(kx::Color{0, 0, 0, 0});
        mask->FillRectangle(0, 0, mask->Width(), mask->Height());
    }
    return {};
}

QVariant handleWantsDefaultClipping(Handle view, const QByteArray&, Args)
{
    if (auto delegate = delegateOf(view))
        return !delegate->disableBoundsClipping(view);
    return true;
}

QVariant handlerviewDidChangeEffectiveAppearance(Handle view, const QByteArray&, Args)
{
    if (auto delegate = delegateOf(view))
        delegate->viewDidChangeEffectiveAppearance(view);
    return {};
}

QVariant handleviewDidChangeBackingProperties(Handle view, const QByteArray&, Args)
{
    if (auto delegate = delegateOf(view))
        delegate->viewDidChangeBackingProperties(view);
    return {};
}

void store(const char* operation, const std::weak_ptr<RadoCanvasDelegate>& delegate, kx::ui::Control* control)
{
    auto& dictionary = forwardingDictionary();
    if (!dictionary || !control)
        throw kx::NilObjectException(QStringLiteral("RadoCanvasDelegates.%1: %2")
                                         .arg(QLatin1String(operation),
                                              dictionary ? QStringLiteral("the control is nil")
                                                         : QStringLiteral("init has not run")));
    dictionary->insert(control->handle(), delegate);
}

void remove(const char* operation, kx::ui::Control* control)
{
    if (!control) {
        Tarnkit::log(QStringLiteral("RadoCanvasDelegates.%1 trying to unregister a canvas that's already been closed")
                         .arg(QLatin1String(operation)));
        return;
    }
    auto& dictionary = forwardingDictionary();
    if (!dictionary)
        throw kx::NilObjectException(
            QStringLiteral("RadoCanvasDelegates.%1: init has not run").arg(QLatin1String(operation)));
    dictionary->remove(control->handle());
}

} // namespace

void init()
{
    static bool hacked = false;
    if (hacked)
        return;
    // The framework's classes are registered when it first needs them.
    kx::ui::native::registerClasses();
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("RDOCanvasView"));
    if (!cls)
        throw kx::NilObjectException(QStringLiteral("RadoCanvasDelegates.init: no class RDOCanvasView"));
    canvasViewClass() = cls;
    struct Row {
        const char* selector;
        const char* types;
        kx::ns::Implementation handler;
    };
    const Row rows[] = {
        {"rotateWithEvent:", "v@:@", handlerRotate},
        {"magnifyWithEvent:", "v@:@", handlerMagnify},
        {"smartMagnifyWithEvent:", "v@:@", handlerSmartMagnify},
        {"drawFocusRingMask", "v@:", handleDrawFocusRingMask},
        {"wantsDefaultClipping", "B@:", handleWantsDefaultClipping},
        {"viewDidChangeEffectiveAppearance", "v@:", handlerviewDidChangeEffectiveAppearance},
        {"viewDidChangeBackingProperties", "v@:", handleviewDidChangeBackingProperties},
    };
    // What the replacements answer is dropped: the class's own handling of
    // these seven no longer runs for any view.
    for (const Row& row : rows)
        cls->replaceMethod(row.selector, row.handler, row.types);
    hacked = true;
    forwardingDictionary().emplace();
}

bool isInstalled()
{
    return forwardingDictionary().has_value();
}

void registerDelegateForCanvas(const std::weak_ptr<RadoCanvasDelegate>& delegate, kx::ui::Canvas* canvas)
{
    store("registerDelegateForCanvas", delegate, canvas);
}

void registerDelegateForContainerControl(const std::weak_ptr<RadoCanvasDelegate>& delegate,
                                         kx::ui::ContainerControl* container)
{
    store("registerDelegateForContainerControl", delegate, container);
}

void unregisterCanvas(kx::ui::Canvas* canvas)
{
    remove("unregisterCanvas", canvas);
}

void unregisterContainerControl(kx::ui::ContainerControl* container)
{
    remove("unregisterContainerControl", container);
}

bool hasEntry(kx::ns::Handle view)
{
    const auto& dictionary = forwardingDictionary();
    return dictionary && dictionary->contains(view);
}

int entryCount()
{
    const auto& dictionary = forwardingDictionary();
    return dictionary ? int(dictionary->size()) : -1;
}

} // namespace RadoCanvasDelegates
