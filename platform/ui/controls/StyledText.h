// The styled mode of a text area, over its QTextEdit: what the native text
// view offers the window code — the selected range; a font or colour on a
// range, system colours and text-style fonts keeping their role names; edit
// batches (one layout, one undo step, one change notice); the laid-out text
// size; links found on demand and while typing; pictures pasted, dropped and
// resized; paragraph formats with tab stops; the inspector and find bars; the
// text finder's actions; its own contextual menu; RTF and RTFD in and out.
//
// Ranges are (location, length) in characters, as the document counts them.
#pragma once

#include "platform/core/Expected.h"
#include "platform/ui/text/RtfReader.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSizeF>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMimeData;
class QTextBlock;
class QTextDocument;

namespace kx {
class Timer;
}

namespace kx::ui {

class MenuItem;

class FindBar;
class InspectorBar;
class TextView;

struct TextRange {
    int location = 0;
    int length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class StyledText : public QObject {
public:
    // Parented to the view: it goes when the view goes.
    explicit StyledText(TextView* view);
    ~StyledText() override;

    TextView* view() const { return m_view; }
    QTextDocument* document() const;

    // ---- selection ----
    TextRange selectedRange() const;
    void setSelectedRange(TextRange range);

    // ---- formats on a range ----
    // A role ("NSFontTextStyleBody", "menuFont"; "labelColor") is kept with
    // the value, so a theme change or a save and read keep following it.
    void setFont(TextRange range, const QFont& font, const QString& role = {});
    void setTextColor(TextRange range, const QColor& color, const QString& role = {});
    void mergeCharFormat(TextRange range, const QTextCharFormat& format);
    // The paragraphs the range touches take the format (alignment, indents,
    // spacing, tab stops).
    void setParagraphFormat(TextRange range, const QTextBlockFormat& format);
    // Appends text in the format; a paragraph format, when given, applies to
    // the paragraphs the text makes.
    void append(const QString& text, const QTextCharFormat& format, const QTextBlockFormat* paragraph = nullptr);
    // Recolours every run that carries a colour role with what `resolve`
    // answers for it now; runs without a role keep theirs. Done by itself
    // with the theme's colours whenever the view's appearance changes.
    void refreshRoles(const std::function<QColor(const QString& role)>& resolve);
    void refreshRoles();

    // ---- edit batches ----
    // Nested pairs count; the text changes once, as one undo step, when the
    // outermost batch ends.
    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_editing > 0; }

    // ---- layout ----
    // The size of the laid-out text at the view's current width.
    QSizeF contentSize() const;

    // ---- links ----
    // http, https, ftp, mailto and "www." addresses, by one expression.
    static const QRegularExpression& linkExpression();
    // Turns every address in the text into a link; answers how many were new.
    int updateLinks();
    bool automaticLinkDetection() const { return m_linkDetection; }
    void setAutomaticLinkDetection(bool on) { m_linkDetection = on; }

    // ---- pictures ----
    bool importsGraphics() const { return m_importsGraphics; }
    void setImportsGraphics(bool on) { m_importsGraphics = on; }
    bool allowsImageEditing() const { return m_imageEditing; }
    void setAllowsImageEditing(bool on) { m_imageEditing = on; }
    // Inserts encoded picture bytes (PNG, JPEG …) at the selection, shown at
    // `size` points (empty: the picture's own size).
    bool insertPicture(const QByteArray& bytes, QSizeF size = {});
    // Shows the picture at `position` at another size; needs image editing.
    bool resizePicture(int position, QSizeF size);
    // Pastes or drops: pictures and picture files when graphics are imported.
    bool insertMimeData(const QMimeData* data);
    bool canInsertMimeData(const QMimeData* data) const;

    // ---- bars ----
    bool usesInspectorBar() const;
    void setUsesInspectorBar(bool on);
    InspectorBar* inspectorBar() const;
    bool usesFindBar() const { return m_usesFindBar; }
    void setUsesFindBar(bool on);
    FindBar* findBar() const;
    // The text finder's actions: 1 show the find bar, 2 next match, 3
    // previous match, 7 search for the selection, 11 hide the find bar.
    // False when the action does not apply (no find bar, nothing to find).
    bool performTextFinderAction(int action);
    // Selects the next (or previous) match of `text`, wrapping around.
    bool find(const QString& text, bool backwards = false);
    // Highlights the range for a second on the program's clock, as a find
    // indicator does; the selection stays as it is.
    void showFindIndicator(TextRange range);
    // The range highlighted now, if any.
    std::optional<TextRange> findIndicator() const { return m_findIndicator; }

    // ---- contextual menu ----
    // The owner's question (the framework's ConstructContextualMenu): true
    // with items shows its menu, false the text view's own.
    std::function<bool(MenuItem& base, int x, int y)> constructContextualMenu;
    std::function<bool(MenuItem& item)> contextualMenuAction;
    // The text view's own items for a click at the position.
    QMenu* standardContextMenu(const QPoint& position) const;

    // ---- files ----
    Expected<text::RtfReadReport> readRTFDFromFile(const QString& path);
    Expected<void> writeRTFDToFile(const QString& path) const;
    QByteArray RTFFromRange(TextRange range) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContextMenu(const QPoint& position, const QPoint& global);
    void detectLinksWhileTyping(int position, int added);
    int linkBlock(const QTextBlock& block, int before);

    void showIndicatorSelection();

    QPointer<TextView> m_view;
    QPointer<InspectorBar> m_inspectorBar;
    QPointer<kx::Timer> m_indicatorTimer;
    std::optional<TextRange> m_findIndicator;
    QPointer<FindBar> m_findBar;
    bool m_usesFindBar = false;
    int m_editing = 0;
    bool m_linkDetection = false;
    bool m_linkPending = false;
    bool m_importsGraphics = false;
    bool m_imageEditing = false;
    bool m_settingLinks = false;
    QString m_appearance;
};

} // namespace kx::ui
