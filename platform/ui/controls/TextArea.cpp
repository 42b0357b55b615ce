#include "platform/ui/controls/TextArea.h"

#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/controls/FindBar.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/WrappingFind.h"

#include "platform/core/CallLater.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <optional>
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
    // What a copy or a drag of the selection gives, from its start to its
    // end in the view; none: the view's own text, which is the text's.
    std::function<std::optional<QString>(int, int)> textBetween;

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
    // The text's own characters, not the breaks of an over-long line the
    // view shows broken.
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        const std::optional<QString> text =
            textBetween ? textBetween(cursor.selectionStart(), cursor.selectionEnd()) : std::nullopt;
        if (!text)
            return QPlainTextEdit::createMimeDataFromSelection();
        auto* data = new QMimeData;
        data->setText(*text);
        return data;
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
    edit->textBetween = [this](int start, int end) -> std::optional<QString> {
        if (!m_feed.broken())
            return std::nullopt;
        const qsizetype from = m_feed.textFromView(start);
        return m_text.mid(from, m_feed.textFromView(end) - from);
    };
    // The view starts empty and takes the text when the design is shown.
    m_feed.clear();
    m_viewInSteps = takesInSteps();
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
    kx::cancelCallLater(m_feedCall);
    m_feedCall = 0;
    m_feed.clear();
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
            // A view that takes its text in steps has it from feedView.
            if (!m_viewInSteps && edit->toPlainText() != m_text)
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
    if (m_viewInSteps)
        feedView();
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
    if (auto* view = qobject_cast<QPlainTextEdit*>(widget()); view && m_viewInSteps) {
        // Afresh, from the start of the text, the insertion point there.
        kx::cancelCallLater(m_feedCall);
        m_feedCall = 0;
        m_feed.clear();
        m_selStart = 0;
        m_selLength = 0;
        m_revealSelection = false;
        m_followEnd = false;
        updateWidget([&] { view->setPlainText(QString()); });
        showAlignment();
        feedView();
    } else if (onEdit(widget(), [&](auto* edit) { updateWidget([&] { edit->setPlainText(m_text); }); })) {
        showAlignment();
    }
    Event_TextChange();
}

void TextArea::AppendText(const QString& text)
{
    if (text.isEmpty())
        return;
    if (widget() && m_viewInSteps) {
        InsertAtEnd(text);
        ScrollToEnd();
        return;
    }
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
    if (widget() && m_viewInSteps) {
        m_selStart = int(m_text.size());
        m_selLength = 0;
        m_revealSelection = false;
        feedView();
        if (!added.isEmpty())
            Event_TextChange();
        return;
    }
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

void TextArea::feedView()
{
    if (!m_feedCall && m_feed.taken() < m_text.size())
        feedStep();
}

void TextArea::feedStep()
{
    auto* view = qobject_cast<QPlainTextEdit*>(widget());
    if (!view)
        return;
    const QString piece = m_feed.take(m_text, kViewStep);
    const bool whole = m_feed.taken() >= m_text.size();
    withPaintingHeld(view, [&] {
        QScrollBar* bar = view->verticalScrollBar();
        // The user took the view elsewhere: it no longer follows the end.
        m_followEnd = m_followEnd && bar->value() == m_followedValue;
        const int kept = bar->value();
        updateWidget([&] {
            QTextCursor end(view->document());
            end.movePosition(QTextCursor::End);
            end.insertText(piece);
            if (whole && !m_revealSelection)
                showSelection(m_selStart, m_selLength);
        });
        bar->setValue(m_followEnd ? bar->maximum() : kept);
        m_followedValue = bar->value();
    });
    if (!whole) {
        m_feedCall = kx::callLater(0, [this, alive = guard()] {
            if (alive.expired())
                return;
            m_feedCall = 0;
            feedStep();
        });
        return;
    }
    m_followEnd = false;
    if (m_revealSelection) {
        m_revealSelection = false;
        showSelection(m_selStart, m_selLength);
    }
}

void TextArea::showWhole()
{
    kx::cancelCallLater(m_feedCall);
    m_feedCall = 0;
    m_revealSelection = false;
    m_followEnd = false;
    m_feed.holdWhole(m_text);
    onEdit(widget(), [&](auto* edit) { updateWidget([&] { edit->setPlainText(m_text); }); });
    showAlignment();
    showSelection(m_selStart, m_selLength);
}

double TextArea::verticalScrollFraction() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(widget());
    QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    if (!bar || bar->maximum() <= bar->minimum())
        return 1.0;
    // Following the end of a text still going in: at its end.
    if (feeding() && m_followEnd && bar->value() == m_followedValue)
        return 1.0;
    return double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum());
}

void TextArea::ScrollToEnd()
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget())) {
        if (QScrollBar* bar = area->verticalScrollBar()) {
            withPaintingHeld(area, [bar] { bar->setValue(bar->maximum()); });
            // The end is still to come: the view follows it.
            m_followEnd = feeding();
            m_followedValue = bar->value();
        }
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
    if (!qobject_cast<QPlainTextEdit*>(widget()) || takesInSteps() == m_viewInSteps)
        return;
    m_viewInSteps = takesInSteps();
    // An editable view holds the whole text as it is, for the user to type in.
    if (m_viewInSteps)
        m_feed.holdWhole(m_text);
    else if (feeding() || m_feed.broken())
        showWhole();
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
    // Kept until the view holds the whole text.
    if (feeding()) {
        m_revealSelection = true;
        return;
    }
    onEdit(widget(), [&](auto* edit) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(int(m_feed.viewFromText(start)));
        cursor.setPosition(int(m_feed.viewFromText(start + length)), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    });
}

std::optional<std::pair<int, int>> TextArea::widgetSelection() const
{
    // The kept selection, while the view does not hold the whole text.
    if (feeding())
        return std::nullopt;
    std::optional<std::pair<int, int>> selection;
    onEdit(widget(), [&](auto* edit) {
        const QTextCursor cursor = edit->textCursor();
        const int start = int(m_feed.textFromView(cursor.selectionStart()));
        selection = std::pair(start, int(m_feed.textFromView(cursor.selectionEnd())) - start);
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
