#include "platform/ui/controls/TextArea.h"

#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/controls/FindBar.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/WrappingFind.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <type_traits>

namespace kx::ui {

namespace {

QString withLineFeeds(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// Runs `use` on the widget as whichever text view it is (the styled one or
// the plain one laid out as it comes into view); the two share these calls.
template <class Use>
bool onEdit(QWidget* widget, Use&& use)
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        use(edit);
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        use(edit);
        return true;
    }
    return false;
}

// Runs a change that scrolls the view with the view's painting held: a
// scroll then moves no picture on the screen, and the view paints once, at
// the next turn of the event loop (a log followed line by line scrolled its
// whole picture for every line, up to three times).
template <class Change>
void withPaintingHeld(QAbstractScrollArea* area, Change&& change)
{
    QWidget* view = area->viewport();
    if (!view->updatesEnabled()) {
        change();
        return;
    }
    view->setUpdatesEnabled(false);
    change();
    view->setUpdatesEnabled(true);
}

// The plain text view: a long read-only text (a log) lays out only the lines
// that come into view, where the styled view lays out the whole text first.
class PlainTextView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    FindBar* findBar() const { return m_findBar; }
    FindBar* makeFindBar()
    {
        if (!m_findBar) {
            FindBar::Target target;
            target.document = [this] { return document(); };
            target.find = [this](const QString& text, bool backwards) { return findWrapping(text, backwards); };
            target.done = [this] { showFindBar(false); };
            m_findBar = new FindBar(std::move(target), this);
        }
        return m_findBar;
    }
    // The bar above the text, which moves down under it.
    void showFindBar(bool shown)
    {
        if (!m_findBar)
            return;
        m_findBar->setVisible(shown);
        placeFindBar();
        if (!shown)
            setFocus();
    }
    // From the insertion point on, then around from the other end.
    bool findWrapping(const QString& text, bool backwards)
    {
        const QTextCursor found = kx::ui::findWrapping(document(), text, textCursor(), backwards);
        if (found.isNull())
            return false;
        setTextCursor(found);
        ensureCursorVisible();
        return true;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        placeFindBar();
    }

private:
    void placeFindBar()
    {
        const int height = m_findBar && !m_findBar->isHidden() ? m_findBar->sizeHint().height() : 0;
        const int frame = frameWidth();
        if (m_findBar)
            m_findBar->setGeometry(frame, frame, width() - 2 * frame, height);
        setViewportMargins(0, height, 0, 0);
    }

    QPointer<FindBar> m_findBar;
};

