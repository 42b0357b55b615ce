/*
 * Flattens an attributed string onto a Qt label or line edit. The setter keeps the string object
 * in a dynamic property of the view, then show() copies its font, underline, colour, text and
 * alignment to the widget. The getter reads that property alone, so later changes to the widget
 * itself do not appear in it. The messages go onto a class found by name.
 */
#include "platform/ui/appkit/NativeTextField.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSParagraphStyle.h"
#include "platform/ui/appkit/NativeView.h"

#include <QLabel>
#include <QLineEdit>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

constexpr const char* kAttributedProperty = "kxAttributedStringValue";

// Note the order: 1 is right and 2 is centre. A value without a case, such as 4, falls back to
// left.
Qt::Alignment horizontalAlignment(int alignment)
{
    switch (alignment) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

void show(QWidget* view, const NSAttributedString& text)
{
    const QVariantMap& attributes = text.attributes();
    // Starts from the widget's present font, so a string without an "NSFont" changes nothing but
    // the underline.
    QFont font = view->font();
    if (auto* nsFont = dynamic_cast<NSFont*>(kx::ns::objectFromValue(attributes.value(QStringLiteral("NSFont")))))
        font = nsFont->font();
    bool underlined = false;
    // The underline may arrive as a Number object or as a plain number in the QVariant. A missing
    // attribute reads as 0, so the underline of an earlier string goes away.
    if (auto* number = dynamic_cast<kx::ns::Number*>(kx::ns::objectFromValue(attributes.value(QStringLiteral("NSUnderline")))))
        underlined = number->longLongValue() != 0;
    else
        underlined = attributes.value(QStringLiteral("NSUnderline")).toLongLong() != 0;
    font.setUnderline(underlined);
    view->setFont(font);
    if (NSColor* color = colorFromValue(attributes.value(QStringLiteral("NSColor")))) {
        QPalette palette = view->palette();
        // Both roles are set because QLabel draws its text with WindowText and QLineEdit with
        // Text.
        palette.setColor(QPalette::WindowText, color->resolved());
        palette.setColor(QPalette::Text, color->resolved());
        view->setPalette(palette);
    }
    const NSParagraphStyle* style = paragraphStyleFromValue(attributes.value(QStringLiteral("NSParagraphStyle")));
    if (auto* label = qobject_cast<QLabel*>(view)) {
        label->setText(text.string());
        // Replaces the horizontal part only; the label keeps the vertical alignment it had.
        if (style)
            label->setAlignment(horizontalAlignment(style->alignment()) | (label->alignment() & Qt::AlignVertical_Mask));
    } else if (auto* field = qobject_cast<QLineEdit*>(view)) {
        field->setText(text.string());
        if (style)
            field->setAlignment(horizontalAlignment(style->alignment()) | Qt::AlignVCenter);
    }
}

} // namespace

void installTextFieldMessages()
{
    static const bool installed = [] {
        native::registerClasses();
        const kx::ns::Class* field = kx::ns::Class::named(QStringLiteral("NSTextField"));
        // The class has to be registered by the first call: the static keeps the result, false
        // included, and the lookup is not repeated.
        if (!field)
            return false;
        field->addMethod("cell", [](Handle receiver, const QByteArray&, Args) -> QVariant {
            return viewOfHandle(receiver) ? kx::ns::handleValue(receiver) : QVariant();
        }, "@@:");
        field->addMethod("setAttributedStringValue:", [](Handle receiver, const QByteArray&, Args a) -> QVariant {
            QWidget* view = viewOfHandle(receiver);
            auto* text = dynamic_cast<NSAttributedString*>(kx::ns::objectFromValue(a.value(0)));
            // A nil argument, or an object of another type, leaves both the shown text and the
            // stored string as they were.
            if (!view || !text)
                return {};
            // Held by the view until the next one replaces it.
            view->setProperty(kAttributedProperty, kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(text)));
            show(view, *text);
            return {};
        }, "v@:@");
        field->addMethod("attributedStringValue", [](Handle receiver, const QByteArray&, Args) -> QVariant {
            QWidget* view = viewOfHandle(receiver);
            return view ? view->property(kAttributedProperty) : QVariant();
        }, "@@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
