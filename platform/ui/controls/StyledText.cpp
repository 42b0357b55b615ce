/*
 * Adds styled editing to a text view: formats for ranges, roles whose colours follow the
 * appearance, links, pictures, a find bar and RTF files. The text itself lives in the view's
 * QTextDocument and is changed through QTextCursor, with changes that belong together wrapped in
 * one edit block. Hooks set on the view bring inserted data and context menus here, and a document
 * signal starts link detection. Link detection while typing, and the colour refresh found
 * necessary during a paint, are queued, so that the document does not change inside its own change
 * notice or while it is being drawn.
 */
#include "platform/ui/controls/StyledText.h"

#include "platform/core/Timer.h"

#include "platform/ui/interaction/Interaction.h"

#include "platform/ui/menus/ContextualMenu.h"

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/FindBar.h"
#include "platform/ui/controls/InspectorBar.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/WrappingFind.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/text/RichTextFile.h"
#include "platform/ui/text/RichTextFormat.h"
#include "platform/ui/text/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

namespace kx::ui {

namespace {

// Picture files a drop may bring; larger ones are not read into the text.
constexpr qint64 maxDroppedPicture = 64LL * 1024 * 1024;

// characterCount counts the final paragraph mark, so last is the position behind the last
// character. In "hello" it is 5: a range {3, 10} selects 3 to 5, and {9, 1} gives an empty cursor
// at 5. A negative length counts as 0.
QTextCursor cursorFor(QTextDocument* document, TextRange range)
{
    QTextCursor cursor(document);
    const int last = document->characterCount() - 1;
    const int start = std::clamp(range.location, 0, last);
    const int end = std::clamp(range.location + std::max(0, range.length), start, last);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

QString hrefFor(const QString& address)
{
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QStringLiteral("http://") + address;
    return address;
}

// The text view's styled text, when the handle is a live text view.
StyledText* styledTextOf(kx::ns::Handle handle)
{
    // The class is checked before the cast, because only a text view's handle may be read as a
    // QWidget.
    if (kx::ns::NativeHandles::classOf(handle) != native::textViewClass())
        return nullptr;
    auto* viewport = reinterpret_cast<QWidget*>(handle);
    auto* view = viewport ? dynamic_cast<TextView*>(viewport->parentWidget()) : nullptr;
    if (!view)
        return nullptr;
    // The constructor makes the styled text a child of its view, so it is found among the
    // children.
    for (QObject* child : view->children()) {
        if (auto* text = dynamic_cast<StyledText*>(child))
            return text;
    }
    return nullptr;
}

// The menu's text-finder actions reach a focused text view by selector, with
// the action's number (the sender's tag) as the argument.
void registerTextViewMethods()
{
    // The static initialiser runs once, when the first StyledText is made, so later ones add no
    // second set of methods.
    static const bool registered = [] {
        native::textViewClass()->addMethod(
            "performTextFinderAction:",
            [](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) {
                // A missing argument counts as action 0, which performTextFinderAction answers
                // with false. A view without styled text also gives false.
                StyledText* text = styledTextOf(receiver);
                const int action = arguments.isEmpty() ? 0 : arguments.first().toInt();
                return QVariant(text && text->performTextFinderAction(action));
            },
            "c@:@");
        // The typing aids: pictures and links follow the styled text's
        // switches; quotes, dashes, smart insertion and text replacement are
        // never substituted here, so their switches have nothing to turn off.
        native::textViewClass()->addMethod(
            "setImportsGraphics:",
            [](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) {
                if (StyledText* text = styledTextOf(receiver))
                    text->setImportsGraphics(arguments.value(0).toBool());
                return QVariant();
            },
            "v@:c");
        native::textViewClass()->addMethod(
            "setAutomaticLinkDetectionEnabled:",
            [](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) {
                if (StyledText* text = styledTextOf(receiver))
                    text->setAutomaticLinkDetection(arguments.value(0).toBool());
                return QVariant();
            },
            "v@:c");
        for (const char* selector : {"setAutomaticQuoteSubstitutionEnabled:", "setSmartInsertDeleteEnabled:",
                                     "setAutomaticDashSubstitutionEnabled:", "setAutomaticTextReplacementEnabled:"})
            native::textViewClass()->addMethod(
                selector, [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(); }, "v@:c");
        // The range travels as a list of its location and length.
        native::textViewClass()->addMethod(
            "showFindIndicatorForRange:",
            [](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) {
                const QVariantList range = arguments.value(0).toList();
                if (StyledText* text = styledTextOf(receiver); text && range.size() == 2)
                    text->showFindIndicator({range.at(0).toInt(), range.at(1).toInt()});
                return QVariant();
            },
            "v@:{_NSRange=QQ}");
        return true;
    }();
    (void)registered;
}

} // namespace

StyledText::StyledText(TextView* view) : QObject(view), m_view(view)
{
    registerTextViewMethods();
    // These hooks capture this, so the destructor has to take them off again.
    view->insertHook = [this](const QMimeData* data) { return insertMimeData(data); };
    view->canInsertHook = [this](const QMimeData* data) { return canInsertMimeData(data); };
    view->contextMenuHook = [this](const QPoint& position, const QPoint& global) { showContextMenu(position, global); };
    // A new appearance, the system's or the window's own: the runs that
    // follow a system colour follow it too.
    view->viewport()->installEventFilter(this);
    m_appearance = Theme::instance().effectiveAppearance(view);
    connect(&Theme::instance(), &Theme::appearanceChanged, this, [this] { refreshRoles(); });
    // A format change is also reported here with a count of added characters, so m_settingLinks
    // keeps the links being set from starting another search. Pure deletions add nothing to look
    // for.
    connect(view->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (m_linkDetection && !m_settingLinks && added > 0)
            detectLinksWhileTyping(position, added);
    });
}

StyledText::~StyledText()
{
    if (m_view) {
        m_view->insertHook = {};
        m_view->canInsertHook = {};
        m_view->contextMenuHook = {};
    }
}

QTextDocument* StyledText::document() const
{
    return m_view->document();
}

// ---- selection ----

TextRange StyledText::selectedRange() const
{
    // The result does not depend on the direction of the selection: anchor 8 and caret 3 give {3,
    // 5}. Without a selection the length is 0 at the caret.
    const QTextCursor cursor = m_view->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void StyledText::setSelectedRange(TextRange range)
{
    m_view->setTextCursor(cursorFor(document(), range));
}

// ---- formats ----

void StyledText::setFont(TextRange range, const QFont& font, const QString& role)
{
    QTextCharFormat format;
    // All of the font's families: a family the program names follows its
    // stand-in there, and the file keeps the name.
    const QStringList families = font.families();
    format.setFontFamilies(families.isEmpty() ? QStringList{font.family()} : families);
    text::setFontSize(format, font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF());
    format.setFontWeight(font.weight());
    format.setFontItalic(font.italic());
    format.setProperty(text::FontRoleProperty, role);
    if (role.isEmpty())
        format.clearProperty(text::FontRoleProperty);
    QTextCursor cursor = cursorFor(document(), range);
    if (!cursor.hasSelection())
        return;
    if (role.isEmpty()) {
        // A plain font ends the run's role.
        QTextCharFormat clear;
        // Merging only adds or replaces properties and cannot remove one, so an old role is
        // overwritten with an empty string; leaving it out of the format would keep it.
        clear.setProperty(text::FontRoleProperty, QString());
        cursor.mergeCharFormat(clear);
    }
    cursor.mergeCharFormat(format);
}

void StyledText::setTextColor(TextRange range, const QColor& color, const QString& role)
{
    QTextCursor cursor = cursorFor(document(), range);
    if (!cursor.hasSelection())
        return;
    QTextCharFormat format;
    format.setForeground(color);
    // The role is stored beside the colour it gives now, so refreshRoles can look it up again
    // later. An empty role overwrites an old one, and refreshRoles then leaves the colour alone.
    format.setProperty(text::ColorRoleProperty, role);
    cursor.mergeCharFormat(format);
}

void StyledText::mergeCharFormat(TextRange range, const QTextCharFormat& format)
{
    QTextCursor cursor = cursorFor(document(), range);
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
}

void StyledText::setParagraphFormat(TextRange range, const QTextBlockFormat& format)
{
    QTextCursor cursor = cursorFor(document(), range);
    // This replaces the whole paragraph format instead of merging. An empty range still formats
    // the paragraph it lies in, so there is no selection test as in mergeCharFormat.
    cursor.setBlockFormat(format);
}

void StyledText::append(const QString& text, const QTextCharFormat& format, const QTextBlockFormat* paragraph)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const int start = cursor.position();
    cursor.insertText(text, format);
    const int end = cursor.position();
    // A paragraph that begins inside the appended text takes its format (or
    // the default one), as styled text carries its paragraph format with
    // it; the paragraph the text continues keeps its own.
    const QTextBlockFormat applied = paragraph ? *paragraph : QTextBlockFormat();
    // Appending cd, a line break and ef to ab gives start 2 and end 7: the paragraph at 0 is left,
    // the one at 5 gets the format. In an empty document the first paragraph begins at start and
    // gets it too. A paragraph opened by a closing line break begins at end and is left for the
    // next append.
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        if (block.position() < start)
            continue;
        QTextCursor at(block);
        at.setBlockFormat(applied);
    }
    cursor.endEditBlock();
}

