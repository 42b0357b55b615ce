/*
 * Turns the bytes of a page file into a title, a description and keywords. Control runs from
 * decomposeHTML, which reads the whole file, through decodePage to decomposeText, a single
 * left-to-right scan. A meta tag in the head goes to extractProperties for its attributes, and a
 * keywords text on to extractArray. The scan sets a field only when it meets a matching tag, so a
 * page without one keeps the earlier value; JSONItemValue turns the fields into a record.
 */
#include "app/tools/help/HTMLPage.h"

#include "platform/core/BinaryStream.h"
#include "platform/core/RuntimeException.h"
#include "shared/kit/LetterCase.h"

#include <QStringDecoder>

namespace {

// The first occurrence of a needle at or after a position that only ever
// grows: a search that found nothing is not repeated, and one that found a
// later occurrence is reused, so repeated searches cost one pass in all.
class ForwardSearch {
public:
    ForwardSearch(const QString& text, QString needle, bool ignoreCase = false)
        : m_text(text), m_needle(std::move(needle)), m_ignoreCase(ignoreCase) {}

    // Starts must not go down between calls: a stored hit is returned as long as it lies at or
    // after start, with no look at what comes before it. With hits at 6 and 15, from(5) searches
    // and gives 6, from(7) searches again and gives 15, and from(10) gives 15 unsearched.
    qsizetype from(qsizetype start)
    {
        if (m_found == kNone || (m_found != kUnknown && m_found >= start))
            return m_found;
        m_found = m_ignoreCase ? Tarnkit::indexOfText(m_text, m_needle, start) : m_text.indexOf(m_needle, start);
        return m_found;
    }

private:
    static constexpr qsizetype kUnknown = -2;
    static constexpr qsizetype kNone = -1;
    const QString& m_text;
    QString m_needle;
    bool m_ignoreCase;
    qsizetype m_found = kUnknown;
};

bool cancelled(const HTMLPage::CancelTest& test)
{
    // Calling an empty std::function throws, so a missing test is ruled out first; it counts as
    // not cancelled.
    return test && test();
}

} // namespace

HTMLPage::HTMLPage(const kx::FileItem& file) : folderitemValue(file) {}

HTMLPage::~HTMLPage() = default;

bool HTMLPage::decomposeHTML(QString& error, const CancelTest& userCancelled)
{
    QByteArray bytes;
    try {
        kx::BinaryStream in = kx::BinaryStream::open(folderitemValue);
        bytes = in.read(in.length());
        in.close();
    } catch (const kx::IOException& failure) {
        error = QStringLiteral("Unable to read the file, code: ") + QString::number(failure.errorNumber());
        return false;
    }
    decomposeText(decodePage(bytes), userCancelled);
    return true;
}

QString HTMLPage::decodePage(const QByteArray& bytes)
{
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    // Whether the bytes were valid UTF-8 is known only after decoding, so this check must follow
    // it.
    if (!utf8.hasError())
        return text;
    // Older help pages are often Latin-1; reading them so keeps every letter.
    return QString::fromLatin1(bytes);
}

