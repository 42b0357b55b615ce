// NSSearchField made by code ("alloc" of the class or a subclass of it): a
// one-line field with a magnifier and a clear button. The field is its own
// cell. It tells its delegate of every change the user makes
// ("controlTextDidChange:") and sends its action to its target as its two
// flags say: whole string — on Return only; immediately — on every change;
// neither — after the framework search field's pause on the program's clock.
// Return always sends it. The clear button is a cell of its own: with an
// action it sends that and leaves the text to whoever hears it; without one
// it clears the text and reports the change like typing does.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QLineEdit>

#include <memory>

namespace kx {
class Timer;
}

namespace kx::ui::appkit {

class NSSearchFieldWidget : public QLineEdit {
public:
    explicit NSSearchFieldWidget(QWidget* parent = nullptr);
    ~NSSearchFieldWidget() override;

    static const kx::ns::Class* objectClass();

    bool sendsWholeSearchString() const { return m_wholeString; }
    void setSendsWholeSearchString(bool whole);
    bool sendsSearchStringImmediately() const { return m_immediately; }
    void setSendsSearchStringImmediately(bool immediately);
    kx::ns::Handle delegate() const { return m_delegate; }
    void setDelegate(kx::ns::Handle delegate) { m_delegate = delegate; }
    kx::ns::Handle cancelButtonCell() const;

    // What a click on the clear button does (tests and the button alike).
    void clickCancelButton();

protected:
    bool event(QEvent* event) override;

private:
    void userEdited();
    void sendSearch();

    bool m_wholeString = false;
    bool m_immediately = false;
    kx::ns::Handle m_delegate = 0;
    kx::ns::Ref<kx::ns::NativeObject> m_cancelCell;
    std::unique_ptr<kx::Timer> m_pause;
};

// Registers "NSSearchField" with its messages, and "NSButtonCell" (once).
void installSearchFieldMessages();

} // namespace kx::ui::appkit
