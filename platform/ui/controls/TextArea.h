// A multi-line plain-text area over QTextEdit. Its handle is the scroll view
// ("RDOScrollView") whose document view, the text view ("RDOTextView"), is
// the viewport; both scroll bars are the layer's native scroller. Text reads
// back with line feeds between lines, whatever line ends it was given.
// While editable it keeps Return for a new line (Qt's text edit claims the
// key before the window's default button can).
#pragma once

#include "platform/ui/controls/TextControl.h"
#include "platform/ui/controls/ViewFeed.h"

#include <QPointer>

namespace kx::ui {

class FindBar;
class NativeScroller;
class StyledText;

class TextArea : public TextControl {
public:
    TextArea();

    void setText(const QString& text);
    // Adds text at the end and scrolls to it.
    void AppendText(const QString& text);
    // Adds text at the end and puts the insertion point there, leaving the
    // view where it is; costs only the added text (a growing log calls it
    // for every line).
    void InsertAtEnd(const QString& text);
    // The vertical scroll position as a fraction: 0.0 at the top, 1.0 at the
    // end (also when nothing scrolls).
    double verticalScrollFraction() const;
    // Scrolls so that the end of the text is in view.
    void ScrollToEnd();
    bool scrollbarVertical() const { return m_scrollVertical; }
    void setScrollbarVertical(bool shown);
    bool scrollbarHorizontal() const { return m_scrollHorizontal; }
    void setScrollbarHorizontal(bool shown);
    // False: Tab moves the focus instead of typing a tab character.
    bool allowTabs() const { return m_allowTabs; }
    void setAllowTabs(bool allow);

    // Styled text: pasted text keeps its formats, and the styled text's
    // services (formats on ranges, links, pictures, bars, RTF) apply.
    bool styled() const { return m_styled; }
    void setStyled(bool styled);
    // The text view's styled-text services; null until the control is placed,
    // and for the plain layout.
    StyledText* styledText() const;
    // The plain layout, for a long plain text such as a log: only the lines
    // that come into view are laid out (the styled view lays out the whole
    // text before it shows), and there are no styled-text services. Chosen
    // before the control is placed.
    // Read-only, it also takes a long text in steps of kViewStep characters,
    // one at each turn of the event loop, so that the program answers
    // between them; the text, its selection and what Copy and Save give are
    // the whole text from the start, and the view follows. A line longer than
    // ViewFeed::kLongestShownLine shows broken into pieces no longer than that.
    bool plainLayout() const { return m_plainLayout; }
    void setPlainLayout(bool plain);
    static constexpr qsizetype kViewStep = 256 * 1024;
    // True while the view has not taken the whole text yet.
    bool feeding() const { return m_feedCall != 0; }
    // The text finder's actions on either layout, numbered as the styled
    // text's: 1 shows the find bar above the text with the focus in it, 2
    // and 3 select the next and previous match, 7 searches for the
    // selection, 11 hides the bar. The styled layout answers through its
    // styled text (which must use a find bar). False when the action does
    // not apply (nothing to find, no bar).
    bool performTextFinderAction(int action);
    // The plain layout's find bar; null until first shown.
    FindBar* findBar() const;

    // The document view's handle ("RDOTextView"), 0 until placed.
    kx::ns::Handle textViewHandle() const { return m_textViewHandle; }
    NativeScroller* verticalScroller() const;
    NativeScroller* horizontalScroller() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QWidget* createPlainWidget(QWidget* parent);
    QString nativeClassName() const override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<TextArea>(); }
    void copyDesignFrom(const Control& other) override;
    void showReadOnly() override;
    void showBorder() override;
    void showAlignment() override;
    void showSelection(int start, int length) override;
    std::optional<std::pair<int, int>> widgetSelection() const override;
    void applyDesign() override;

private:
    // The read-only plain layout, which takes its text in steps.
    bool takesInSteps() const { return m_plainLayout && m_readOnly; }
    // Gives the view its next step of the text unless one is due.
    void feedView();
    void feedStep();
    // The view shows the whole text at once and unbroken (an editable view).
    void showWhole();

    // What both editors share: the native scroll bars, the user's text
    // changes, and the text view's native handle.
    template <class Edit>
    void wireEditor(Edit* edit);

    bool m_scrollVertical = true;
    bool m_scrollHorizontal = false;
    bool m_allowTabs = true;
    bool m_plainLayout = false;
    // What of the text the plain view holds, and how it is broken there.
    ViewFeed m_feed;
    // The call that gives the view its next step; 0 when none is due.
    int m_feedCall = 0;
    // The view was made, or last made read-only, to take its text in steps.
    bool m_viewInSteps = false;
    // While a step is due: the selection kept for the view is shown once it
    // holds the whole text (revealed when code asked for it), and the view
    // follows the end until the user scrolls elsewhere.
    bool m_revealSelection = false;
    bool m_followEnd = false;
    int m_followedValue = 0;
    kx::ns::Handle m_textViewHandle = 0;
    bool m_styled = false;
    QPointer<StyledText> m_styledText;
};

} // namespace kx::ui