void HTMLPage::decomposeText(const QString& text, const CancelTest& userCancelled)
{
    static const QString kTitleEnd = QStringLiteral("</title>");
    ForwardSearch titleEnd(text, kTitleEnd);
    ForwardSearch anyCaseTitleEnd(text, kTitleEnd, true);
    bool inHead = false;
    qsizetype position = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), position);
        if (open < 0)
            return;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        // An unclosed tag takes the rest of the text as its content; it is still examined, then
        // ends the scan.
        const bool lastTag = close < 0;
        const qsizetype tagEnd = lastTag ? text.size() : close;
        const QString tag = text.mid(open + 1, tagEnd - open - 1);
        const qsizetype space = tag.indexOf(QLatin1Char(' '));
        const QString name = space < 0 ? tag : tag.left(space);
        qsizetype resume = tagEnd + 1;

        // The name keeps a leading slash, so a closing head tag matches nothing here and the head
        // lasts until a body tag.
        if (Tarnkit::sameText(name, QStringLiteral("head")))
            inHead = true;
        else if (Tarnkit::sameText(name, QStringLiteral("body")))
            inHead = false;
        else if (inHead && Tarnkit::sameText(name, QStringLiteral("meta"))) {
            const HelpIndex::FoldedKeyMap<QString> attributes =
                extractProperties(space < 0 ? QString() : tag.mid(space), userCancelled);
            const QString* metaName = attributes.find(QStringLiteral("name"));
            const QString* content = attributes.find(QStringLiteral("content"));
            if (metaName && content) {
                if (Tarnkit::sameText(*metaName, QStringLiteral("keywords")))
                    keywords = extractArray(*content);
                else if (Tarnkit::sameText(*metaName, QStringLiteral("description")))
                    description = *content;
            }
        } else if (inHead && !lastTag && Tarnkit::sameText(name, QStringLiteral("title"))) {
            // Written in lower case as a rule; a title closed in another case is
            // still taken, and one never closed leaves the title as it was.
            qsizetype end = titleEnd.from(close + 1);
            if (end < 0)
                end = anyCaseTitleEnd.from(close + 1);
            if (end >= 0) {
                title = text.mid(close + 1, end - close - 1);
                // A "<" inside the title is plain text, so the scan goes on behind the end tag.
                resume = end + kTitleEnd.size();
            }
        }

        if (lastTag || cancelled(userCancelled))
            return;
        position = resume;
    }
}

// Each round takes a name up to the next "=" and then its value. With a leading blank,
// name="keywords" content="a, b" has its first "=" at 5 and quotes at 6 and 15, so the value is
// characters 7 to 14 and the next name starts from 16.
HelpIndex::FoldedKeyMap<QString> HTMLPage::extractProperties(const QString& attributes,
                                                             const CancelTest& userCancelled)
{
    HelpIndex::FoldedKeyMap<QString> properties;
    ForwardSearch nextSpace(attributes, QStringLiteral(" "));
    ForwardSearch nextQuote(attributes, QStringLiteral("\""));
    qsizetype position = 0;
    while (!cancelled(userCancelled)) {
        const qsizetype equals = attributes.indexOf(QLatin1Char('='), position);
        if (equals < 0)
            break;
        const QString name = attributes.mid(position, equals - position).trimmed();
        const qsizetype space = nextSpace.from(equals + 1);
        const qsizetype valueLimit = space < 0 ? attributes.size() : space;
        const qsizetype quote = nextQuote.from(equals + 1);
        qsizetype start;
        qsizetype end;
        // A quote opens the value only when it comes before the next blank. In a=1 b="2" the quote
        // belongs to b, so the value of a ends at the blank; a quoted value may itself hold
        // blanks.
        if (quote >= 0 && quote < valueLimit) {
            start = quote + 1;
            end = nextQuote.from(start);
        } else {
            start = equals + 1;
            end = space;
        }
        const bool toTheEnd = end < 0;
        if (toTheEnd)
            end = attributes.size();
        properties[name] = attributes.mid(start, end - start).trimmed();
        if (toTheEnd)
            break;
        position = end + 1;
    }
    return properties;
}

QStringList HTMLPage::extractArray(const QString& text)
{
    QChar separator;
    qsizetype furthest = -1;
    for (const QChar candidate : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char(':')}) {
        const qsizetype at = text.indexOf(candidate);
        // In "red, green; blue: navy" the candidates first occur at 3, 10 and 16, so the colon
        // wins and the parts are "red, green; blue" and "navy".
        if (at > furthest) {
            furthest = at;
            separator = candidate;
        }
    }
    // The text comes back untrimmed here, and an empty text gives a list of one empty keyword,
    // whereas "," alone gives an empty list.
    if (furthest < 0)
        return {text};
    QStringList parts;
    for (const QString& part : text.split(separator)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}

kx::JSONItem HTMLPage::JSONItemValue() const
{
    kx::JSONItem record = kx::JSONItem::newObject();
    record.setValue(QStringLiteral("desc"), description);
    if (!keywords.isEmpty()) {
        kx::JSONItem list = kx::JSONItem::newArray();
        for (const QString& keyword : keywords)
            list.append(keyword);
        record.setValue(QStringLiteral("keyw"), list);
    }
    record.setValue(QStringLiteral("rPth"), relativePath);
    record.setValue(QStringLiteral("titl"), title);
    return record;
}