void StyledText::refreshRoles(const std::function<QColor(const QString&)>& resolve)
{
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString role = text::colorRole(fragment.charFormat());
            if (role.isEmpty())
                continue;
            const QColor color = resolve(role);
            // A role without a valid colour keeps its present one, and a colour that already
            // matches is not set again, so a refresh with nothing new changes no run.
            if (!color.isValid() || fragment.charFormat().foreground().color() == color)
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setForeground(color);
            cursor.mergeCharFormat(format);
        }
    }
    cursor.endEditBlock();
}

void StyledText::refreshRoles()
{
    if (!m_view)
        return;
    const QString appearance = Theme::instance().effectiveAppearance(m_view);
    refreshRoles([&appearance](const QString& role) {
        const auto color = Theme::instance().color(role, appearance);
        return color ? toQColor(*color) : QColor();
    });
}

bool StyledText::eventFilter(QObject* watched, QEvent* event)
{
    // A window given an appearance of its own need not change the view's
    // palette (the view may hold one of its own), so the appearance is also
    // compared when the text is drawn; the document changes after the paint.
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Paint) {
        const QString now = Theme::instance().effectiveAppearance(m_view);
        if (now != m_appearance) {
            // Stored before the refresh has run, so further paints in the meantime do not queue it
            // again.
            m_appearance = now;
            QMetaObject::invokeMethod(this, [this] { refreshRoles(); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- edit batches ----

void StyledText::beginEditing()
{
    // Calls nest: begin, begin, end, end counts 1, 2, 1, 0, and the edit block opens with the
    // first and closes with the last. The block belongs to the document, so the temporary cursors
    // here and in endEditing need not be the same.
    if (m_editing++ == 0)
        QTextCursor(document()).beginEditBlock();
}

void StyledText::endEditing()
{
    // An end without a begin is ignored; otherwise the count would go negative and the next batch
    // would not open.
    if (m_editing == 0)
        return;
    if (--m_editing == 0)
        QTextCursor(document()).endEditBlock();
}

// ---- layout ----

QSizeF StyledText::contentSize() const
{
    QTextDocument* doc = document();
    // The text must be wrapped to the viewport before it is measured, so this const method does
    // change the document's layout width.
    doc->setTextWidth(m_view->viewport()->width());
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QSizeF size = layout->documentSize();
    const qreal margin = doc->documentMargin();
    // A document of 200 by 58 with a margin of 4 gives 192 by 50.
    return {std::max<qreal>(0, size.width() - 2 * margin), std::max<qreal>(0, size.height() - 2 * margin)};
}

// ---- links ----

const QRegularExpression& StyledText::linkExpression()
{
    // An address runs to the next white space or bracket; trailing sentence
    // punctuation is not part of it.
    static const QRegularExpression expression(
        QStringLiteral(R"((?:(?:https?|ftp)://|mailto:|www\.)[^\s<>"'()\[\]{}]*[^\s<>"'()\[\]{}.,;:!?])"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// Links the addresses in one paragraph and returns how many it set anew. The argument before is
// the caret's position while the user types there, or -1 to take every address.
int StyledText::linkBlock(const QTextBlock& block, int before)
{
    int made = 0;
    const QString text = block.text();
    auto matches = linkExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Matches count from the start of the paragraph, cursors from the start of the document: a
        // paragraph at 40 with a match at 6, 15 long, gives 46 to 61. With the caret at 61 this
        // address has to wait; after a typed space the caret is at 62 and the link is set.
        const int start = block.position() + int(match.capturedStart());
        const int end = start + int(match.capturedLength());
        // While typing, an address still being typed is left until it ends.
        if (before >= 0 && end >= before)
            continue;
        const QString href = hrefFor(match.captured());
        QTextCursor probe(document());
        // charFormat describes the character before the position, so start + 1 tests the first
        // character and end the last. An address already linked at both is passed over, so a
        // repeated run neither changes nor counts it.
        probe.setPosition(start + 1);
        bool linked = probe.charFormat().isAnchor() && probe.charFormat().anchorHref() == href;
        if (linked) {
            probe.setPosition(end);
            linked = probe.charFormat().isAnchor() && probe.charFormat().anchorHref() == href;
        }
        if (linked)
            continue;
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(href);
        format.setFontUnderline(true);
        format.setForeground(m_view->palette().color(QPalette::Link));
        cursor.mergeCharFormat(format);
        ++made;
    }
    return made;
}

int StyledText::updateLinks()
{
    // Setting links raises the document's change notice, which an edit block holds back until it
    // closes, so the flag is cleared only after endEditBlock.
    m_settingLinks = true;
    QTextCursor batch(document());
    batch.beginEditBlock();
    int made = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        made += linkBlock(block, -1);
    batch.endEditBlock();
    m_settingLinks = false;
    return made;
}

void StyledText::detectLinksWhileTyping(int position, int added)
{
    // The document may not change inside its own change notice: look once
    // the typing that caused it is done.
    if (m_linkPending)
        return;
    // One look is queued at a time; changes that arrive before it runs do not add another.
    m_linkPending = true;
    const int end = position + added;
    QMetaObject::invokeMethod(this, [this, end] {
        m_linkPending = false;
        if (!m_view)
            return;
        // The text may have become shorter by the time this runs, so the position is limited
        // again.
        const QTextBlock block = document()->findBlock(std::min(end, document()->characterCount() - 1));
        m_settingLinks = true;
        const int caret = m_view->textCursor().position();
        // Addresses that end before the caret are complete.
        const int made = linkBlock(block, caret >= block.position() && caret <= block.position() + block.length() ? caret : -1);
        m_settingLinks = false;
        if (made > 0) {
            // What is typed next does not continue the link.
            QTextCharFormat next = m_view->currentCharFormat();
            if (next.isAnchor()) {
                next.setAnchor(false);
                next.setAnchorHref(QString());
                next.clearForeground();
                next.setFontUnderline(false);
                m_view->setCurrentCharFormat(next);
            }
        }
    }, Qt::QueuedConnection);
}

// ---- pictures ----

bool StyledText::insertPicture(const QByteArray& bytes, QSizeF size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size serves as the test that the bytes are a picture Qt can read, before anything is
    // stored in the document.
    const QSize pixels = reader.size();
    if (!pixels.isValid())
        return false;
    QByteArray stored = bytes;
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg") {
        // Stored as PNG, the form the RTF writer keeps.
        QImage image;
        if (!image.loadFromData(bytes))
            return false;
        stored.clear();
        QBuffer out(&stored);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
    }
    QTextImageFormat image;
    image.setName(text::addPicture(*document(), stored));
    // An empty size, also one with only one side at 0, means the picture's own size in pixels for
    // both sides.
    image.setWidth(size.isEmpty() ? pixels.width() : size.width());
    image.setHeight(size.isEmpty() ? pixels.height() : size.height());
    // A selection is replaced by the picture. The moved cursor is set back on the view, so the
    // caret stands behind the picture and several dropped files follow in order.
    QTextCursor cursor = m_view->textCursor();
    cursor.insertImage(image);
    m_view->setTextCursor(cursor);
    return true;
}

bool StyledText::resizePicture(int position, QSizeF size)
{
    if (!m_imageEditing || size.isEmpty())
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    // Selects the single character that holds the picture, so charFormat describes it and not its
    // left neighbour.
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    if (!format.isImageFormat())
        return false;
    // Taken from the present format, so the picture's name and other properties stay and only the
    // size changes.
    QTextImageFormat image = format.toImageFormat();
    image.setWidth(size.width());
    image.setHeight(size.height());
    cursor.setCharFormat(image);
    return true;
}

bool StyledText::canInsertMimeData(const QMimeData* data) const
{
    if (!m_importsGraphics || !data)
        return false;
    if (data->hasImage())
        return true;
    // One local picture file is enough. The other files in a mixed drop are sorted out one by one
    // in insertMimeData.
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) {
        return url.isLocalFile() && !QImageReader::imageFormat(url.toLocalFile()).isEmpty();
    });
}

bool StyledText::insertMimeData(const QMimeData* data)
{
    if (!canInsertMimeData(data))
        return false;
    bool inserted = false;
    // The block covers the inserts made through the view's cursor in insertPicture too, so a drop
    // of several files is one undo step.
    QTextCursor batch(document());
    batch.beginEditBlock();
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&out, "PNG"))
            inserted = insertPicture(png);
    } else {
        for (const QUrl& url : data->urls()) {
            const QFileInfo info(url.toLocalFile());
            // The size is tested before the file is read. A folder, a missing file or an address
            // that is not local, whose local path is empty, is passed over without ending the
            // drop.
            if (!info.isFile() || info.size() > maxDroppedPicture)
                continue;
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly) && insertPicture(file.readAll()))
                inserted = true;
        }
    }
    batch.endEditBlock();
    return inserted;
}

