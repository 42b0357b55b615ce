/*
 * Collects what an alert says in one object, then hands the interaction service a plain value
 * built from it. Buttons and the check box are small objects that callers may change after adding
 * them, so alert() reads them afresh whenever a question is asked. runModal() and beginSheet()
 * both pass on that value and write the check box's answer back before the caller learns the
 * response. installAlertMessages() exposes this as messages; those for buttons sit on a class
 * other objects may belong to, so they check the receiver's type.
 */
#include "platform/ui/appkit/NSAlert.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/appkit/NativeView.h"

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// A button of an alert: its title and whether it shows.
class AlertButton : public kx::ns::NativeObject {
public:
    // An alert's buttons answer as NSButton, below NSControl and the view class, though they are
    // no widgets. registerClasses() runs first because viewClass() is needed as the superclass.
    static const kx::ns::Class* objectClass()
    {
        native::registerClasses();
        static const kx::ns::Class* const cls = kx::ns::Class::registerClass(
            QStringLiteral("NSButton"), kx::ns::Class::registerClass(QStringLiteral("NSControl"), native::viewClass()));
        return cls;
    }
    explicit AlertButton(QString title) : NativeObject(objectClass()), title(std::move(title)) {}
    QString title;
    bool hidden = false;
    // A check box's state: 0 off, 1 on.
    qint64 state = 0;
};

// Reads the receiver of the message being sent, so it is meant for use inside a send; null when
// that receiver is not an alert.
NSAlert* alertReceiver()
{
    return dynamic_cast<NSAlert*>(kx::ns::currentReceiverObject());
}

// Turns a function on an alert into a message implementation. The body is captured by value
// because the class keeps it after the installer has returned; a receiver of another type gets an
// empty value.
template <typename Body>
kx::ns::Implementation onAlert(Body body)
{
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        NSAlert* alert = alertReceiver();
        return alert ? body(*alert, arguments) : QVariant();
    };
}

// A button's message: the alert button's own, else what views answer.
template <typename Body>
kx::ns::Implementation onButton(const QByteArray& selector, Body body)
{
    return [selector, body](Handle receiver, const QByteArray& sent, Args arguments) -> QVariant {
        if (auto* button = dynamic_cast<AlertButton*>(kx::ns::currentReceiverObject()))
            return body(*button, arguments);
        // These messages are added to NSButton itself, so they also catch sends to button objects
        // that are not an AlertButton. Such a send goes on to the view class's method for the same
        // selector, looked up at send time; with none there, the answer is empty.
        if (const kx::ns::Implementation view = native::viewClass()->methodImplementation(selector))
            return view(receiver, sent, arguments);
        return {};
    };
}

} // namespace

NSAlert::NSAlert() : NativeObject(objectClass()) {}

const kx::ns::Class* NSAlert::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSAlert"), kx::ns::Class::NSObject());
    return cls;
}

kx::ns::Ref<NSAlert> NSAlert::make()
{
    return kx::ns::Ref<NSAlert>::adopt(new NSAlert());
}

void NSAlert::setStyle(int style)
{
    switch (style) {
    case 1: m_alert.style = kx::ui::Alert::Style::Informational; break;
    case 2: m_alert.style = kx::ui::Alert::Style::Critical; break;
    // 0 and every number other than 1 and 2 land here, so an odd value still gives a valid style.
    default: m_alert.style = kx::ui::Alert::Style::Warning; break;
    }
}

Handle NSAlert::addButton(const QString& title)
{
    kx::ns::Ref<kx::ns::Object> button = kx::ns::Ref<kx::ns::Object>::adopt(new AlertButton(title));
    // The list keeps the button alive along with the alert, and its order is the order shown.
    // Equal titles make separate buttons.
    m_buttons.append(button);
    return kx::ns::handleOf(button.get());
}

// Creates the button inside a const method, hence the mutable member. alert() and
// takeSuppressionState() call it for that effect, so m_suppression is set before they cast it.
Handle NSAlert::suppressionButton() const
{
    if (!m_suppression)
        // AppKit's own title until the caller gives one.
        m_suppression = kx::ns::Ref<kx::ns::Object>::adopt(new AlertButton(QStringLiteral("Do not show this message again")));
    return kx::ns::handleOf(m_suppression.get());
}

void NSAlert::takeSuppressionState(bool checked) const
{
    // A box that was not shown has no answer to take, so a state the program gave it stays.
    if (m_alert.showsSuppressionButton) {
        (void)suppressionButton();
        static_cast<AlertButton*>(m_suppression.get())->state = checked ? 1 : 0;
    }
}

kx::ui::Alert NSAlert::alert() const
{
    // Works on a copy, so m_alert is left alone. With Save and Cancel added and Save then hidden,
    // the result lists Save as hidden and Cancel as shown; the hidden one is still passed on,
    // which keeps Cancel second.
    kx::ui::Alert alert = m_alert;
    alert.buttons.clear();
    for (const auto& object : m_buttons) {
        // The cast holds because addButton() is the only place that fills m_buttons, and it adds
        // nothing but AlertButton objects.
        const auto* button = static_cast<const AlertButton*>(object.get());
        alert.buttons.append({button->title, button->hidden});
    }
    if (alert.showsSuppressionButton) {
        (void)suppressionButton();
        const auto* box = static_cast<const AlertButton*>(m_suppression.get());
        alert.suppressionButtonTitle = box->title;
        // Any nonzero state shows as checked, while the answer is written back as 0 or 1: a state
        // of -1 opens checked and becomes 1 if the user leaves it so.
        alert.suppressionChecked = box->state != 0;
    }
    return alert;
}

