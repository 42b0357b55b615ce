/*
 * Draws a push button with a normal and an alternate title and gives the button class its
 * messages. Qt's button base tracks the mouse and keys; its clicked signal leads to the target and
 * action, and paintEvent derives face, colour and font from the state at that moment. Messages
 * wrapped in onButton answer for buttons made here. Those for destructive action, control size and
 * images also serve the framework's own widgets of the class, so their values live on the widget,
 * as properties or in a child object, not in members of NSButtonWidget.
 */
#include "platform/ui/appkit/NativeButton.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeImageView.h"
#include "platform/ui/appkit/NativeTargetAction.h"
#include "platform/ui/appkit/NativeView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// Wraps a body that wants a made button into a method implementation. A framework button shares
// the class but not the C++ type, so for it the cast fails and the message answers an invalid
// value.
template <typename Body>
kx::ns::Implementation onButton(Body body)
{
    return [body](Handle receiver, const QByteArray&, Args arguments) -> QVariant {
        auto* button = dynamic_cast<NSButtonWidget*>(viewOfHandle(receiver));
        return button ? body(*button, arguments) : QVariant();
    };
}

// Gives null for nil and for other objects, a plain string included; the title setters take null
// as no title.
NSAttributedString* attributedFromValue(const QVariant& value)
{
    return dynamic_cast<NSAttributedString*>(kx::ns::objectFromValue(value));
}

QVariant objectResult(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

constexpr const char* kImagesName = "kx.appkit.buttonImages";

// A button's own references to its image and alternate image; gone with
// the widget.
class ButtonImages : public QObject {
public:
    // The view is the parent, so Qt deletes this object, and with it the image references,
    // together with the widget.
    explicit ButtonImages(QWidget* view) : QObject(view) { setObjectName(QLatin1String(kImagesName)); }
    kx::ns::Ref<NSImage> image;
    kx::ns::Ref<NSImage> alternate;
    int scaling = 0;

    // The class declares no meta-object of its own, so findChild tells it from other children by
    // the object name alone; no other child may use that name. Looking at direct children only
    // keeps a button nested in the view from lending its images.
    static ButtonImages* of(const QWidget* view)
    {
        return view ? view->findChild<ButtonImages*>(QLatin1String(kImagesName), Qt::FindDirectChildrenOnly) : nullptr;
    }
    // For the setters, which need a place to store. The getters use of() instead, so reading an
    // image does not create a holder.
    static ButtonImages& make(QWidget* view)
    {
        ButtonImages* images = of(view);
        return images ? *images : *new ButtonImages(view);
    }
};

// What a check box of the framework shows of the images kept for it.
void showImages(QWidget* view, const ButtonImages& images)
{
    // A check box gets all three values at each change, so the order in which a program sets
    // images and scaling does not matter. Any other widget is just repainted.
    if (kx::ui::CheckBox* box = kx::ui::CheckBox::ofWidget(view)) {
        // The image is tested before it is asked whether it is a template, as it is null until set
        // and after setImage: with nil.
        box->setImage(pictureOfImage(images.image.get()), images.image && images.image->isTemplate());
        box->setAlternateImage(pictureOfImage(images.alternate.get()), images.alternate && images.alternate->isTemplate());
        box->setImageScaling(images.scaling);
    }
    view->update();
}

} // namespace

NSButtonWidget::NSButtonWidget(QWidget* parent) : QAbstractButton(parent)
{
    // The button takes the keyboard focus by Tab but not by a click, so pressing it leaves the
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // The sender's handle is the widget's own address, the same number its messages arrive with.
    // Mouse, keyboard and performClick: all come through this signal.
    connect(this, &QAbstractButton::clicked, this, [this] { sendAction(Handle(quintptr(this))); });
}

NSButtonWidget::~NSButtonWidget() = default;