// ---- bars ----

bool StyledText::usesInspectorBar() const
{
    return m_inspectorBar != nullptr;
}

InspectorBar* StyledText::inspectorBar() const
{
    return m_inspectorBar;
}

FindBar* StyledText::findBar() const
{
    return m_findBar;
}

void StyledText::setUsesInspectorBar(bool on)
{
    if (on == usesInspectorBar())
        return;
    if (on) {
        m_inspectorBar = new InspectorBar(this);
        m_view->addTopBar(m_inspectorBar);
    } else {
        delete m_inspectorBar;
        m_view->updateBars();
    }
}

void StyledText::setUsesFindBar(bool on)
{
    m_usesFindBar = on;
    if (!on && m_findBar) {
        delete m_findBar;
        m_view->updateBars();
    }
}

// Returns whether the action was carried out. 1 shows the bar and puts the focus in its field, 2
// and 3 step with the text already in the field, 7 takes the selection as the search text, and 11
// hides the bar. While the find bar is switched off, and for other numbers, the answer is false.
bool StyledText::performTextFinderAction(int action)
{
    if (!m_usesFindBar)
        return false;
    auto show = [this] {
        if (!m_findBar) {
            m_findBar = new FindBar(this);
            m_view->addTopBar(m_findBar);
        }
        m_findBar->show();
        m_view->updateBars();
    };
    switch (action) {
    case 1:
        show();
        m_findBar->focusField();
        return true;
    case 2:
    case 3:
        if (!m_findBar || m_findBar->searchText().isEmpty())
            return false;
        return m_findBar->step(action == 3);
    case 7: {
        const QString selected = m_view->textCursor().selectedText();
        if (selected.isEmpty())
            return false;
        show();
        m_findBar->setSearchText(selected);
        return true;
    }
    case 11:
        if (!m_findBar)
            return false;
        // Hidden and not deleted, so actions 2 and 3 can still use the bar and its search text.
        m_findBar->hide();
        m_view->updateBars();
        m_view->setFocus();
        return true;
    default:
        return false;
    }
}

