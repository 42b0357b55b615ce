/*
 * Runs a search field on a Qt line edit with two drawn icons. Typed text is stored in m_text,
 * raises TextChange and then reaches userEdited(), which reports Pressed now, after a pause or not
 * at all, by search action. Return and the clear button report at once and stop a waiting pause,
 * so one search is not reported twice. Text set by code raises TextChange alone.
 */
#include "platform/ui/controls/SearchField.h"

#include "platform/core/Timer.h"
#include "platform/ui/kernel/Application.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <functional>

namespace kx::ui {

namespace {

// The magnifier and the clear button are drawn here so the field looks the
// same whatever icon theme is installed: 16 points at twice the pixels.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(32, 32);
    // Set before the painter opens, so the draw functions work in 16 by 16 units while 32 by 32
    // pixels are filled.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

QIcon magnifierIcon(const QColor& color)
{
    return drawnIcon([&](QPainter& painter) {
        painter.setPen(QPen(color, 1.5));
        painter.drawEllipse(QRectF(3, 3, 7.5, 7.5));
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9.5, 9.5), QPointF(13, 13));
    });
}

QIcon clearIcon(const QColor& color)
{
    return drawnIcon([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(2, 2, 12, 12));
        painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    });
}

class SearchEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override { return keepReturnInSearch(event) || QLineEdit::event(event); }
};

} // namespace

// Accepting a ShortcutOverride makes Qt deliver the key to the field as an ordinary key press,
// which leads to returnPressed, instead of firing a shortcut. Other keys, Escape among them, are
// left alone.
bool keepReturnInSearch(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    event->accept();
    return true;
}

SearchField::SearchField()
{
    setFrame(0, 0, 120, 22);
}

// Defined here because the header only declares Timer, and the unique_ptr needs the full type to
// delete it.
SearchField::~SearchField() = default;

QIcon SearchField::magnifierIcon(const QColor& color)
{
    // The qualified name reaches the free function above; a plain call would find this member and
    // recurse.
    return kx::ui::magnifierIcon(color);
}

QIcon SearchField::clearIcon(const QColor& color)
{
    return kx::ui::clearIcon(color);
}

QWidget* SearchField::createWidget(QWidget* parent)
{
    auto* edit = new SearchEdit(parent);
    const QColor iconColor = edit->palette().color(QPalette::PlaceholderText);
    edit->addAction(magnifierIcon(iconColor), QLineEdit::LeadingPosition);
    m_clearAction = edit->addAction(clearIcon(iconColor), QLineEdit::TrailingPosition);
    m_clearAction->setToolTip(QString());
    QObject::connect(m_clearAction, &QAction::triggered, edit, [this, alive = guard()] {
        if (!alive.expired())
            Application::atBoundary([this] { clearPressed(); });
    });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, alive = guard()](const QString& text) {
        if (alive.expired())
            return;
        updateClearButton();
        fromUser([this, text] {
            // setText() and clearPressed() change m_text before the widget, so a textChanged
            // caused by them finds no difference here and raises nothing.
            if (!changeValue(m_text, text))
                return;
            Event_TextChange();
            userEdited();
        });
    });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [this, alive = guard()] {
        if (!alive.expired())
            fromUser([this] { returnPressed(); });
    });
    return edit;
}

QString SearchField::nativeClassName() const
{
    return QStringLiteral("NSSearchField");
}

void SearchField::widgetCreated()
{
    auto* edit = qobject_cast<QLineEdit*>(widget());
    if (!edit)
        return;
    updateWidget([&] {
        edit->setText(m_text);
        edit->setPlaceholderText(m_hint);
        m_style.applyTo(edit);
    });
    updateClearButton();
}

void SearchField::widgetDestroying()
{
    // A closed field reports no search that was still waiting for its pause.
    if (m_pause)
        m_pause->setMode(kx::Timer::Mode::Off);
    // The action belongs to the line edit and goes with it.
    m_clearAction = nullptr;
}

void SearchField::updateClearButton()
{
    if (m_clearAction)
        m_clearAction->setVisible(!m_text.isEmpty() || (widget() && !qobject_cast<QLineEdit*>(widget())->text().isEmpty()));
}

void SearchField::setText(const QString& text)
{
    if (!changeValue(m_text, text))
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        updateWidget([&] { edit->setText(text); });
    updateClearButton();
    // A search set by code is not a search the user made: no Pressed.
    Event_TextChange();
}

void SearchField::setHint(const QString& hint)
{
    m_hint = hint;
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        edit->setPlaceholderText(hint);
}

void SearchField::setSearchAction(int action)
{
    m_searchAction = action;
    // Leaving the pause mode drops a search still waiting; the timer object is kept for reuse.
    if (action != SearchAfterPause && m_pause)
        m_pause->setMode(kx::Timer::Mode::Off);
}

void SearchField::setTextStyle(const TextStyle& style)
{
    m_style = style;
    m_style.applyTo(widget());
}

// Other action values fall through and report nothing here; they wait for Return or the clear
// button.
void SearchField::userEdited()
{
    if (m_searchAction == SearchAsTyped) {
        Event_Pressed();
    } else if (m_searchAction == SearchAfterPause) {
        // Each change starts the quiet time again.
        if (!m_pause) {
            m_pause = std::make_unique<kx::Timer>();
            m_pause->setPeriod(pauseMilliseconds);
            m_pause->setAction([this] { Event_Pressed(); });
        }
        // Edits at 0 and 200 ms give a single Pressed at about 500 ms.
        m_pause->setMode(kx::Timer::Mode::Single);
    }
}

void SearchField::returnPressed()
{
    // Return 100 ms after an edit reports now, and the stopped timer does not repeat it at 300 ms.
    if (m_pause)
        m_pause->setMode(kx::Timer::Mode::Off);
    Event_Pressed();
}

void SearchField::clearPressed()
{
    // Raised even when the field is empty, and while the old text is still readable. If a handler
    // empties the field itself, the check below ends here, with no second TextChange and no
    // Pressed.
    Event_CancelSearch();
    if (m_text.isEmpty())
        return;
    if (m_pause)
        m_pause->setMode(kx::Timer::Mode::Off);
    m_text.clear();
    if (auto* edit = qobject_cast<QLineEdit*>(widget()))
        updateWidget([&] { edit->clear(); });
    updateClearButton();
    Event_TextChange();
    // Clearing is a search for nothing, reported at once in every mode.
    Event_Pressed();
}

void SearchField::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    // The timer is not copied: its action is bound to one field, so a copy starts with no waiting
    // search and makes its own when needed.
    if (const auto* field = dynamic_cast<const SearchField*>(&other)) {
        m_text = field->m_text;
        m_hint = field->m_hint;
        m_searchAction = field->m_searchAction;
        m_recentSearches = field->m_recentSearches;
        m_style = field->m_style;
    }
}

} // namespace kx::ui
