// A control written on the base the way the layer's controls are: its widget
// made when placed, its value applied from code with Qt's signals kept out,
// and its change event raised once per real change, by code or by the user.
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QCheckBox>
#include <QTest>

namespace {

using kx::ui::Control;

class Toggle : public Control {
public:
    kx::ui::Event<void(Toggle&)> Action{this, "Action"};
    virtual void Event_Action() { Action.raise(*this); }

    bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (!changeValue(m_value, value))
            return;
        if (auto* box = qobject_cast<QCheckBox*>(widget()))
            updateWidget([&] { box->setChecked(value); });
        Event_Action();
    }

protected:
    QWidget* createWidget(QWidget* parent) override
    {
        auto* box = new QCheckBox(QStringLiteral("Toggle"), parent);
        QObject::connect(box, &QCheckBox::toggled, box, [this](bool on) {
            fromUser([&] {
                m_value = on;
                Event_Action();
            });
        });
        return box;
    }
    void widgetCreated() override { static_cast<QCheckBox*>(widget())->setChecked(m_value); }

private:
    bool m_value = false;
};

class ControlExtensionTest : public kxtest::GuiTest {
protected:
    kx::ui::Application m_app;
};

TEST_F(ControlExtensionTest, ChangeEventsOncePerRealChangeFromCodeOrUser)
{
    auto window = std::make_shared<kx::ui::Window>();
    auto made = std::make_unique<Toggle>();
    made->setValue(true);   // before it is placed: stored, applied when placed
    Toggle* toggle = window->addControl(std::move(made));
    ASSERT_TRUE(qobject_cast<QCheckBox*>(toggle->widget())->isChecked());

    int actions = 0;
    toggle->Action.attach([&](Toggle&) { ++actions; });
    toggle->setValue(true);
    EXPECT_EQ(actions, 0) << "no change, no event";
    toggle->setValue(false);
    EXPECT_EQ(actions, 1) << "code's change: once, not again through Qt's signal";
    EXPECT_FALSE(qobject_cast<QCheckBox*>(toggle->widget())->isChecked());

    window->Show();
    QTest::mouseClick(toggle->widget(), Qt::LeftButton, {}, QPoint(8, toggle->widget()->height() / 2));
    EXPECT_TRUE(toggle->value());
    EXPECT_EQ(actions, 2) << "the user's change";

    // From code the handler's exception reaches the code; from the user it goes to the application.
    toggle->Action.detach();
    toggle->Action.attach([](Toggle&) { throw kx::IOException(QStringLiteral("refused")); });
    EXPECT_THROW(toggle->setValue(false), kx::IOException);
    QString unhandled;
    m_app.UnhandledException.attach([&](kx::ui::Application&, const kx::RuntimeException& error) {
        unhandled = error.message();
        return true;
    });
    QTest::mouseClick(toggle->widget(), Qt::LeftButton, {}, QPoint(8, toggle->widget()->height() / 2));
    EXPECT_EQ(unhandled, QStringLiteral("refused"));
}

} // namespace
