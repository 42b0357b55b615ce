/*
 * Builds a row of format controls and ties it both ways to the view of a StyledText. A change in a
 * control goes through its lambda to applyCharFormat, applyAlignment or applySpacing, which merge
 * just the changed property into the text. A move of the caret or a change of the current format
 * goes to refresh, which sets the controls. Setting them fires the same signals again, so
 * m_refreshing makes the apply methods return until refresh has finished.
 */
#include "platform/ui/controls/InspectorBar.h"

#include "platform/core/NumberText.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/RichTextFormat.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace kx::ui {

namespace {

// Four lines as a paragraph aligned the given way.
QIcon alignmentIcon(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    const int widths[] = {12, 8, 12, 6};
    for (int line = 0; line < 4; ++line) {
        const int width = index == 3 ? 12 : widths[line];
        // The icon's lines lie between x 2 and 14. The second one, 8 wide, runs from 2 to 10 at
        // the left, 4 to 12 centred and 6 to 14 at the right; justified lines are all 12 wide.
        int left = 2;
        if (index == 1)
            left = 8 - width / 2;
        else if (index == 2)
            left = 14 - width;
        const int y = 3 + line * 3;
        painter.drawLine(left, y, left + width, y);
    }
    return QIcon(pixmap);
}

QIcon swatch(const QColor& color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(color);
    painter.drawRect(1, 1, 11, 11);
    return QIcon(pixmap);
}

// The style is a plain function pointer, so a lambda passed for it can't capture anything. It is
// applied to the button's own font, which makes the letter show its effect.
QToolButton* styleButton(const QString& letter, QWidget* parent, void (*style)(QFont&))
{
    auto* button = new QToolButton(parent);
    button->setText(letter);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFixedSize(20, 22);
    QFont font = button->font();
    style(font);
    button->setFont(font);
    return button;
}

} // namespace