qint64 NSAlert::runModal() const
{
    const kx::ui::AlertResult result = kx::ui::Interaction::current()->runAlert(alert(), nullptr);
    // Done before the return, so a caller that reads the box's state right after runModal sees the
    // user's choice.
    takeSuppressionState(result.suppressionChecked);
    return result.response;
}

void NSAlert::beginSheet(Handle window, Completion completion) const
{
    QWidget* parent = viewOfHandle(window);
    // The alert stays alive until its answer: the completion keeps a reference.
    kx::ns::Ref<NSAlert> self(const_cast<NSAlert*>(this));
    // alert() is evaluated at this call, so changes made to the alert while the sheet is up do not
    // alter the value already handed over.
    kx::ui::Interaction::current()->beginAlert(alert(), parent, [self, completion = std::move(completion)](const kx::ui::AlertResult& result) {
        // Written before the completion runs, since the completion may ask the box for its state.
        // It is written even when there is no completion.
        self->takeSuppressionState(result.suppressionChecked);
        if (completion)
            kx::ui::Application::atBoundary([&] { completion(result.response); });
    });
}

void installAlertMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSAlert::objectClass();
        cls->metaclass()->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(NSAlert::make().leak()));
        }, "@@:");
        cls->addMethod("setMessageText:", onAlert([](NSAlert& alert, Args a) {
            alert.setMessageText(a.value(0).toString());
            return QVariant();
        }), "v@:@");
        cls->addMethod("messageText", onAlert([](NSAlert& alert, Args) { return QVariant(alert.alert().messageText); }), "@@:");
        cls->addMethod("setInformativeText:", onAlert([](NSAlert& alert, Args a) {
            alert.setInformativeText(a.value(0).toString());
            return QVariant();
        }), "v@:@");
        cls->addMethod("informativeText", onAlert([](NSAlert& alert, Args) { return QVariant(alert.alert().informativeText); }), "@@:");
        cls->addMethod("setAlertStyle:", onAlert([](NSAlert& alert, Args a) {
            alert.setStyle(a.value(0).toInt());
            return QVariant();
        }), "v@:Q");
        cls->addMethod("alertStyle", onAlert([](NSAlert& alert, Args) { return QVariant(int(alert.alert().style)); }), "Q@:");
        cls->addMethod("addButtonWithTitle:", onAlert([](NSAlert& alert, Args a) {
            return kx::ns::handleValue(alert.addButton(a.value(0).toString()));
        }), "@@:@");
        // Hidden buttons are included, so an index into this list matches the order in which they
        // were added.
        cls->addMethod("buttons", onAlert([](NSAlert& alert, Args) {
            QVariantList handles;
            for (const auto& button : alert.buttons())
                handles.append(kx::ns::handleValue(kx::ns::handleOf(button.get())));
            return QVariant(handles);
        }), "@@:");
        cls->addMethod("runModal", onAlert([](NSAlert& alert, Args) { return QVariant(alert.runModal()); }), "q@:");
        // A second argument that is missing or holds another type gives an empty function, which
        // beginSheet() accepts.
        cls->addMethod("beginSheetModalForWindow:completionHandler:", onAlert([](NSAlert& alert, Args a) {
            alert.beginSheet(kx::ns::handleFromValue(a.value(0)), a.value(1).value<NSAlert::Completion>());
            return QVariant();
        }), "v@:@@?");

        cls->addMethod("setShowsSuppressionButton:", onAlert([](NSAlert& alert, Args a) {
            alert.setShowsSuppressionButton(a.value(0).toBool());
            return QVariant();
        }), "v@:c");
        cls->addMethod("showsSuppressionButton", onAlert([](NSAlert& alert, Args) {
            return QVariant(alert.showsSuppressionButton());
        }), "c@:");
        cls->addMethod("suppressionButton", onAlert([](NSAlert& alert, Args) {
            return kx::ns::handleValue(alert.suppressionButton());
        }), "@@:");

        const kx::ns::Class* button = AlertButton::objectClass();
        button->addMethod("setHidden:", onButton("setHidden:", [](AlertButton& b, Args a) {
            b.hidden = a.value(0).toBool();
            return QVariant();
        }), "v@:c");
        button->addMethod("isHidden", onButton("isHidden", [](AlertButton& b, Args) { return QVariant(b.hidden); }), "c@:");
        button->addMethod("state", onButton("state", [](AlertButton& b, Args) { return QVariant(b.state); }), "q@:");
        button->addMethod("setState:", onButton("setState:", [](AlertButton& b, Args a) {
            b.state = a.value(0).toLongLong();
            return QVariant();
        }), "v@:q");
        button->addMethod("title", onButton("title", [](AlertButton& b, Args) { return QVariant(b.title); }), "@@:");
        button->addMethod("setTitle:", onButton("setTitle:", [](AlertButton& b, Args a) {
            b.title = a.value(0).toString();
            return QVariant();
        }), "v@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
