/*
 * Turns edits of a line edit into search actions. An edit by the user, or a click on the clear
 * button, first informs the delegate and then, depending on two flags, sends the action at once,
 * after a pause in typing, or not until Return. Text set by program takes neither path. The clear
 * button has a native cell of its own, whose action is tried before the default clearing. The
 * install function maps native messages onto the widget.
 */
#include "platform/ui/appkit/NativeSearchField.h"

#include "platform/core/Timer.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/controls/SearchField.h"
#include "platform/ui/appkit/NativeTargetAction.h"
#include "platform/ui/appkit/NativeView.h"

#include <QAction>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// The class of the cancel button's cell. It gets the target and action messages itself, so a
// program can give the button an action separate from the field's.
const kx::ns::Class* buttonCellClass()
{
    static const kx::ns::Class* const cls = [] {
        native::registerClasses();
        const kx::ns::Class* cell = kx::ns::Class::registerClass(QStringLiteral("NSCell"), kx::ns::Class::NSObject());
        const kx::ns::Class* actionCell = kx::ns::Class::registerClass(QStringLiteral("NSActionCell"), cell);
        const kx::ns::Class* buttonCell = kx::ns::Class::registerClass(QStringLiteral("NSButtonCell"), actionCell);
        addTargetActionMessages(buttonCell);
        return buttonCell;
    }();
    return cls;
}

// Wraps a body for addMethod so that it runs only when the receiver's view is a search field;
// otherwise the message answers an empty QVariant.
template <typename Body>
kx::ns::Implementation onField(Body body)
{
    return [body](Handle receiver, const QByteArray&, Args arguments) -> QVariant {
        auto* field = dynamic_cast<NSSearchFieldWidget*>(viewOfHandle(receiver));
        return field ? body(*field, arguments) : QVariant();
    };
}

// The empty answer of the setters. The lambdas below declare no return type, and one cannot be
// deduced from "return {}", so they return this instead.
QVariant none()
{
    return {};
}

} // namespace

NSSearchFieldWidget::NSSearchFieldWidget(QWidget* parent)
    : QLineEdit(parent), m_cancelCell(kx::ns::NativeObject::make(buttonCellClass()))
{
    const QColor iconColor = palette().color(QPalette::PlaceholderText);
    addAction(kx::ui::SearchField::magnifierIcon(iconColor), QLineEdit::LeadingPosition);
    QAction* clear = addAction(kx::ui::SearchField::clearIcon(iconColor), QLineEdit::TrailingPosition);
    // The field starts empty, and textChanged reports only changes, so the button has to be hidden
    // by hand once.
    clear->setVisible(false);
    // textChanged fires for typed and programmatic changes alike, so the button also follows
    // "setStringValue:".
    connect(this, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    connect(clear, &QAction::triggered, this, [this] { clickCancelButton(); });
    // textEdited, unlike textChanged, is not emitted for setText or clear. Text set by program
    // therefore neither informs the delegate nor starts a search.
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Return searches at once, so a running pause is stopped first; otherwise the same text
        // would be sent a second time when it ended. The timer exists only after a first paused
        // edit, hence the test.
        if (m_pause)
            m_pause->setMode(kx::Timer::Mode::Off);
        sendSearch();
    });
}

NSSearchFieldWidget::~NSSearchFieldWidget() = default;

const kx::ns::Class* NSSearchFieldWidget::objectClass()
{
    // Registered from the base down, each class needing its superclass pointer. NSControl is also
    // registered by NSColorWellWidget::objectClass under the same superclass, and the two must
    // keep agreeing.
    static const kx::ns::Class* const cls = [] {
        native::registerClasses();
        const kx::ns::Class* control = kx::ns::Class::registerClass(QStringLiteral("NSControl"), native::viewClass());
        const kx::ns::Class* textField = kx::ns::Class::registerClass(QStringLiteral("NSTextField"), control);
        return kx::ns::Class::registerClass(QStringLiteral("NSSearchField"), textField);
    }();
    return cls;
}

void NSSearchFieldWidget::setSendsWholeSearchString(bool whole)
{
    m_wholeString = whole;
}

void NSSearchFieldWidget::setSendsSearchStringImmediately(bool immediately)
{
    // Turning this on also stops a pause still running, so no delayed action follows from the
    // earlier mode.
    m_immediately = immediately;
    if (immediately && m_pause)
        m_pause->setMode(kx::Timer::Mode::Off);
}

Handle NSSearchFieldWidget::cancelButtonCell() const
{
    return m_cancelCell ? m_cancelCell->handle() : 0;
}

void NSSearchFieldWidget::clickCancelButton()
{
    // The cell's own action goes first, with the cell as sender. When sendAction reports true the
    // click is dealt with and the text is left as it is.
    if (sendAction(cancelButtonCell()))
        return;
    if (text().isEmpty())
        return;
    // clear() does not emit textEdited, so userEdited() is called by hand to make this count as an
    // edit. Clearing "abc" thus informs the delegate and searches for the empty text under the
    // same flags as typing.
    clear();
    userEdited();
}

bool NSSearchFieldWidget::event(QEvent* event)
{
    // keepReturnInSearch sees each event first; when it answers true, QLineEdit does not get the
    // event.
    return keepReturnInSearch(event) || QLineEdit::event(event);
}