// The scroll view answers for its document view, the text view inside it.
void registerScrollViewMethods()
{
    static const bool registered = [] {
        native::scrollViewClass()->addMethod(
            "documentView",
            [](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
                if (kx::ns::NativeHandles::classOf(receiver) != native::scrollViewClass())
                    return {};
                auto* edit = dynamic_cast<QAbstractScrollArea*>(reinterpret_cast<QWidget*>(quintptr(receiver)));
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
    if (m_plainLayout)
        return createPlainWidget(parent);
    auto* edit = new TextView(parent);
    edit->setAcceptRichText(m_styled);
    m_styledText = new StyledText(edit);
    m_styledText->constructContextualMenu = [this](MenuItem& base, int x, int y) { return Event_ConstructContextualMenu(base, x, y); };
    m_styledText->contextualMenuAction = [this](MenuItem& item) { return Event_ContextualMenuAction(item); };
    wireEditor(edit);
    return edit;
}

QWidget* TextArea::createPlainWidget(QWidget* parent)
{
    auto* edit = new PlainTextView(parent);
    wireEditor(edit);
    return edit;
}

template <class Edit>
void TextArea::wireEditor(Edit* edit)
{
    edit->setVerticalScrollBar(new NativeScroller(Qt::Vertical));
    edit->setHorizontalScrollBar(new NativeScroller(Qt::Horizontal));
    QObject::connect(edit, &Edit::textChanged, edit, [this, alive = guard(), edit] {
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
}

void TextArea::setPlainLayout(bool plain)
{
    m_plainLayout = plain;
}

FindBar* TextArea::findBar() const
{
    auto* view = dynamic_cast<PlainTextView*>(widget());
    return view ? view->findBar() : nullptr;
}

bool TextArea::performTextFinderAction(int action)
{
    auto* view = dynamic_cast<PlainTextView*>(widget());
    if (!view)
        return m_styledText && m_styledText->performTextFinderAction(action);
    FindBar* bar = view->findBar();
    switch (action) {
    case 1:
        bar = view->makeFindBar();
        view->showFindBar(true);
        bar->focusField();
        return true;
    case 2:
    case 3:
        return bar && !bar->searchText().isEmpty() && bar->step(action == 3);
    case 7: {
        const QString selected = view->textCursor().selectedText();
        if (selected.isEmpty())
            return false;
        bar = view->makeFindBar();
        view->showFindBar(true);
        bar->setSearchText(selected);
        return true;
    }
    case 11:
        if (!bar || bar->isHidden())
            return false;
        view->showFindBar(false);
        return true;
    default:
        return false;
    }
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
    onEdit(widget(), [&](auto* edit) {
        using Edit = std::remove_pointer_t<decltype(edit)>;
        updateWidget([&] {
            m_style.applyTo(edit);
            if (edit->toPlainText() != m_text)
                edit->setPlainText(m_text);
            edit->setReadOnly(m_readOnly);
            edit->setFrameShape(m_hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
            edit->setVerticalScrollBarPolicy(m_scrollVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(m_scrollHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            edit->setLineWrapMode(m_scrollHorizontal ? Edit::NoWrap : Edit::WidgetWidth);
            edit->setTabChangesFocus(!m_allowTabs);
            showAlignment();
        });
    });
}

void TextArea::showAlignment()
{
    auto* edit = qobject_cast<QTextEdit*>(widget());
    if (!edit) {
        // The plain view keeps one alignment for the whole text.
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget())) {
            QTextOption option = plain->document()->defaultTextOption();
            option.setAlignment(horizontalAlignment(m_textAlign));
            updateWidget([&] { plain->document()->setDefaultTextOption(option); });
        }
        return;
    }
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
    if (onEdit(widget(), [&](auto* edit) { updateWidget([&] { edit->setPlainText(m_text); }); }))
        showAlignment();
    Event_TextChange();
}

void TextArea::AppendText(const QString& text)
{
    if (text.isEmpty())
        return;
    setText(m_text + withLineFeeds(text));
    onEdit(widget(), [](auto* edit) {
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
    });
}

void TextArea::InsertAtEnd(const QString& text)
{
    const QString added = withLineFeeds(text);
    m_text += added;
    onEdit(widget(), [&](auto* edit) {
        withPaintingHeld(edit, [&] {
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
        });
    });
    if (!added.isEmpty())
        Event_TextChange();
}

double TextArea::verticalScrollFraction() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(widget());
    QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    if (!bar || bar->maximum() <= bar->minimum())
        return 1.0;
    return double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum());
}

void TextArea::ScrollToEnd()
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget())) {
        if (QScrollBar* bar = area->verticalScrollBar())
            withPaintingHeld(area, [bar] { bar->setValue(bar->maximum()); });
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
    onEdit(widget(), [&](auto* edit) { edit->setReadOnly(m_readOnly); });
}

void TextArea::showBorder()
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget()))
        area->setFrameShape(m_hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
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
    onEdit(widget(), [&](auto* edit) { edit->setTabChangesFocus(!allow); });
}

NativeScroller* TextArea::verticalScroller() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(widget());
    return area ? static_cast<NativeScroller*>(area->verticalScrollBar()) : nullptr;
}

NativeScroller* TextArea::horizontalScroller() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(widget());
    return area ? static_cast<NativeScroller*>(area->horizontalScrollBar()) : nullptr;
}

// ---- selection ----

void TextArea::showSelection(int start, int length)
{
    onEdit(widget(), [&](auto* edit) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    });
}

std::optional<std::pair<int, int>> TextArea::widgetSelection() const
{
    std::optional<std::pair<int, int>> selection;
    onEdit(widget(), [&](auto* edit) {
        const QTextCursor cursor = edit->textCursor();
        selection = std::pair(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
    });
    return selection;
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
        m_plainLayout = area->m_plainLayout;
    }
}

} // namespace kx::ui