bool StyledText::find(const QString& text, bool backwards)
{
    const QTextCursor found = findWrapping(document(), text, m_view->textCursor(), backwards);
    if (found.isNull())
        return false;
    m_view->setTextCursor(found);
    return true;
}

void StyledText::showFindIndicator(TextRange range)
{
    const int last = document()->characterCount() - 1;
    // A range that begins outside the text is ignored, unlike in cursorFor; one that runs over the
    // end is cut. With 10 characters last is 10, and {8, 5} becomes {8, 2}.
    if (range.length <= 0 || range.location < 0 || range.location >= last)
        return;
    m_findIndicator = TextRange{range.location, std::min(range.length, last - range.location)};
    showIndicatorSelection();
    // One timer serves every indicator. When it fires, the range is dropped and the empty list
    // takes the highlight off.
    if (!m_indicatorTimer) {
        m_indicatorTimer = new kx::Timer(this);
        m_indicatorTimer->setAction([this] {
            m_findIndicator.reset();
            showIndicatorSelection();
        });
    }
    m_indicatorTimer->setPeriod(1000);
    m_indicatorTimer->setMode(kx::Timer::Mode::Single);
}

// The indicator is an extra selection, so the text's own selection and
// formats are never touched.
void StyledText::showIndicatorSelection()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (m_findIndicator) {
        QTextEdit::ExtraSelection indicator;
        indicator.cursor = cursorFor(document(), *m_findIndicator);
        indicator.format.setBackground(QColor(255, 221, 0));
        indicator.format.setForeground(QColor(0, 0, 0));
        selections.append(indicator);
    }
    m_view->setExtraSelections(selections);
}

