#include "platform/ui/CheckBox.h"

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

CheckBox::CheckBox()
{
    setFrame(0, 0, 100, 20);
}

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
    if (auto* box = qobject_cast<QCheckBox*>(widget())) {
        box->setText(buttonCaption(m_caption));
        m_textStyle.applyTo(box);
    }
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

void CheckBox::setCaption(const QString& caption)
{
    m_caption = caption;
    if (auto* box = qobject_cast<QCheckBox*>(widget()))
        box->setText(buttonCaption(caption));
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

void CheckBox::setTextStyle(const TextStyle& style)
{
    m_textStyle = style;
    m_textStyle.applyTo(widget());
}

void CheckBox::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* box = dynamic_cast<const CheckBox*>(&other)) {
        m_caption = box->m_caption;
        m_state = box->m_state;
        m_textStyle = box->m_textStyle;
    }
}

} // namespace kx::ui
