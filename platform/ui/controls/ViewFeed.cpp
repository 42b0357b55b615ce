#include "platform/ui/controls/ViewFeed.h"

#include <algorithm>

namespace kx::ui {

QString ViewFeed::take(const QString& text, qsizetype limit)
{
    // How far back from the longest shown line a break looks for a space.
    constexpr qsizetype wordReach = 200;
    qsizetype end = std::min(text.size(), m_taken + std::max<qsizetype>(limit, 1));
    if (end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        end = end - 1 > m_taken ? end - 1 : end + 1;
    QString piece;
    piece.reserve(end - m_taken + (end - m_taken) / kLongestShownLine + 1);
    qsizetype at = m_taken;
    while (at < end) {
        const qsizetype eol = QStringView(text).sliced(at, end - at).indexOf(u'\n');
        const qsizetype lineEnd = eol < 0 ? end : at + eol;
        while (m_lineLength + (lineEnd - at) > kLongestShownLine) {
            qsizetype cut = at + (kLongestShownLine - m_lineLength);
            // After a space near the end, as the view wraps a line; else
            // before a pair of surrogates rather than between its halves.
            const qsizetype reach = std::max(at, cut - wordReach);
            const qsizetype space = QStringView(text).sliced(reach, cut - reach).lastIndexOf(u' ');
            if (space >= 0)
                cut = reach + space + 1;
            else if (cut > at && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
                --cut;
            piece += QStringView(text).sliced(at, cut - at);
            piece += u'\n';
            m_breaks.push_back(cut);
            m_lineLength = 0;
            at = cut;
        }
        piece += QStringView(text).sliced(at, lineEnd - at);
        m_lineLength += lineEnd - at;
        at = lineEnd;
        if (at < end) {
            piece += u'\n';
            m_lineLength = 0;
            ++at;
        }
    }
    m_taken = end;
    return piece;
}

void ViewFeed::holdWhole(const QString& text)
{
    m_breaks.clear();
    m_taken = text.size();
    m_lineLength = text.size() - (text.lastIndexOf(u'\n') + 1);
}

qsizetype ViewFeed::viewFromText(qsizetype position) const
{
    return position + (std::upper_bound(m_breaks.begin(), m_breaks.end(), position) - m_breaks.begin());
}

qsizetype ViewFeed::textFromView(qsizetype position) const
{
    // The break before text position b_i stands at view position b_i + i.
    qsizetype low = 0;
    qsizetype high = qsizetype(m_breaks.size());
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (m_breaks[size_t(middle)] + middle < position)
            low = middle + 1;
        else
            high = middle;
    }
    return position - low;
}

} // namespace kx::ui