// ---- contextual menu ----

QMenu* StyledText::standardContextMenu(const QPoint& position) const
{
    return m_view->createStandardContextMenu(position);
}

void StyledText::showContextMenu(const QPoint& position, const QPoint& global)
{
    // The owner's menu first; when it builds none, the view's own.
    if (ContextualMenu::run(m_view, position, constructContextualMenu, contextualMenuAction))
        return;
    // The caller owns the menu that Qt creates. It must live until the picked action has been
    // triggered, as the action may belong to it.
    std::unique_ptr<QMenu> standard(standardContextMenu(position));
    if (!standard)
        return;
    QPointer<QAction> picked = Interaction::current()->popUpContextMenu(standard.get(), m_view, global);
    if (picked)
        picked->trigger();
}

// ---- files ----

Expected<text::RtfReadReport> StyledText::readRTFDFromFile(const QString& path)
{
    // A file that cannot be read leaves the text as it is.
    auto source = text::RichTextFile::load(path);
    if (!source)
        return unexpected(source.error());
    // One batch: the old text goes and the file's comes as one change.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Removing the text leaves one empty paragraph with its old formats; they are reset so the
    // file starts from plain ones.
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setCharFormat(QTextCharFormat());
    const text::RtfReadReport report = text::RichTextFile::read(*source, cursor);
    cursor.endEditBlock();
    return report;
}

Expected<void> StyledText::writeRTFDToFile(const QString& path) const
{
    return text::RichTextFile::writeRTFD(path, *document());
}

QByteArray StyledText::RTFFromRange(TextRange range) const
{
    // The writer takes start and end, not a length: {5, 3} is passed as 5 and 8.
    return text::RtfWriter::write(*document(), range.location, range.location + range.length).rtf;
}

} // namespace kx::ui
