/*
 * Builds an index of a folder's HTML pages, each with its title and anchor names, and stores it as
 * a property list that can be loaded again. Scanning a folder reads each page through the regular
 * expressions of readPage, with no HTML parser. Writing and reading share no schema, so the keys
 * "pages", "path", "title" and "anchors" must stay the same in both.
 */
#include "HelpIndex.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace kx::tools::hiutil {

namespace {

// "&amp;" is replaced last so that nothing is decoded twice: "&amp;lt;" ends as "&lt;", where an
// earlier replacement would make it "<".
QString decodeEntities(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// A null object or one of another type gives an empty string, so callers can pass the result of a
// key lookup unchecked.
QString textOf(const ns::Object* object)
{
    const auto* string = dynamic_cast<const ns::String*>(object);
    return string ? string->value() : QString();
}

} // namespace

IndexedPage readPage(const QString& relativePath, const QByteArray& html)
{
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // The name is in group 1, 2 or 3 for a double-quoted, single-quoted or bare value: <a
    // name='top'> fills group 2 only.
    static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*?\\bname\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(html);
    IndexedPage page;
    page.path = relativePath;
    const QRegularExpressionMatch found = title.match(text);
    // Whitespace is collapsed before entities are decoded, so a title broken over two lines
    // becomes one. Without a title element the field stays empty.
    if (found.hasMatch())
        page.title = decodeEntities(found.captured(1).simplified());
    for (auto it = anchor.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(1);
        if (name.isEmpty())
            name = match.captured(2);
        if (name.isEmpty())
            name = match.captured(3);
        name = decodeEntities(name);
        // Repeated names are kept once, at their first place in the page.
        if (!name.isEmpty() && !page.anchors.contains(name))
            page.anchors.append(name);
    }
    return page;
}

QList<IndexedPage> indexFolder(const QString& folder)
{
    const QDir root(folder);
    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(root.relativeFilePath(it.next()));
    // Directory iteration has no fixed order; sorting makes the page order depend on the paths
    // alone.
    paths.sort();
    QList<IndexedPage> pages;
    for (const QString& path : std::as_const(paths)) {
        QFile file(root.filePath(path));
        // A page that cannot be opened is left out and the scan goes on.
        if (file.open(QIODevice::ReadOnly))
            pages.append(readPage(path, file.readAll()));
    }
    return pages;
}

bool writeIndex(const QList<IndexedPage>& pages, const QString& file, QString& error)
{
    ns::Ref<ns::Array> list = ns::Array::makeMutable();
    for (const IndexedPage& page : pages) {
        ns::Ref<ns::Array> anchors = ns::Array::makeMutable();
        for (const QString& name : page.anchors)
            anchors->addObject(ns::String::make(name));
        list->addObject(ns::Dictionary::make({{QStringLiteral("path"), ns::String::make(page.path)},
                                              {QStringLiteral("title"), ns::String::make(page.title)},
                                              {QStringLiteral("anchors"), anchors}}));
    }
    const ns::Ref<ns::Dictionary> index = ns::Dictionary::make({{QStringLiteral("pages"), list}});
    const auto written = ns::PropertyListFile::write(*index, file);
    // `error` is set only on failure.
    if (!written) {
        error = written.error() ? written.error()->localizedDescription() : QStringLiteral("unknown error");
        return false;
    }
    return true;
}

std::optional<QList<IndexedPage>> readIndex(const QString& file)
{
    const auto read = ns::PropertyListFile::readDictionary(file);
    if (!read)
        return std::nullopt;
    // The raw pointer outlives the temporary reference, so `read` must stay in scope to keep the
    // array alive.
    const auto* list = dynamic_cast<const ns::Array*>((*read)->objectForKey(QStringLiteral("pages")).get());
    if (!list)
        return std::nullopt;
    QList<IndexedPage> pages;
    for (const ns::Ref<ns::Object>& entry : list->objects()) {
        const auto* dictionary = dynamic_cast<const ns::Dictionary*>(entry.get());
        // One entry that is no dictionary rejects the whole index, whereas absent fields inside an
        // entry just stay empty.
        if (!dictionary)
            return std::nullopt;
        IndexedPage page;
        page.path = textOf(dictionary->objectForKey(QStringLiteral("path")).get());
        page.title = textOf(dictionary->objectForKey(QStringLiteral("title")).get());
        if (const auto* anchors = dynamic_cast<const ns::Array*>(dictionary->objectForKey(QStringLiteral("anchors")).get()))
            for (const ns::Ref<ns::Object>& name : anchors->objects())
                page.anchors.append(textOf(name.get()));
        pages.append(page);
    }
    return pages;
}

} // namespace kx::tools::hiutil
