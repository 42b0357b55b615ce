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
};

NSAlert* receiver()
{
    return dynamic_cast<NSAlert*>(kx::ns::currentReceiverObject());
}

template <typename Body>
kx::ns::Implementation onAlert(Body body)
{
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        NSAlert* alert = receiver();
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
    default: m_alert.style = kx::ui::Alert::Style::Warning; break;
    }
}

Handle NSAlert::addButton(const QString& title)
{
    kx::ns::Ref<kx::ns::Object> button = kx::ns::Ref<kx::ns::Object>::adopt(new AlertButton(title));
    m_buttons.append(button);
    return kx::ns::handleOf(button.get());
}

kx::ui::Alert NSAlert::alert() const
{
    kx::ui::Alert alert = m_alert;
    alert.buttons.clear();
    for (const auto& object : m_buttons) {
        const auto* button = static_cast<const AlertButton*>(object.get());
        alert.buttons.append({button->title, button->hidden});
    }
    return alert;
}

qint64 NSAlert::runModal() const
{
    return kx::ui::Interaction::current()->runAlert(alert(), nullptr).response;
}

void NSAlert::beginSheet(Handle window, Completion completion) const
{
    QWidget* parent = viewOfHandle(window);
    kx::ui::Interaction::current()->beginAlert(alert(), parent, [completion = std::move(completion)](const kx::ui::AlertResult& result) {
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
        cls->addMethod("buttons", onAlert([](NSAlert& alert, Args) {
            QVariantList handles;
            for (const auto& button : alert.buttons())
                handles.append(kx::ns::handleValue(kx::ns::handleOf(button.get())));
            return QVariant(handles);
        }), "@@:");
        cls->addMethod("runModal", onAlert([](NSAlert& alert, Args) { return QVariant(alert.runModal()); }), "q@:");
        cls->addMethod("beginSheetModalForWindow:completionHandler:", onAlert([](NSAlert& alert, Args a) {
            alert.beginSheet(kx::ns::handleFromValue(a.value(0)), a.value(1).value<NSAlert::Completion>());
            return QVariant();
        }), "v@:@@?");

        const kx::ns::Class* button = AlertButton::objectClass();
        button->addMethod("setHidden:", onButton("setHidden:", [](AlertButton& b, Args a) {
            b.hidden = a.value(0).toBool();
            return QVariant();
        }), "v@:c");
        button->addMethod("isHidden", onButton("isHidden", [](AlertButton& b, Args) { return QVariant(b.hidden); }), "c@:");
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
