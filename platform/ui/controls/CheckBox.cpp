#include "platform/ui/controls/CheckBox.h"

#include <QCheckBox>

namespace kx::ui {

namespace {

// The mixed state is for code to show; a click never leads into it.
class CheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

Qt::CheckState qtState(CheckBox::VisualState state)
{
    switch (state) {
    case CheckBox::VisualState::Checked: return Qt::Checked;
    case CheckBox::VisualState::Indeterminate: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

CheckBox::VisualState frameworkState(int state)
{
    switch (state) {
    case Qt::Checked: return CheckBox::VisualState::Checked;
    case Qt::PartiallyChecked: return CheckBox::VisualState::Indeterminate;
    default: return CheckBox::VisualState::Unchecked;
    }
}

} // namespace

CheckBox::CheckBox() = default;

QWidget* CheckBox::createWidget(QWidget* parent)
{
    auto* box = new CheckBoxWidget(parent);
    QObject::connect(box, &QCheckBox::stateChanged, box, [this, alive = guard()](int state) {
        if (alive.expired())
            return;
        fromUser([this, state] {
            if (changeValue(m_state, frameworkState(state)))
                Event_Action();
        });
    });
    return box;
}

QString CheckBox::nativeClassName() const
{
    return QStringLiteral("NSButton");
}

void CheckBox::widgetCreated()
{
    showCaptionAndStyle();
    showState();
}

void CheckBox::showState()
{
    auto* box = qobject_cast<QCheckBox*>(widget());
    if (!box)
        return;
    updateWidget([&] {
        box->setTristate(m_state == VisualState::Indeterminate);
        box->setCheckState(qtState(m_state));
    });
}

void CheckBox::setValue(bool value)
{
    setVisualState(value ? VisualState::Checked : VisualState::Unchecked);
}

void CheckBox::setVisualState(VisualState state)
{
    if (!changeValue(m_state, state))
        return;
    showState();
    Event_Action();
}

void CheckBox::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* box = dynamic_cast<const CheckBox*>(&other)) {
        copyCaptionDesign(*box);
        m_state = box->m_state;
    }
}

} // namespace kx::ui