// The text is kept as a plain pointer and must outlive the bar's use of it. Its view must already
// exist, since the connections at the end are made to it.
InspectorBar::InspectorBar(StyledText* text) : m_text(text)
{
    setObjectName(QStringLiteral("inspectorBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(2);

    m_font = new QFontComboBox(this);
    m_font->setEditable(false);
    m_font->setMinimumWidth(90);
    m_font->setMaximumWidth(150);
    row->addWidget(m_font);
    m_size = new QComboBox(this);
    // Being editable lets a size outside the list be typed, and also lets refresh show one.
    m_size->setEditable(true);
    for (int size : {9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64})
        m_size->addItem(QString::number(size));
    m_size->setMaximumWidth(50);
    row->addWidget(m_size);

    m_color = new QToolButton(this);
    m_color->setAutoRaise(true);
    m_color->setPopupMode(QToolButton::MenuButtonPopup);
    m_color->setToolTip(QStringLiteral("Text colour"));
    auto* colors = new QMenu(m_color);
    const std::pair<const char*, QColor> palette[] = {
        {"Black", Qt::black}, {"Grey", QColor(128, 128, 128)}, {"Red", QColor(220, 40, 40)},
        {"Orange", QColor(240, 140, 0)}, {"Green", QColor(30, 150, 60)}, {"Blue", QColor(30, 90, 220)},
        {"Purple", QColor(140, 60, 180)}, {"White", Qt::white},
    };
    for (const auto& [name, color] : palette) {
        QAction* action = colors->addAction(swatch(color), QString::fromLatin1(name));
        // The colour is copied into a capture of its own because a structured binding can't be
        // captured by name before C++20.
        connect(action, &QAction::triggered, this, [this, color = color] { applyColor(color); });
    }
    m_color->setMenu(colors);
    m_color->setIcon(swatch(Qt::black));
    // The menu opens from the arrow part; a click on the button itself applies the remembered
    // colour again.
    connect(m_color, &QToolButton::clicked, this, [this] {
        applyColor(m_color->property("kxColor").value<QColor>());
    });
    m_color->setProperty("kxColor", QColor(Qt::black));
    row->addWidget(m_color);

    m_bold = styleButton(QStringLiteral("B"), this, [](QFont& f) { f.setBold(true); });
    m_italic = styleButton(QStringLiteral("I"), this, [](QFont& f) { f.setItalic(true); });
    m_underline = styleButton(QStringLiteral("U"), this, [](QFont& f) { f.setUnderline(true); });
    for (QToolButton* button : {m_bold, m_italic, m_underline})
        row->addWidget(button);

    m_alignment = new QButtonGroup(this);
    m_alignment->setExclusive(true);
    const char* tips[] = {"Align left", "Centre", "Align right", "Justify"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(alignmentIcon(i));
        button->setFixedSize(20, 22);
        button->setToolTip(QString::fromLatin1(tips[i]));
        // The id is the shared index of icons, tips and alignments: 0 left, 1 centre, 2 right, 3
        // justified. The order must stay the same here, in applyAlignment and in refresh.
        m_alignment->addButton(button, i);
        row->addWidget(button);
    }

    m_spacing = new QComboBox(this);
    m_spacing->setToolTip(QStringLiteral("Line spacing"));
    for (double multiple : {1.0, 1.15, 1.5, 2.0})
        m_spacing->addItem(QString::number(multiple, 'f', multiple == 1.15 ? 2 : 1), multiple);
    m_spacing->setMaximumWidth(56);
    row->addWidget(m_spacing);
    row->addStretch(1);

    // The signals are connected only now, after the boxes are filled, because the first item added
    // to a box already changes its current index. Each format made below holds a single property,
    // so merging it leaves the rest of the text's format alone.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat format;
        format.setFontFamilies(QStringList{font.family()});
        applyCharFormat(format);
    });
    connect(m_size, &QComboBox::currentTextChanged, this, [this](const QString& value) {
        // A size typed is read whole; while it is none, the font keeps its
        // size and the box's tip says why.
        const kx::TypedNumberReading reading = kx::readTypedNumber(value, kx::TypedNumberForm::Real);
        const double size = reading ? reading.number->real : 0;
        // Written as a negated range so that a value that is not a number, for which both
        // comparisons are false, is refused as well.
        if (!reading || !(size > 0 && size <= 1600)) {
            m_size->setToolTip(reading ? QStringLiteral("\"%1\" is not a font size: type one above 0, up to 1600.")
                                             .arg(value.trimmed())
                                       : reading.reason);
            return;
        }
        // A size shown by refresh passes here too: it clears an old tip, and applyCharFormat then
        // ignores it.
        m_size->setToolTip(QString());
        QTextCharFormat format;
        text::setFontSize(format, size);
        applyCharFormat(format);
    });
    connect(m_bold, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        applyCharFormat(format);
    });
    connect(m_italic, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        applyCharFormat(format);
    });
    connect(m_underline, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        applyCharFormat(format);
    });
    connect(m_alignment, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // A switch of alignment reports two buttons, the one going off and the one going on; only
        // the second is applied.
        if (on)
            applyAlignment(id);
    });
    connect(m_spacing, &QComboBox::currentIndexChanged, this, [this](int index) {
        applySpacing(m_spacing->itemData(index).toDouble());
    });

    TextView* view = m_text->view();
    // Both signals are needed. The caret can enter a paragraph with another alignment while the
    // character format stays the same, and the format can change while the caret stays put.
    connect(view, &QTextEdit::cursorPositionChanged, this, &InspectorBar::refresh);
    connect(view, &QTextEdit::currentCharFormatChanged, this, &InspectorBar::refresh);
    refresh();
}

QAbstractButton* InspectorBar::alignmentButton(int index) const
{
    return m_alignment->button(index);
}