const kx::ns::Class* NSButtonWidget::objectClass()
{
    static const kx::ns::Class* const cls = [] {
        // The order follows the inheritance: the view class must exist before NSControl can be
        // registered under it, and NSControl before NSButton.
        native::registerClasses();
        const kx::ns::Class* control = kx::ns::Class::registerClass(QStringLiteral("NSControl"), native::viewClass());
        return kx::ns::Class::registerClass(QStringLiteral("NSButton"), control);
    }();
    return cls;
}

void NSButtonWidget::setBezelStyle(int style)
{
    m_bezelStyle = style;
    update();
}

void NSButtonWidget::setAttributedTitle(NSAttributedString* title)
{
    m_title = kx::ns::Ref<NSAttributedString>(title);
    // The plain string is kept as the Qt text as well, since the title message and the drawing
    // read text(). A null title empties both.
    setText(title ? title->string() : QString());
    update();
}

void NSButtonWidget::setAttributedAlternateTitle(NSAttributedString* title)
{
    m_alternate = kx::ns::Ref<NSAttributedString>(title);
    update();
}

// The visible button is smaller than the widget by the insets on each side. Drawing, title
// placement and hit testing all start from this rectangle; keep it so, or clicks would stop
// matching what is seen.
QRect NSButtonWidget::bezelRect() const
{
    return rect().adjusted(bezelInsetX, bezelInsetY, -bezelInsetX, -bezelInsetY);
}

// Limits presses to the bezel, so the margin around it does not react.
bool NSButtonWidget::hitButton(const QPoint& position) const
{
    return bezelRect().contains(position);
}

void NSButtonWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::instance();
    const QString appearance = theme.effectiveAppearance(this);
    const bool dark = Theme::isDarkAppearance(appearance);
    const bool pressed = isDown();
    // The half pixel puts the one-pixel outline on pixel centres: an edge at 6 moves to 6.5, and
    // the pen covers 6 to 7 exactly instead of blurring over two pixels. A bezel one pixel wide
    // comes out with width 0 and is not drawn.
    const QRectF bezel = QRectF(bezelRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (bezel.width() > 0 && bezel.height() > 0) {
        // The face at rest. While held, bit 1 is tested before bit 2, so a mask of 3 gives the
        // accent colour, and a mask of 0 leaves this face as it is. For bit 2 a dark face gets
        // lighter, from 101 to about 126 in each channel, while a white one goes down to 220.
        QColor face = dark ? QColor(0x65, 0x65, 0x65) : QColor(Qt::white);
        // While held: showing the alternate contents (mask 1) lays the face
        // in the accent colour, under which the alternate title is written;
        // push-in alone (mask 2) only darkens it.
        if (pressed && (m_highlightsBy & 1))
            face = kx::ui::toQColor(theme.color(QStringLiteral("controlAccentColor"), appearance).value_or(kx::Color{0, 122, 255, 0}));
        else if (pressed && (m_highlightsBy & 2))
            face = dark ? face.lighter(125) : QColor(0xDC, 0xDC, 0xDC);
        const QColor edge = dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 52);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(face);
        painter.drawRoundedRect(bezel, 5, 5);
    }
    // The alternate counts only while the button is held and one has been set. The title chosen
    // supplies colour and font below; with none, the theme's control text colour and the system
    // font stay.
    NSAttributedString* title = pressed && m_alternate ? m_alternate.get() : m_title.get();
    QColor colour = kx::ui::toQColor(theme.color(QStringLiteral("controlTextColor"), appearance).value_or(kx::Color{0, 0, 0, 0}));
    QFont font = Theme::font(FontRole::System);
    if (title) {
        // A named colour takes its value in this view's appearance.
        const QString drawing = currentDrawingAppearanceName();
        // The drawing appearance is shared state that resolved() reads, so it is set just before
        // and put back right after; left changed, it would affect the colours other code resolves
        // later.
        setCurrentDrawingAppearanceName(appearance);
        if (NSColor* c = colorFromValue(title->attributes().value(QStringLiteral("NSColor"))))
            colour = c->resolved();
        setCurrentDrawingAppearanceName(drawing);
        if (auto* f = dynamic_cast<NSFont*>(kx::ns::objectFromValue(title->attributes().value(QStringLiteral("NSFont")))))
            font = f->font();
    }
    // Scales the alpha the colour already has instead of replacing it, whether it came from the
    // theme or the title: 1.0 becomes 0.4 and 0.5 becomes 0.2.
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.4);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(bezelRect(), Qt::AlignCenter, text());
}

