/*
 * Paints a view in one theme colour chosen by its material number, and gives the class its
 * messages. alloc makes the widget and registers its address as a handle; later messages turn the
 * handle back into the widget and call its setters and getters. A change of material or emphasis
 * schedules a repaint, and paintEvent works the colour out anew each time. State and blending mode
 * are stored and read back without touching the paint. The appearance and removal messages go on
 * the base view class, so they reach other views too.
 */
#include "platform/ui/appkit/NSVisualEffectView.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSAppearance.h"
#include "platform/ui/appkit/NativeView.h"

#include <QPainter>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

const kx::ns::Class* effectViewClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSVisualEffectView"), native::viewClass());
    return cls;
}

// Wraps a body that wants an effect view into a method implementation. The handle is looked up at
// every call, and one that leads to no widget or to another kind of view answers an invalid value
// without running the body.
template <typename Body>
kx::ns::Implementation onEffectView(Body body)
{
    return [body](Handle receiver, const QByteArray&, Args arguments) -> QVariant {
        auto* view = dynamic_cast<NSVisualEffectViewWidget*>(viewOfHandle(receiver));
        return view ? body(*view, arguments) : QVariant();
    };
}

// A name the theme has no colour for gives the light grey 236, 236, 236, in a dark appearance as
// well.
kx::Color themeColor(const char* name, const QString& appearance)
{
    return Theme::instance().color(QLatin1String(name), appearance).value_or(kx::Color{236, 236, 236, 0});
}

// The factor is a percentage that divides the brightness: 100 changes nothing, and 106 turns a
// grey of 236 into about 223.
kx::Color darker(const kx::Color& color, int factor)
{
    return fromQColor(toQColor(color).darker(factor));
}

// Answers nil when no appearance has the name.
QVariant appearanceValue(const QString& name)
{
    NSAppearance* appearance = NSAppearance::named(name);
    return appearance ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(appearance)) : QVariant();
}

} // namespace

NSVisualEffectViewWidget::NSVisualEffectViewWidget(QWidget* parent) : QWidget(parent)
{
    // Makes no promise to cover every pixel, so Qt still prepares what lies behind the view before
    // paintEvent runs.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Setting the same material again returns early and costs no repaint.
void NSVisualEffectViewWidget::setMaterial(std::int64_t material)
{
    if (m_material == material)
        return;
    m_material = material;
    update();
}

// Materials 1, 8, 2, 9 and 13 are fixed to the light or dark theme and ignore the appearance
// passed in; the others follow it. A number without a case, such as 99, ends in the default and
// shows the window background, so callers need not check the range.
kx::Color NSVisualEffectViewWidget::materialColor(std::int64_t material, const QString& appearance)
{
    const QString aqua = QLatin1String(Theme::kAqua);
    const QString darkAqua = QLatin1String(Theme::kDarkAqua);
    switch (material) {
    case 1: // light
        return themeColor("windowBackgroundColor", aqua);
    case 2: // dark
    case 9: // ultra dark
    case 13: // HUD window
        return themeColor("windowBackgroundColor", darkAqua);
    // This is the emphasized colour. The function is static and cannot see a view's flag, so
    // paintEvent handles the unemphasized selection before calling here.
    case 4: // selection
        return themeColor("selectedContentBackgroundColor", appearance);
    case 7: // sidebar: a shade under the window's background
        return darker(themeColor("windowBackgroundColor", appearance), 106);
    case 8: // medium light
        return darker(themeColor("windowBackgroundColor", aqua), 104);
    case 5: // menu
    case 6: // popover
    case 10: // header view
    case 17: // tool tip
    case 18: // content background
        return themeColor("controlBackgroundColor", appearance);
    case 21: // under-window background
    case 22: // under-page background
        return themeColor("underPageBackgroundColor", appearance);
    default: // appearance-based, title bar, sheet, window background, full-screen UI
        return themeColor("windowBackgroundColor", appearance);
    }
}

void NSVisualEffectViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Asked for at paint time and not cached, so after a change of appearance a repaint is enough
    // to get the right colours.
    const QString appearance = Theme::instance().effectiveAppearance(this);
    // The selection material is the emphasized selection only while emphasized.
    const kx::Color fill = m_material == 4 && !m_emphasized ? themeColor("unemphasizedSelectedContentBackgroundColor", appearance)
                                                            : materialColor(m_material, appearance);
    painter.fillRect(rect(), toQColor(fill));
}

