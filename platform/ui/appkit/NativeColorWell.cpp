/*
 * Wells and the shared dialog meet in one static pointer, the active well. A click or "activate:"
 * moves that pointer to the well, loads the well's colour into the dialog and shows it; a pick in
 * the dialog then looks the pointer up again, stores the colour in that well and sends its action.
 * Deactivating, disabling or destroying the well clears the pointer, after which picks go nowhere.
 * The install function at the end exposes this to native messages, where the panel's own messages
 * act on the same dialog.
 */
#include "platform/ui/appkit/NativeColorWell.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeTargetAction.h"
#include "platform/ui/appkit/NativeView.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// The well the panel edits, or null. It is a QPointer, so it becomes null by itself if the widget
// is destroyed; callers take the reference both to read and to assign it.
QPointer<NSColorWellWidget>& activeWell()
{
    static QPointer<NSColorWellWidget> well;
    return well;
}

// Wraps a body for addMethod: the receiver is turned into its widget, and the body runs only if
// that is a colour well. For another kind of view, or none, the message answers an empty QVariant.
template <typename Body>
kx::ns::Implementation onWell(Body body)
{
    return [body](Handle receiver, const QByteArray&, Args arguments) -> QVariant {
        auto* well = dynamic_cast<NSColorWellWidget*>(viewOfHandle(receiver));
        return well ? body(*well, arguments) : QVariant();
    };
}

const kx::ns::Class* panelClass()
{
    // The chain is registered from the base down because each class needs its superclass pointer.
    // NSResponder is looked up by name, so registerClasses has to run first.
    static const kx::ns::Class* const cls = [] {
        native::registerClasses();
        const kx::ns::Class* responder = kx::ns::Class::named(QStringLiteral("NSResponder"));
        const kx::ns::Class* window = kx::ns::Class::registerClass(QStringLiteral("NSWindow"), responder);
        const kx::ns::Class* panel = kx::ns::Class::registerClass(QStringLiteral("NSPanel"), window);
        return kx::ns::Class::registerClass(QStringLiteral("NSColorPanel"), panel);
    }();
    return cls;
}

// The panel's native side: one object standing for the shared dialog.
Handle panelHandle()
{
    // The static reference is never released, so the handle stays valid for the whole process and
    // each "sharedColorPanel" answers the same object.
    static const kx::ns::Ref<kx::ns::NativeObject> panel = kx::ns::NativeObject::make(panelClass());
    return panel->handle();
}

QVariant colorValue(NSColor* color)
{
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(color));
}

} // namespace

NSColorWellWidget::NSColorWellWidget(QWidget* parent) : QWidget(parent), m_color(NSColor::rgb(0, 0, 0))
{
    setAttribute(Qt::WA_Hover);
}

NSColorWellWidget::~NSColorWellWidget()
{
    // Cleared here, before the base destructors run, so that a pick cannot reach a well that is
    // already partly destroyed. Another well being active is left as it is.
    if (activeWell() == this)
        activeWell() = nullptr;
}

const kx::ns::Class* NSColorWellWidget::objectClass()
{
    static const kx::ns::Class* const cls = [] {
        native::registerClasses();
        const kx::ns::Class* control = kx::ns::Class::registerClass(QStringLiteral("NSControl"), native::viewClass());
        return kx::ns::Class::registerClass(QStringLiteral("NSColorWell"), control);
    }();
    return cls;
}

NSColor* NSColorWellWidget::color() const
{
    return m_color.get();
}

void NSColorWellWidget::setColor(NSColor* color)
{
    // Nil leaves the old colour in place. activate() and paintEvent() dereference m_color without
    // a test, so it must never become null.
    if (!color)
        return;
    m_color = kx::ns::Ref<NSColor>(color);
    update();
}

bool NSColorWellWidget::isActive() const
{
    return activeWell() == this;
}

void NSColorWellWidget::activate()
{
    if (!isEnabled())
        return;
    // The previous well gives up the pointer and repaints without its active fill before this one
    // takes over. Activating the well that is already active skips this, but still reloads and
    // shows the panel.
    if (NSColorWellWidget* other = activeWell(); other && other != this)
        other->deactivate();
    activeWell() = this;
    QColorDialog* panel = sharedPanel();
    {
        // setCurrentColor emits currentColorChanged, and this well is already the active one, so
        // unblocked it would come back through panelPicked and send an action nobody picked. The
        // block ends with the scope, before the user can pick.
        const QSignalBlocker quiet(panel);
        panel->setCurrentColor(m_color->resolved());
    }
    panel->show();
    update();
}

void NSColorWellWidget::deactivate()
{
    if (activeWell() == this)
        activeWell() = nullptr;
    update();
}

QColorDialog* NSColorWellWidget::sharedPanel()
{
    // Made without a parent, so no well owns it. If the dialog is ever destroyed the QPointer
    // reads null and the next call makes and connects a new one.
    static QPointer<QColorDialog> panel;
    if (!panel) {
        panel = new QColorDialog();
        // Closing only hides the dialog, so its options, such as the alpha channel, last until the
        // next show.
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->setOption(QColorDialog::NoButtons);
        panel->setOption(QColorDialog::ShowAlphaChannel);
        panel->setModal(false);
        panel->setWindowTitle(QStringLiteral("Colors"));
        // Connected once per dialog, not once per well: the active well is looked up at each
        // change. With no active well the change is dropped.
        QObject::connect(panel, &QColorDialog::currentColorChanged, panel, [](const QColor& color) {
            if (NSColorWellWidget* well = activeWell())
                well->panelPicked(color);
        });
    }
    return panel;
}

