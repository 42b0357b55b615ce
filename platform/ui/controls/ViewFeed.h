// What of a long read-only text its view holds. The text goes into the view
// in pieces, and a line longer than kLongestShownLine characters is shown in
// pieces no longer than that (broken after a space near the end where there
// is one), each on a line of the view's own: laying out one
// paragraph of megabytes costs minutes, and every piece added to it lays it
// out again. The break is the view's only; the text keeps none, and positions
// convert between the text and the view.
#pragma once

#include <QString>

#include <vector>

namespace kx::ui {

class ViewFeed {
public:
    static constexpr qsizetype kLongestShownLine = 4096;

    // The view's next piece: the text from taken() on, at most `limit`
    // characters of it (one fewer rather than a surrogate pair cut in two),
    // with a line break before a line grows past kLongestShownLine.
    QString take(const QString& text, qsizetype limit);
    // The view holds `text` as it is, unbroken (a view the user types in).
    void holdWhole(const QString& text);
    void clear() { holdWhole(QString()); }

    // Characters of the text the view holds.
    qsizetype taken() const { return m_taken; }
    // Whether any line is shown broken.
    bool broken() const { return !m_breaks.empty(); }

    // A position between two characters of the text, in the view (after a
    // break standing there), and back.
    qsizetype viewFromText(qsizetype position) const;
    qsizetype textFromView(qsizetype position) const;

private:
    // The text positions before which the view has a break, ascending.
    std::vector<qsizetype> m_breaks;
    qsizetype m_taken = 0;
    // Characters of the view's last line.
    qsizetype m_lineLength = 0;
};

} // namespace kx::ui