void installVisualEffectViewMessages()
{
    static const bool installed = [] {
        // The native classes are registered before viewClass() is used, as the messages below are
        // added to it.
        native::registerClasses();
        const kx::ns::Class* view = native::viewClass();

        // Removing without a redisplay is the same removal here.
        if (kx::ns::Implementation remove = view->methodImplementation("removeFromSuperview"))
            view->addMethod("removeFromSuperviewWithoutNeedingDisplay", remove, "v@:");
        // A view's own appearance is the theme's appearance of its widget.
        view->addMethod("appearance", [](Handle receiver, const QByteArray&, Args) -> QVariant {
            QWidget* widget = viewOfHandle(receiver);
            return widget ? appearanceValue(Theme::appearance(widget)) : QVariant();
        }, "@@:");
        view->addMethod("setAppearance:", [](Handle receiver, const QByteArray&, Args a) -> QVariant {
            QWidget* widget = viewOfHandle(receiver);
            if (!widget)
                return {};
            // Nil, or an object that is no NSAppearance, hands the theme an empty name in place of
            // an appearance's.
            auto* appearance = dynamic_cast<NSAppearance*>(kx::ns::objectFromValue(a.value(0)));
            Theme::instance().setAppearance(widget, appearance ? appearance->name() : QString());
            widget->update();
            return {};
        }, "v@:@");

        const kx::ns::Class* cls = effectViewClass();
        cls->metaclass()->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            // The handle is entered under the instance class of the class the lookup names, and
            // under the effect view class when there is none. That lets a subclass be recorded as
            // itself, although the widget behind it is the same C++ type.
            const kx::ns::Class* meta = kx::ns::currentLookupClass();
            const kx::ns::Class* made = meta ? meta->instanceClass() : effectViewClass();
            auto* widget = new NSVisualEffectViewWidget();
            const Handle handle = Handle(quintptr(widget));
            kx::ns::NativeHandles::add(handle, made);
            // The entry has to go with the widget: the handle is its address, which a later object
            // may get, and that object would then be answered for under this class. The handle is
            // captured by value because the widget is already being destroyed when the signal
            // comes.
            QObject::connect(widget, &QObject::destroyed, [handle] { kx::ns::NativeHandles::remove(handle); });
            return kx::ns::handleValue(handle);
        }, "@@:");
        cls->addMethod("material", onEffectView([](NSVisualEffectViewWidget& v, Args) { return QVariant(qlonglong(v.material())); }), "q@:");
        // Takes any number; materialColor deals with the ones it does not list.
        cls->addMethod("setMaterial:", onEffectView([](NSVisualEffectViewWidget& v, Args a) {
            v.setMaterial(a.value(0).toLongLong());
            return QVariant();
        }), "v@:q");
        cls->addMethod("state", onEffectView([](NSVisualEffectViewWidget& v, Args) { return QVariant(qlonglong(v.state())); }), "q@:");
        cls->addMethod("setState:", onEffectView([](NSVisualEffectViewWidget& v, Args a) {
            v.setState(a.value(0).toLongLong());
            return QVariant();
        }), "v@:q");
        cls->addMethod("blendingMode", onEffectView([](NSVisualEffectViewWidget& v, Args) { return QVariant(qlonglong(v.blendingMode())); }), "q@:");
        cls->addMethod("setBlendingMode:", onEffectView([](NSVisualEffectViewWidget& v, Args a) {
            v.setBlendingMode(a.value(0).toLongLong());
            return QVariant();
        }), "v@:q");
        // From the release the availability table gives for setEmphasized:.
        cls->addMethod("isEmphasized", onEffectView([](NSVisualEffectViewWidget& v, Args) { return QVariant(v.isEmphasized()); }), "c@:");
        // Repaints for every material, though the flag alters the colour of material 4 alone.
        cls->addMethod("setEmphasized:", onEffectView([](NSVisualEffectViewWidget& v, Args a) {
            v.setEmphasized(a.value(0).toBool());
            return QVariant();
        }), "v@:c");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