void InspectorBar::refresh()
{
    TextView* view = m_text->view();
    if (!view)
        return;
    // Every path from here must reach the line that clears the flag; a return in between would
    // leave the bar ignoring the user's changes.
    m_refreshing = true;
    const QTextCharFormat format = view->currentCharFormat();
    const QStringList families = format.fontFamilies().toStringList();
    m_font->setCurrentFont(QFont(families.isEmpty() ? view->font().family() : families.first()));
    const double size = text::fontSize(format);
    // A format without a size falls back to the view's font. QFont reports a pixel size of -1 when
    // it was set in points, hence the second test.
    const double shown = size > 0 ? size : (view->font().pixelSize() > 0 ? view->font().pixelSize() : view->font().pointSizeF());
    m_size->setCurrentText(QString::number(shown));
    // Any weight from DemiBold up shows as bold, though the button itself writes only Bold or
    // Normal.
    m_bold->setChecked(format.fontWeight() >= QFont::DemiBold);
    m_italic->setChecked(format.fontItalic());
    m_underline->setChecked(format.fontUnderline());
    // The mask drops the vertical flags. A paragraph with no horizontal flag set keeps index 0 and
    // shows as left.
    const Qt::Alignment align = view->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    int index = 0;
    if (align & Qt::AlignHCenter)
        index = 1;
    else if (align & Qt::AlignRight)
        index = 2;
    else if (align & Qt::AlignJustify)
        index = 3;
    // The group is exclusive, so checking one button releases the other.
    m_alignment->button(index)->setChecked(true);
    const QTextBlockFormat block = view->textCursor().blockFormat();
    // A proportional height is a percentage, so 150 becomes 1.5. Paragraphs with another kind of
    // line height show as 1.0.
    const double multiple = block.lineHeightType() == QTextBlockFormat::ProportionalHeight ? block.lineHeight() / 100.0 : 1.0;
    int spacing = 0;
    for (int i = 0; i < m_spacing->count(); ++i) {
        // The tolerance absorbs rounding from the division by 100. A multiple that is not in the
        // list leaves the first entry shown.
        if (qAbs(m_spacing->itemData(i).toDouble() - multiple) < 0.01)
            spacing = i;
    }
    m_spacing->setCurrentIndex(spacing);
    m_refreshing = false;
}

void InspectorBar::applyColor(const QColor& color)
{
    // Remembered on the button so that the next plain click applies the same colour.
    m_color->setProperty("kxColor", color);
    m_color->setIcon(swatch(color));
    QTextCharFormat format;
    format.setForeground(color);
    // A colour chosen here is a plain value: the run no longer follows a role.
    format.setProperty(text::ColorRoleProperty, QString());
    applyCharFormat(format);
}

void InspectorBar::applyCharFormat(const QTextCharFormat& format)
{
    if (m_refreshing)
        return;
    TextView* view = m_text->view();
    QTextCursor cursor = view->textCursor();
    // The cursor is a copy, but its edits go to the document it shares with the view.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    // With nothing selected, this sets the format for what is typed next.
    view->mergeCurrentCharFormat(format);
}

void InspectorBar::applyAlignment(int index)
{
    if (m_refreshing)
        return;
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    QTextBlockFormat format;
    format.setAlignment(aligns[index]);
    // Merging changes the caret's paragraph, or every paragraph the selection touches, and keeps
    // their other block properties.
    m_text->view()->textCursor().mergeBlockFormat(format);
}

void InspectorBar::applySpacing(double multiple)
{
    if (m_refreshing)
        return;
    QTextBlockFormat format;
    // The exact comparison holds because the value comes unchanged from the box's item data.
    // Single height ignores the number passed with it; the other multiples are stored as
    // percentages, 1.5 as 150, which refresh divides back.
    if (multiple == 1.0)
        format.setLineHeight(100, QTextBlockFormat::SingleHeight);
    else
        format.setLineHeight(multiple * 100, QTextBlockFormat::ProportionalHeight);
    m_text->view()->textCursor().mergeBlockFormat(format);
}

} // namespace kx::ui
