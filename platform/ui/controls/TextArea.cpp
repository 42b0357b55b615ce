#include "platform/ui/controls/TextArea.h"

#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"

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
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// The scroll view answers for its document view, the text view inside it.
void registerScrollViewMethods()
{
    static const bool registered = [] {
        native::scrollViewClass()->addMethod(
            "documentView",
            [](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
                if (kx::ns::NativeHandles::classOf(receiver) != native::scrollViewClass())
                    return {};
                auto* edit = dynamic_cast<QTextEdit*>(reinterpret_cast<QWidget*>(quintptr(receiver)));
                if (!edit)
                    return {};
                return kx::ns::handleValue(kx::ns::Handle(quintptr(edit->viewport())));
            },
            "@@:");
        return true;
    }();
    (void)registered;
}

} // namespace

TextArea::TextArea()
{
    registerScrollViewMethods();
    setFrame(0, 0, 200, 100);
}

QWidget* TextArea::createWidget(QWidget* parent)
{
    auto* edit = new TextView(parent);
    edit->setAcceptRichText(m_styled);
    m_styledText = new StyledText(edit);
    m_styledText->constructContextualMenu = [this](MenuItem& base, int x, int y) { return Event_ConstructContextualMenu(base, x, y); };
    m_styledText->contextualMenuAction = [this](MenuItem& item) { return Event_ContextualMenuAction(item); };
    edit->setVerticalScrollBar(new NativeScroller(Qt::Vertical));
    edit->setHorizontalScrollBar(new NativeScroller(Qt::Horizontal));
    QObject::connect(edit, &QTextEdit::textChanged, edit, [this, alive = guard(), edit] {
        // A change the control made itself is already in m_text: reading the
        // whole text back for it made each append cost the whole text.
        if (alive.expired() || updatingWidget())
            return;
        // Qt also reports format-only changes; only a different text counts.
        const QString text = edit->toPlainText();
        fromUser([this, text] {
            if (changeValue(m_text, text))
                Event_TextChange();
        });
    });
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
    m_textViewHandle = 0;
}

void TextArea::applyDesign()
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    if (!edit)
        return;
    updateWidget([&] {
        m_style.applyTo(edit);
        if (edit->toPlainText() != m_text)
            edit->setPlainText(m_text);
        edit->setReadOnly(m_readOnly);
        edit->setFrameShape(m_hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy(m_scrollVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(m_scrollHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(m_scrollHorizontal ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
        edit->setTabChangesFocus(!m_allowTabs);
        showAlignment();
    });
}

void TextArea::showAlignment()
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    if (!edit)
        return;
    const Qt::Alignment align = horizontalAlignment(m_textAlign);
    updateWidget([&] {
        QTextCursor cursor(edit->document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setAlignment(align);
        cursor.mergeBlockFormat(format);
        // New lines typed later take the alignment too.
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment(align);
        edit->document()->setDefaultTextOption(option);
    });
}

void TextArea::setText(const QString& text)
{
    if (!changeValue(m_text, withLineFeeds(text)))
        return;
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        updateWidget([&] { edit->setPlainText(m_text); });
        showAlignment();
    }
    Event_TextChange();
}

void TextArea::AppendText(const QString& text)
{
    if (text.isEmpty())
        return;
    setText(m_text + withLineFeeds(text));
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
    }
}

void TextArea::InsertAtEnd(const QString& text)
{
    const QString added = withLineFeeds(text);
    m_text += added;
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        QScrollBar* bar = edit->verticalScrollBar();
        const int kept = bar ? bar->value() : 0;
        updateWidget([&] {
            QTextCursor end(edit->document());
            end.movePosition(QTextCursor::End);
            end.insertText(added);
            edit->setTextCursor(end);
        });
        if (bar)
            bar->setValue(kept);
    }
    if (!added.isEmpty())
        Event_TextChange();
}

double TextArea::verticalScrollFraction() const
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    QScrollBar* bar = edit ? edit->verticalScrollBar() : nullptr;
    if (!bar || bar->maximum() <= bar->minimum())
        return 1.0;
    return double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum());
}

void TextArea::ScrollToEnd()
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        if (QScrollBar* bar = edit->verticalScrollBar())
            bar->setValue(bar->maximum());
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

void TextArea::showReadOnly()
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget()))
        edit->setReadOnly(m_readOnly);
}

void TextArea::showBorder()
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget()))
        edit->setFrameShape(m_hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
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

NativeScroller* TextArea::verticalScroller() const
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    return edit ? static_cast<NativeScroller*>(edit->verticalScrollBar()) : nullptr;
}

NativeScroller* TextArea::horizontalScroller() const
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    return edit ? static_cast<NativeScroller*>(edit->horizontalScrollBar()) : nullptr;
}

// ---- selection ----

void TextArea::showSelection(int start, int length)
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget())) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
}

std::optional<std::pair<int, int>> TextArea::widgetSelection() const
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    if (!edit)
        return std::nullopt;
    const QTextCursor cursor = edit->textCursor();
    return std::pair(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
}

void TextArea::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* area = dynamic_cast<const TextArea*>(&other)) {
        copyTextDesign(*area);
        m_text = area->m_text;
        m_scrollVertical = area->m_scrollVertical;
        m_scrollHorizontal = area->m_scrollHorizontal;
        m_allowTabs = area->m_allowTabs;
        m_styled = area->m_styled;
    }
}

} // namespace kx::ui
