/*
 * Keeps a three-valued check state in the control and mirrors it in a QCheckBox. A click changes
 * the widget first, and its stateChanged signal brings the new state back to the control; a change
 * from code goes the other way, through setVisualState and showState. Both routes raise Action
 * only when the stored state really changes. When the state has a picture, the widget lets the
 * control paint that picture in place of Qt's mark and caption, so the state also decides what is
 * drawn.
 */
#include "platform/ui/controls/CheckBox.h"

#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/ImageWell.h"

#include <QCheckBox>
#include <QPainter>

#include <algorithm>

namespace kx::ui {

// The mixed state is for code to show; a click never leads into it.
class CheckBoxWidget : public QCheckBox {
public:
    CheckBoxWidget(const CheckBox* box, QWidget* parent) : QCheckBox(parent), m_box(box) {}
    void detach() { m_box = nullptr; }
    CheckBox* box() const { return const_cast<CheckBox*>(m_box); }

protected:
    // Replaces Qt's own cycle: checked becomes unchecked, and both unchecked and mixed become
    // checked.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

    void paintEvent(QPaintEvent* event) override
    {
        if (!m_box || !m_box->shownImage()) {
            QCheckBox::paintEvent(event);
            return;
        }
        QPainter painter(this);
        m_box->paintImage(painter, size(), devicePixelRatioF());
    }

    // The whole frame answers a click when a picture stands in for the mark.
    bool hitButton(const QPoint& position) const override
    {
        return (m_box && m_box->shownImage()) ? rect().contains(position) : QCheckBox::hitButton(position);
    }

private:
    const CheckBox* m_box;
};

namespace {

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

CheckBox::~CheckBox()
{
    // The widget is deleted later, from the loop; it must not paint this box.
    if (auto* box = dynamic_cast<CheckBoxWidget*>(widget()))
        box->detach();
}

CheckBox* CheckBox::ofWidget(QWidget* widget)
{
    auto* box = dynamic_cast<CheckBoxWidget*>(widget);
    // A widget whose box has been detached also gives nullptr.
    return box ? box->box() : nullptr;
}

QWidget* CheckBox::createWidget(QWidget* parent)
{
    auto* box = new CheckBoxWidget(this, parent);
    QObject::connect(box, &QCheckBox::stateChanged, box, [this, alive = guard()](int state) {
        // The connection belongs to the widget, which can outlive this control, so the guard is
        // tested before any member is touched.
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
        // Tristate follows the state, so it is switched off again once the box leaves the mixed
        // state.
        box->setTristate(m_state == VisualState::Indeterminate);
        box->setCheckState(qtState(m_state));
    });
}

void CheckBox::setValue(bool value)
{
    // Setting false on a mixed box is a real change: value() was false already, but the state goes
    // from Indeterminate to Unchecked and Action is raised.
    setVisualState(value ? VisualState::Checked : VisualState::Unchecked);
}

void CheckBox::setVisualState(VisualState state)
{
    if (!changeValue(m_state, state))
        return;
    // The widget is brought up to date before Action, so a handler finds both in the same state.
    showState();
    Event_Action();
}

void CheckBox::setImage(PictureRef image, bool isTemplate)
{
    m_image = std::move(image);
    m_imageTemplate = isTemplate;
    Invalidate();
}

void CheckBox::setAlternateImage(PictureRef image, bool isTemplate)
{
    m_alternateImage = std::move(image);
    m_alternateTemplate = isTemplate;
    Invalidate();
}

void CheckBox::setImageScaling(int scaling)
{
    m_scaling = scaling;
    Invalidate();
}

PictureRef CheckBox::shownImage() const
{
    // The mixed state shares the picture of the unchecked one. Either picture may be null, and
    // then the ordinary mark is drawn for that state.
    return m_state == VisualState::Checked ? m_alternateImage : m_image;
}

void CheckBox::paintImage(QPainter& painter, const QSize& size, double scale) const
{
    const PictureRef picture = shownImage();
    const QSizeF area(size);
    // The picture is used without a null test; paintEvent calls this only after shownImage() has
    // given one.
    const QSizeF shown = ImageWell::scaledSize(QSizeF(picture->Width(), picture->Height()), area, m_scaling);
    if (shown.isEmpty())
        return;
    // Centres the scaled picture: 16 by 12 in an area of 20 by 20 starts at (2, 4).
    const QRectF target((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2, shown.width(), shown.height());
    // The representation is picked for the target size and scale, but is still drawn into the same
    // target, so its own pixel size does not alter the layout.
    const PictureRef best = picture->BestRepresentation(target.width(), target.height(), scale);
    QImage pixels = (best ? best->bitmap() : picture->bitmap()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return;
    // The flag must be chosen by the same test as in shownImage(), or one picture would be tinted
    // by the other's setting.
    const bool isTemplate = m_state == VisualState::Checked ? m_alternateTemplate : m_imageTemplate;
    if (isTemplate && widget())
        pixels = ImageCatalogue::tinted(pixels, widget()->palette().color(QPalette::WindowText));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (widget() && !widget()->isEnabled())
        painter.setOpacity(0.4);
    painter.drawImage(target, pixels);
}

void CheckBox::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* box = dynamic_cast<const CheckBox*>(&other)) {
        copyCaptionDesign(*box);
        // Assigned directly, so copying a design raises no Action.
        m_state = box->m_state;
        m_image = box->m_image;
        m_alternateImage = box->m_alternateImage;
        m_imageTemplate = box->m_imageTemplate;
        m_alternateTemplate = box->m_alternateTemplate;
        m_scaling = box->m_scaling;
    }
}

} // namespace kx::ui