void installButtonMessages()
{
    static const bool installed = [] {
        // A title's attributes hold colour and font objects, so the messages of those classes are
        // installed along with the button's.
        installColorMessages();
        installAttributedStringMessages();
        installFontMessages();
        const kx::ns::Class* cls = NSButtonWidget::objectClass();
        // Buttons of the framework share the class; only made ones are NSButtonWidgets.
        addViewMaking(cls, [] { return new NSButtonWidget(); });
        addTargetActionMessages(cls);
        // A made button is its own cell.
        cls->addMethod("cell", [](Handle receiver, const QByteArray&, Args) { return kx::ns::handleValue(receiver); }, "@@:");
        cls->addMethod("wantsDefaultClipping", [](Handle, const QByteArray&, Args) { return QVariant(true); }, "c@:");
        cls->addMethod("bezelStyle", onButton([](NSButtonWidget& b, Args) { return QVariant(b.bezelStyle()); }), "Q@:");
        cls->addMethod("setBezelStyle:", onButton([](NSButtonWidget& b, Args a) {
            b.setBezelStyle(a.value(0).toInt());
            return QVariant();
        }), "v@:Q");
        // The value is a bit mask; paintEvent looks at bits 1 and 2 while the button is held.
        cls->addMethod("setHighlightsBy:", onButton([](NSButtonWidget& b, Args a) {
            b.setHighlightsBy(a.value(0).toInt());
            return QVariant();
        }), "v@:q");
        cls->addMethod("title", onButton([](NSButtonWidget& b, Args) { return QVariant(b.text()); }), "@@:");
        cls->addMethod("attributedTitle", onButton([](NSButtonWidget& b, Args) { return objectResult(b.attributedTitle()); }), "@@:");
        cls->addMethod("setAttributedTitle:", onButton([](NSButtonWidget& b, Args a) {
            b.setAttributedTitle(attributedFromValue(a.value(0)));
            return QVariant();
        }), "v@:@");
        cls->addMethod("attributedAlternateTitle", onButton([](NSButtonWidget& b, Args) {
            return objectResult(b.attributedAlternateTitle());
        }), "@@:");
        cls->addMethod("setAttributedAlternateTitle:", onButton([](NSButtonWidget& b, Args a) {
            b.setAttributedAlternateTitle(attributedFromValue(a.value(0)));
            return QVariant();
        }), "v@:@");
        cls->addMethod("isEnabled", onButton([](NSButtonWidget& b, Args) { return QVariant(b.isEnabled()); }), "c@:");
        cls->addMethod("setEnabled:", onButton([](NSButtonWidget& b, Args a) {
            b.setEnabled(a.value(0).toBool());
            return QVariant();
        }), "v@:c");
        // click() does nothing on a disabled button; otherwise it emits clicked, so the action is
        // sent just as for a mouse click.
        cls->addMethod("performClick:", onButton([](NSButtonWidget& b, Args) {
            b.click();
            return QVariant();
        }), "v@:@");

        // Every button, made or the framework's: a destructive action titles
        // it in the system red of its appearance (the availability table
        // hides the message before macOS 11).
        cls->addMethod("setHasDestructiveAction:", [](Handle receiver, const QByteArray&, Args a) -> QVariant {
            // Casts to Qt's button base, not to NSButtonWidget, so framework buttons are served
            // too; a view that is no button is left alone.
            auto* button = qobject_cast<QAbstractButton*>(viewOfHandle(receiver));
            if (!button)
                return {};
            const bool destructive = a.value(0).toBool();
            // The flag is kept apart from the palette, so hasDestructiveAction can answer without
            // comparing colours.
            button->setProperty("NSHasDestructiveAction", destructive);
            if (destructive) {
                const Theme& theme = Theme::instance();
                // The red is looked up once, for the appearance the button has at this moment, and
                // then stays in the palette.
                const QColor red = kx::ui::toQColor(*theme.color(QStringLiteral("systemRedColor"), theme.effectiveAppearance(button)));
                QPalette palette = button->palette();
                // Active and inactive windows get the red; the disabled group is left out, so a
                // disabled button keeps its usual dimmed text.
                palette.setColor(QPalette::Active, QPalette::ButtonText, red);
                palette.setColor(QPalette::Inactive, QPalette::ButtonText, red);
                button->setPalette(palette);
            } else {
                // An empty palette makes the button inherit its colours again. It drops every
                // palette change made on the button itself, not just the red.
                button->setPalette(QPalette());
            }
            return {};
        }, "v@:c");
        // Every button's control size (0 regular, 1 small, 2 mini, 3 large),
        // kept on the widget where the kit's control helpers keep it. As on
        // the platform, the size does not change the font: whoever sizes a
        // control sets the font of the size too.
        cls->addMethod("controlSize", [](Handle receiver, const QByteArray&, Args) -> QVariant {
            // A widget that was never given a size has no such property, which reads as 0, the
            // regular size.
            QWidget* view = viewOfHandle(receiver);
            return view ? view->property("NSControlSize").toInt() : 0;
        }, "Q@:");
        cls->addMethod("setControlSize:", [](Handle receiver, const QByteArray&, Args a) -> QVariant {
            if (QWidget* view = viewOfHandle(receiver))
                view->setProperty("NSControlSize", a.value(0).toInt());
            return {};
        }, "v@:Q");
        cls->addMethod("hasDestructiveAction", [](Handle receiver, const QByteArray&, Args) -> QVariant {
            QWidget* view = viewOfHandle(receiver);
            // An unset property reads as false, as does a handle without a widget.
            return view ? view->property("NSHasDestructiveAction").toBool() : false;
        }, "c@:");
        // Every button's image (shown while off) and alternate image (while
        // on) and their scaling (the image view's numbers); a check box of
        // the framework draws them in place of its mark.
        cls->addMethod("image", onView([](QWidget* view, Args) -> QVariant {
            const ButtonImages* images = ButtonImages::of(view);
            return objectResult(images ? images->image.get() : nullptr);
        }), "@@:");
        cls->addMethod("setImage:", onView([](QWidget* view, Args a) -> QVariant {
            ButtonImages& images = ButtonImages::make(view);
            // The Ref holds the image for as long as the button shows it; a value that is no image
            // leaves it null, which clears the picture.
            images.image = kx::ns::Ref<NSImage>(imageFromValue(a.value(0)));
            showImages(view, images);
            return {};
        }), "v@:@");
        cls->addMethod("alternateImage", onView([](QWidget* view, Args) -> QVariant {
            const ButtonImages* images = ButtonImages::of(view);
            return objectResult(images ? images->alternate.get() : nullptr);
        }), "@@:");
        cls->addMethod("setAlternateImage:", onView([](QWidget* view, Args a) -> QVariant {
            ButtonImages& images = ButtonImages::make(view);
            images.alternate = kx::ns::Ref<NSImage>(imageFromValue(a.value(0)));
            showImages(view, images);
            return {};
        }), "v@:@");
        cls->addMethod("imageScaling", onView([](QWidget* view, Args) -> QVariant {
            // Without a holder the answer is 0, the same as a new holder's default, so a program
            // cannot tell the two apart.
            const ButtonImages* images = ButtonImages::of(view);
            return images ? images->scaling : 0;
        }), "Q@:");
        cls->addMethod("setImageScaling:", onView([](QWidget* view, Args a) -> QVariant {
            ButtonImages& images = ButtonImages::make(view);
            // Stored as given, with no range check, and passed on to a check box by showImages.
            images.scaling = a.value(0).toInt();
            showImages(view, images);
            return {};
        }), "v@:Q");

        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
