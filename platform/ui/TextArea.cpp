/*
 * Keeps the text, selection and look of a multi-line edit in members, so they hold before a widget
 * exists, and mirrors them into a QTextEdit once there is one. Setters store the value first and
 * then push it to the widget; widgetCreated pushes the stored state through applyDesign and
 * select. Typing travels the other way, through the textChanged connection into m_text. Both
 * directions compare against m_text, which decides whether Event_TextChange is raised.
 */
#include "platform/ui/TextArea.h"

#include "platform/ui/NativeClasses.h"
#include "platform/ui/NativeScroller.h"
#include "platform/ui/StyledText.h"
#include "platform/ui/TextView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace kx::ui {

namespace {

QString withLineFeeds(const QString& text)
{
    QString lines = text;
    // The pairs go first: "a\r\nb" becomes "a\nb" here, while replacing single returns first would
    // make it "a\n\nb", with an extra empty line.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

} // namespace

TextArea::TextArea()
{
    setFrame(0, 0, 200, 100);
}

QWidget* TextArea::createWidget(QWidget* parent)
{
    auto* edit = new TextView(parent);
    // applyDesign does not set this, so a value stored before the widget was made reaches it here.
    edit->setAcceptRichText(m_styled);
    m_styledText = new StyledText(edit);
    m_styledText->constructContextualMenu = [this](MenuItem& base, int x, int y) { return Event_ConstructContextualMenu(base, x, y); };
    m_styledText->contextualMenuAction = [this](MenuItem& item) { return Event_ContextualMenuAction(item); };
    edit->setVerticalScrollBar(new NativeScroller(Qt::Vertical));
    edit->setHorizontalScrollBar(new NativeScroller(Qt::Horizontal));
    // With edit as the context object the connection ends with the widget; the guard covers the
    // opposite case, a control that is gone while its widget still reports changes.
    QObject::connect(edit, &QTextEdit::textChanged, edit, [this, alive = guard(), edit] {
        if (alive.expired())
            return;
        // Qt also reports format-only changes; only a different text counts.
        const QString text = edit->toPlainText();
        fromUser([this, text] {
            if (changeValue(m_text, text))
                Event_TextChange();
        });
    });
    // The handle is the viewport's address, so it means something only while that viewport lives.
    // Both the destroyed signal and widgetDestroying take it out of the table; the signal's lambda
    // holds a copy and needs nothing from this control.
    m_textViewHandle = kx::ns::Handle(quintptr(edit->viewport()));
    kx::ns::NativeHandles::add(m_textViewHandle, native::textViewClass());
    // A viewport that goes with its window's widgets takes its handle along.
    QObject::connect(edit->viewport(), &QObject::destroyed, [handle = m_textViewHandle] { kx::ns::NativeHandles::remove(handle); });
    return edit;
}

QString TextArea::nativeClassName() const
{
    return native::scrollViewClass()->name();
}

void TextArea::widgetDestroying()
{
    if (m_textViewHandle)
        kx::ns::NativeHandles::remove(m_textViewHandle);
    // textViewHandle() answers 0 again until another widget is made.
    m_textViewHandle = 0;
}

void TextArea::widgetCreated()
{
    applyDesign();
    // Selecting comes after the text is in, because the positions refer to characters of the
    // widget's document and setPlainText resets the cursor.
    select(m_selStart, m_selLength);
}

// Pushes the stored design in one go. The two scroll bar setters call it as well, since the
// horizontal bar also decides the line wrapping.
void TextArea::applyDesign()
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    if (!edit)
        return;
    updateWidget([&] {
        m_style.applyTo(edit);
        // Setting an equal text again would still drop the cursor position, the undo history and
        // the formats of styled text.
        if (edit->toPlainText() != m_text)
            edit->setPlainText(m_text);
        edit->setReadOnly(m_readOnly);
        edit->setFrameShape(m_hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy(m_scrollVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(m_scrollHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Lines stay unwrapped only when the user can scroll sideways to read them; otherwise they
        // wrap at the widget's width.
        edit->setLineWrapMode(m_scrollHorizontal ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
        edit->setTabChangesFocus(!m_allowTabs);
        applyAlignment();
    });
}

void TextArea::applyAlignment()
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    if (!edit)
        return;
    // Left covers 0, 1 and any value other than 2 or 3.
    Qt::Alignment align = Qt::AlignLeft;
    if (m_textAlign == 2)
        align = Qt::AlignHCenter;
    else if (m_textAlign == 3)
        align = Qt::AlignRight;
    updateWidget([&] {
        QTextCursor cursor(edit->document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setAlignment(align);
        // Merging changes the alignment alone; the other block formats of styled text stay as they
        // are.
        cursor.mergeBlockFormat(format);
        // New lines typed later take the alignment too.
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment(align);
        edit->document()->setDefaultTextOption(option);
    });
}

void TextArea::setText(const QString& text)
{
    // The comparison uses the converted text: with "a\nb" stored, setting "a\r\nb" is no change,
    // so the widget and its cursor stay untouched and no event is raised.
    if (!changeValue(m_text, withLineFeeds(text)))
        return;
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        // m_text is stored before the widget is touched, so the textChanged handler compares
        // against the new text and not the old one.
        updateWidget([&] { edit->setPlainText(m_text); });
        // The new text makes new blocks, which need the alignment again.
        applyAlignment();
    }
    Event_TextChange();
}

void TextArea::AppendText(const QString& text)
{
    if (text.isEmpty())
        return;
    // Goes through setText, so the whole document is set again and the change event is raised once
    // for the whole addition.
    setText(m_text + withLineFeeds(text));
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
    }
}

StyledText* TextArea::styledText() const
{
    return m_styledText;
}

void TextArea::setStyled(bool styled)
{
    m_styled = styled;
    if (auto* edit = qobject_cast<QTextEdit*>(widget()))
        edit->setAcceptRichText(styled);
}

void TextArea::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (auto* edit = qobject_cast<QTextEdit*>(widget()))
        edit->setReadOnly(readOnly);
}

void TextArea::setHasBorder(bool border)
{
    m_hasBorder = border;
    if (auto* edit = qobject_cast<QTextEdit*>(widget()))
        edit->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TextArea::setScrollbarVertical(bool shown)
{
    m_scrollVertical = shown;
    applyDesign();
}

void TextArea::setScrollbarHorizontal(bool shown)
{
    m_scrollHorizontal = shown;
    applyDesign();
}

void TextArea::setAllowTabs(bool allow)
{
    m_allowTabs = allow;
    if (auto* edit = qobject_cast<QTextEdit*>(widget()))
        edit->setTabChangesFocus(!allow);
}

void TextArea::setTextAlign(int align)
{
    m_textAlign = align;
    applyAlignment();
}

void TextArea::setTextStyle(const TextStyle& style)
{
    m_style = style;
    // applyTo returns at once for a null widget, so no check is needed before the control is
    // placed.
    m_style.applyTo(widget());
}

void TextArea::setTextColor(const kx::Color& color)
{
    m_style.textColor = color;
    m_style.applyTo(widget());
}

NativeScroller* TextArea::verticalScroller() const
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    // The unchecked cast relies on createWidget having installed a NativeScroller as each scroll
    // bar.
    return edit ? static_cast<NativeScroller*>(edit->verticalScrollBar()) : nullptr;
}

NativeScroller* TextArea::horizontalScroller() const
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    return edit ? static_cast<NativeScroller*>(edit->horizontalScrollBar()) : nullptr;
}