void NSColorWellWidget::panelPicked(const QColor& color)
{
    // Stored before the action is sent, so a target that asks the well for "color" in its handler
    // gets the new one.
    m_color = NSColor::fromQColor(color);
    update();
    sendAction(Handle(quintptr(this)));
}

void NSColorWellWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must be inside the well, so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void NSColorWellWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::instance();
    const QString appearance = theme.effectiveAppearance(this);
    const QColor bezel = kx::ui::toQColor(theme.color(QStringLiteral("controlColor"), appearance).value_or(kx::Color{255, 255, 255, 0}));
    const QColor frame = kx::ui::toQColor(theme.color(QStringLiteral("separatorColor"), appearance).value_or(kx::Color{0, 0, 0, 40}));
    // Half a point in on each side puts the one-point frame line on pixel centres: a 44 × 24 well
    // gets an outline from 0.5 to 43.5 across and 0.5 to 23.5 down.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = isActive() ? kx::ui::toQColor(theme.color(QStringLiteral("selectedContentBackgroundColor"), appearance)
                                                   .value_or(kx::Color{0, 100, 225, 0}))
                             : bezel;
    painter.setPen(QPen(frame, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(outer, 4, 4);
    // The swatch inside the bezel; a translucent colour shows over a checker.
    const QRectF swatch = QRectF(rect()).adjusted(5, 4, -5, -4);
    // The insets take 10 points of width and 8 of height, so a 44 × 24 well has a 34 × 16 swatch,
    // while one 10 wide or 8 high has no room for any and stops at the bezel.
    if (swatch.width() <= 0 || swatch.height() <= 0)
        return;
    const QColor colour = m_color->resolved();
    if (colour.alpha() < 255) {
        // The checker is white with grey top left and bottom right quarters. It must be laid
        // before the colour, which then blends over it.
        painter.fillRect(swatch, Qt::white);
        painter.fillRect(QRectF(swatch.topLeft(), QSizeF(swatch.width() / 2, swatch.height() / 2)), QColor(200, 200, 200));
        painter.fillRect(QRectF(swatch.center(), swatch.bottomRight()), QColor(200, 200, 200));
    }
    painter.fillRect(swatch, colour);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5));
    if (!isEnabled())
        painter.fillRect(rect(), QColor(255, 255, 255, 110));
}

void installColorWellMessages()
{
    // The static's initialiser runs on the first call only; later calls find it set and add
    // nothing.
    static const bool installed = [] {
        installColorMessages();
        const kx::ns::Class* cls = NSColorWellWidget::objectClass();
        addViewMaking(cls, [] { return new NSColorWellWidget(); });
        addTargetActionMessages(cls);
        cls->addMethod("color", onWell([](NSColorWellWidget& w, Args) { return colorValue(w.color()); }), "@@:");
        cls->addMethod("setColor:", onWell([](NSColorWellWidget& w, Args a) {
            w.setColor(colorFromValue(a.value(0)));
            return QVariant();
        }), "v@:@");
        cls->addMethod("isActive", onWell([](NSColorWellWidget& w, Args) { return QVariant(w.isActive()); }), "c@:");
        // The message's argument is not read: activation is exclusive whatever the caller passes.
        cls->addMethod("activate:", onWell([](NSColorWellWidget& w, Args) {
            w.activate();
            return QVariant();
        }), "v@:c");
        cls->addMethod("deactivate", onWell([](NSColorWellWidget& w, Args) {
            w.deactivate();
            return QVariant();
        }), "v@:");
        cls->addMethod("isEnabled", onWell([](NSColorWellWidget& w, Args) { return QVariant(w.isEnabled()); }), "c@:");
        cls->addMethod("setEnabled:", onWell([](NSColorWellWidget& w, Args a) {
            w.setEnabled(a.value(0).toBool());
            // Tested after setting, through isEnabled(), which is also false while a parent is
            // disabled. A well that cannot be used thus lets go of the panel.
            if (!w.isEnabled())
                w.deactivate();
            return QVariant();
        }), "v@:c");

        const kx::ns::Class* panel = panelClass();
        // Added to the metaclass, which makes it a class message; the ones below go to the panel
        // object. They ignore the receiver and act on the one dialog, making it if needed, so
        // "setShowsAlpha:" works before any well was activated.
        panel->metaclass()->addMethod("sharedColorPanel", [](Handle, const QByteArray&, Args) {
            return kx::ns::handleValue(panelHandle());
        }, "@@:");
        panel->addMethod("showsAlpha", [](Handle, const QByteArray&, Args) {
            return QVariant(NSColorWellWidget::sharedPanel()->testOption(QColorDialog::ShowAlphaChannel));
        }, "c@:");
        panel->addMethod("setShowsAlpha:", [](Handle, const QByteArray&, Args a) {
            NSColorWellWidget::sharedPanel()->setOption(QColorDialog::ShowAlphaChannel, a.value(0).toBool());
            return QVariant();
        }, "v@:c");
        panel->addMethod("isVisible", [](Handle, const QByteArray&, Args) {
            return QVariant(NSColorWellWidget::sharedPanel()->isVisible());
        }, "c@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
