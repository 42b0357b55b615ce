/*
 * Builds a search row and passes its work to the three functions of a Target, so the bar needs no
 * knowledge of the text behind it. An edit of the field only renews the count, while Return and
 * the two arrows go through step to the target's find. The document is asked for anew at each
 * count, never stored.
 */
#include "platform/ui/controls/FindBar.h"

#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace kx::ui {

// The three functions hold the plain pointer, so the text must outlive every use of the bar.
FindBar::FindBar(StyledText* text)
    : FindBar(Target{[text] { return text->document(); },
                     [text](const QString& searched, bool backwards) { return text->find(searched, backwards); },
                     [text] { text->performTextFinderAction(11); }})
{
}

FindBar::FindBar(Target target, QWidget* parent) : QWidget(parent), m_target(std::move(target))
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Find"));
    m_field->setClearButtonEnabled(true);
    row->addWidget(m_field, 1);
    m_previous = new QToolButton(this);
    m_previous->setArrowType(Qt::LeftArrow);
    m_previous->setToolTip(QStringLiteral("Previous"));
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setToolTip(QStringLiteral("Next"));
    row->addWidget(m_previous);
    row->addWidget(m_next);
    m_count = new QLabel(this);
    m_count->setMinimumWidth(70);
    row->addWidget(m_count);
    m_done = new QToolButton(this);
    m_done->setText(QStringLiteral("Done"));
    row->addWidget(m_done);

    // This also serves setSearchText, since QLineEdit sends textChanged for text set by code;
    // setting the same text again sends nothing.
    connect(m_field, &QLineEdit::textChanged, this, [this] { updateCount(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { step(false); });
    connect(m_previous, &QToolButton::clicked, this, [this] { step(true); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(false); });
    connect(m_done, &QToolButton::clicked, this, [this] {
        if (m_target.done)
            m_target.done();
    });
}

QString FindBar::searchText() const
{
    return m_field->text();
}

void FindBar::setSearchText(const QString& text)
{
    m_field->setText(text);
}

void FindBar::focusField()
{
    m_field->setFocus();
    // With the old search selected, the first key typed replaces it.
    m_field->selectAll();
}

bool FindBar::step(bool backwards)
{
    // Calling an empty std::function throws, so a target without a find function counts as no
    // match.
    return m_target.find && m_target.find(m_field->text(), backwards);
}

QString FindBar::status() const
{
    // The label is the only place where the result of the count is kept.
    return m_count->text();
}

void FindBar::updateCount()
{
    const QString text = m_field->text();
    if (text.isEmpty()) {
        m_count->clear();
        return;
    }
    int count = 0;
    QTextDocument* document = m_target.document ? m_target.document() : nullptr;
    if (!document)
        return;
    // Each search resumes behind the previous match, so matches do not overlap: "aa" is counted
    // twice in "aaaa". Without find flags, case is ignored. The limit bounds the work at each
    // keystroke, and a text with more matches shows 10000.
    for (QTextCursor found = document->find(text, 0); !found.isNull() && count < 10000; found = document->find(text, found))
        ++count;
    if (count == 0)
        m_count->setText(QStringLiteral("Not found"));
    else if (count == 1)
        m_count->setText(QStringLiteral("1 match"));
    else
        m_count->setText(QStringLiteral("%1 matches").arg(count));
}

} // namespace kx::ui