// ---- selection ----

void TextArea::select(int start, int length)
{
    // Both values are cut to the text. With 5 characters, select(3, 10) gives start 3 and length
    // 2, and select(9, 1) gives 5 and 0. The start is clamped first, so the upper limit for the
    // length is never negative.
    start = std::clamp(start, 0, int(m_text.size()));
    length = std::clamp(length, 0, int(m_text.size()) - start);
    m_selStart = start;
    m_selLength = length;
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        QTextCursor cursor = edit->textCursor();
        // The first call drops any old selection and sets the anchor; the second moves only the
        // cursor, which ends up behind the selection.
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
}

void TextArea::SelectAll()
{
    select(0, int(m_text.size()));
}

// With a widget its live cursor answers, because the user may have moved it; m_selStart only holds
// what select was last given.
int TextArea::selectionStart() const
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget()))
        return edit->textCursor().selectionStart();
    return m_selStart;
}

void TextArea::setSelectionStart(int start)
{
    // Collapses the selection, so a caller that sets both start and length sets the start first.
    select(start, 0);
}

int TextArea::selectionLength() const
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        const QTextCursor cursor = edit->textCursor();
        return cursor.selectionEnd() - cursor.selectionStart();
    }
    return m_selLength;
}

void TextArea::setSelectionLength(int length)
{
    select(selectionStart(), length);
}

QString TextArea::selectedText() const
{
    // Positions in the widget fit m_text because each block boundary counts as one character, like
    // the single line feed that stands for it.
    return m_text.mid(selectionStart(), selectionLength());
}

// Copies the design only: the selection, the text view handle and the styled-text services stay
// with their own control. The members are assigned directly, so no change event is raised, and
// another kind of control gives just the base part.
void TextArea::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* area = dynamic_cast<const TextArea*>(&other)) {
        m_text = area->m_text;
        m_readOnly = area->m_readOnly;
        m_hasBorder = area->m_hasBorder;
        m_scrollVertical = area->m_scrollVertical;
        m_scrollHorizontal = area->m_scrollHorizontal;
        m_allowTabs = area->m_allowTabs;
        m_textAlign = area->m_textAlign;
        m_spellChecking = area->m_spellChecking;
        m_styled = area->m_styled;
        m_style = area->m_style;
    }
}

} // namespace kx::ui
