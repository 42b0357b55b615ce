/*
 * Matches the lines of file's output to the paths handed to it. The names object does the costly
 * part ahead: it prints each path as file will, indexes the results and cuts the path into the
 * texts to store. The line reader then asks pathOfLine about each item line, which tries the
 * expected path before searching the index. The position and the expected index belong to the
 * reader, so reading leaves the names unchanged.
 */
#include "shared/bundle/gui/halvaneLightNames.h"

#include <QHashFunctions>

namespace {

// file's words after the ":", without the white space around them.
QString trimmedText(QStringView text)
{
    auto space = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && space(text[start]))
        ++start;
    while (end > start && space(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace

// A backslash already in the name is not escaped, so a name ending in a carriage return prints as
// "Icon\015", just like a name really spelled that way. The index has to cope with such twins.
QString printedPath(const QString& path)
{
    // Looked for without a branch per character: the test runs over whole
    // paths of plain text nearly always.
    const auto* characters = reinterpret_cast<const char16_t*>(path.constData());
    unsigned control = 0;
    for (qsizetype i = 0; i < path.size(); ++i)
        control |= unsigned(characters[i] < 0x20) | unsigned(characters[i] == 0x7f);
    if (!control)
        return path;
    QString out;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QLatin1Char('\\') + QString::number(c.unicode(), 8).rightJustified(3, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

std::size_t halvaneLightNames::ViewHash::operator()(QStringView text) const
{
    return qHash(text);
}

halvaneLightNames::halvaneLightNames(const QStringList& paths, int rootLength, const QString& subFolderPath)
    : m_paths(paths), m_rootLength(rootLength), m_subFolderPath(subFolderPath)
{
    const std::size_t count = std::size_t(paths.size());
    m_printed.reserve(paths.size());
    m_index.reserve(count);
    m_items.reserve(count);
    // The index holds views of these texts, not copies: m_printed is filled first and must not
    // change afterwards.
    for (const QString& path : paths)
        m_printed.append(printedPath(path));
    // A name printed alike twice is found as the last of them, as a table
    // filled in order keeps the last.
    for (qsizetype i = 0; i < m_printed.size(); ++i)
        m_index[QStringView(m_printed[i])] = i;
    m_foundAsItself.resize(count);
    // When paths 0 and 2 print alike, the index says 2 and flag 0 is false, so pathOfLine skips
    // its shortcut for 0 and gives 2, as the search would.
    for (qsizetype i = 0; i < m_printed.size(); ++i)
        m_foundAsItself[std::size_t(i)] = m_index.find(QStringView(m_printed[i]))->second == i;
    for (const QString& path : paths)
        m_items.push_back(itemFor(path));
}

halvaneLightNames::Item halvaneLightNames::itemFor(const QString& path) const
{
    Item item;
    // With a root length of 6 and no sub-folder, "/Apps/A.app/Contents/Info.plist" gives
    // parentPath "A.app/Contents/" and depth 3; "/Apps/A.app" gives an empty parentPath and depth
    // 0. A path no longer than the root gets an empty name.
    const QString relative = path.size() > m_rootLength ? path.mid(m_rootLength) : QString();
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    item.name = relative.mid(slash + 1);
    item.parentPath = m_subFolderPath + relative.left(slash + 1);
    item.depth = item.parentPath.isEmpty() ? 0 : item.parentPath.count(QLatin1Char('/')) + 1;
    item.pathUtf8 = path.toUtf8();
    item.parentPathUtf8 = item.parentPath.toUtf8();
    item.nameUtf8 = item.name.toUtf8();
    return item;
}

qsizetype halvaneLightNames::find(QStringView printed) const
{
    const auto found = m_index.find(printed);
    return found == m_index.end() ? -1 : found->second;
}

qsizetype halvaneLightNames::pathOfLine(QStringView line, qsizetype& next, qsizetype& colon) const
{
    const qsizetype last = line.lastIndexOf(u':');
    if (last <= 0)
        return -1;
    // The expected path, when the line's last ":" follows it: no longer
    // path can be the name then, so the search below would find this one.
    if (next >= 0 && next < m_printed.size() && m_foundAsItself[std::size_t(next)]) {
        const QString& printed = m_printed[next];
        if (printed.size() == last && line.startsWith(printed)) {
            colon = last;
            return next++;
        }
    }
    // Going leftwards tries the longest name first: "/a/b: c: data" asks for "/a/b: c" before
    // "/a/b". The test i > 0 also keeps i - 1 from going negative, which lastIndexOf would count
    // from the end.
    for (qsizetype i = last; i > 0; i = line.lastIndexOf(u':', i - 1)) {
        const qsizetype index = find(line.left(i));
        if (index >= 0) {
            colon = i;
            // A line out of turn resets the expectation; one that names no listed path leaves it
            // alone.
            next = index + 1;
            return index;
        }
    }
    return -1;
}

halvaneLightLines::halvaneLightLines(const QString& output, const halvaneLightNames& names)
    : m_text(output), m_names(names)
{
}

bool halvaneLightLines::next(Line& line)
{
    while (m_at < m_text.size()) {
        qsizetype end = m_text.indexOf(u'\n', m_at);
        if (end < 0)
            end = m_text.size();
        const QStringView text = m_text.mid(m_at, end - m_at);
        // For a last line without a line break this lies past the end, which stops the loop.
        m_at = end + 1;
        if (!text.startsWith(u'/'))
            continue;
        qsizetype colon = -1;
        line.index = m_names.pathOfLine(text, m_next, colon);
        if (line.index >= 0) {
            line.path = m_names.paths()[line.index];
        } else {
            colon = text.indexOf(u':');
            line.path = (colon < 0 ? text : text.left(colon)).toString();
        }
        line.info = colon < 0 ? QString() : trimmedText(text.mid(colon + 1));
        return true;
    }
    return false;
}