void NSSearchFieldWidget::userEdited()
{
    const Handle self = Handle(quintptr(this));
    // The delegate hears of each edit in every mode, before any search it may lead to. A zero
    // handle means there is none.
    if (m_delegate) {
        QVariantMap notification{{QStringLiteral("name"), QStringLiteral("NSControlTextDidChangeNotification")},
                                 {QStringLiteral("object"), kx::ns::handleValue(self)}};
        kx::ns::sendMessage(m_delegate, "controlTextDidChange:", {notification});
    }
    // This flag outranks the immediate one: with both set, an edit sends nothing and the action
    // waits for Return.
    if (m_wholeString)
        return;
    if (m_immediately) {
        sendSearch();
        return;
    }
    // Each change starts the quiet time again.
    if (!m_pause) {
        // Made on the first edit that needs it and reused after that. Typing "a", "b", "c" with
        // gaps shorter than pauseMilliseconds sends one action, a full pause after the "c", when
        // the field reads "abc".
        m_pause = std::make_unique<kx::Timer>();
        m_pause->setPeriod(kx::ui::SearchField::pauseMilliseconds);
        m_pause->setAction([this] { sendSearch(); });
    }
    m_pause->setMode(kx::Timer::Mode::Single);
}

void NSSearchFieldWidget::sendSearch()
{
    // The sender is the field's own handle, its address. The text is not passed along; a target
    // reads it with "stringValue" at the time of the action.
    sendAction(Handle(quintptr(this)));
}

void installSearchFieldMessages()
{
    // The initialiser runs on the first call only, so the messages are added once.
    static const bool installed = [] {
        const kx::ns::Class* cls = NSSearchFieldWidget::objectClass();
        addViewMaking(cls, [] { return new NSSearchFieldWidget(); });
        addTargetActionMessages(cls);
        // The field is its own cell.
        cls->addMethod("cell", [](Handle receiver, const QByteArray&, Args) { return kx::ns::handleValue(receiver); }, "@@:");
        cls->addMethod("stringValue", onField([](NSSearchFieldWidget& f, Args) { return QVariant(f.text()); }), "@@:");
        // setText updates the clear button through textChanged but sends no action and no delegate
        // message.
        cls->addMethod("setStringValue:", onField([](NSSearchFieldWidget& f, Args a) {
            f.setText(a.value(0).toString());
            return none();
        }), "v@:@");
        cls->addMethod("placeholderString", onField([](NSSearchFieldWidget& f, Args) { return QVariant(f.placeholderText()); }), "@@:");
        cls->addMethod("setPlaceholderString:", onField([](NSSearchFieldWidget& f, Args a) {
            f.setPlaceholderText(a.value(0).toString());
            return none();
        }), "v@:@");
        cls->addMethod("isEnabled", onField([](NSSearchFieldWidget& f, Args) { return QVariant(f.isEnabled()); }), "c@:");
        cls->addMethod("setEnabled:", onField([](NSSearchFieldWidget& f, Args a) {
            f.setEnabled(a.value(0).toBool());
            return none();
        }), "v@:c");
        cls->addMethod("delegate", onField([](NSSearchFieldWidget& f, Args) { return kx::ns::handleValue(f.delegate()); }), "@@:");
        cls->addMethod("setDelegate:", onField([](NSSearchFieldWidget& f, Args a) {
            f.setDelegate(kx::ns::handleFromValue(a.value(0)));
            return none();
        }), "v@:@");
        cls->addMethod("sendsWholeSearchString", onField([](NSSearchFieldWidget& f, Args) { return QVariant(f.sendsWholeSearchString()); }), "c@:");
        cls->addMethod("setSendsWholeSearchString:", onField([](NSSearchFieldWidget& f, Args a) {
            f.setSendsWholeSearchString(a.value(0).toBool());
            return none();
        }), "v@:c");
        cls->addMethod("sendsSearchStringImmediately", onField([](NSSearchFieldWidget& f, Args) {
            return QVariant(f.sendsSearchStringImmediately());
        }), "c@:");
        cls->addMethod("setSendsSearchStringImmediately:", onField([](NSSearchFieldWidget& f, Args a) {
            f.setSendsSearchStringImmediately(a.value(0).toBool());
            return none();
        }), "v@:c");
        cls->addMethod("cancelButtonCell", onField([](NSSearchFieldWidget& f, Args) { return kx::ns::handleValue(f.cancelButtonCell()); }), "@@:");
        // Typing goes to the view a window makes first responder.
        if (const kx::ns::Class* window = kx::ns::Class::named(QStringLiteral("NSWindow"))) {
            // Added only if NSWindow is registered by the time this runs, since the lookup may
            // give null. The receiver is not used: the view in the argument takes the focus, and
            // the answer is true in either case.
            window->addMethod("makeFirstResponder:", [](Handle, const QByteArray&, Args a) {
                if (QWidget* view = viewOfHandle(kx::ns::handleFromValue(a.value(0))))
                    view->setFocus(Qt::OtherFocusReason);
                return QVariant(true);
            }, "c@:@");
        }
        // Cell settings this field always has.
        for (const char* selector : {"setScrollable:", "setDrawsBackground:", "setNeedsLayout:"})
            cls->addMethod(selector, onField([](NSSearchFieldWidget&, Args) { return none(); }), "v@:c");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
