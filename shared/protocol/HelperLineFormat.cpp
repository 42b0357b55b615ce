#include "shared/protocol/HelperLineFormat.h"

namespace helperline {

namespace {

constexpr QChar kFieldSeparator = u'\t';

} // namespace

QString escapeLineValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeLineValue(const QString& value)
{
    if (!value.contains(u'\\'))
        return value;
    QString out;
    out.reserve(value.size());
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == size) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        if (next == u'\\')
            out += u'\\';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

QString taggedLine(const QString& tag, const QStringList& values)
{
    QString line = tag;
    for (const QString& value : values)
        line += kFieldSeparator + escapeLineValue(value);
    return line;
}

QStringList lineFields(const QString& line)
{
    QStringList fields = line.split(kFieldSeparator);
    for (QString& field : fields)
        field = unescapeLineValue(field);
    return fields;
}

QString progressBeginLine(const QString& name, const QString& tasks)
{
    return taggedLine(kProgressBeginTag, {name, tasks});
}

QString taskStartLine(const QString& name, qint64 index)
{
    return taggedLine(kTaskStartTag, {name, QString::number(index)});
}

QString processedFileLine(const QString& name, const QString& path)
{
    return taggedLine(kProcessedFileTag, {name, path});
}

QString progressEndLine(const QString& name)
{
    return taggedLine(kProgressEndTag, {name, QString()});
}

QString heldReleaseLine(const QString& target, const QString& folder)
{
    return taggedLine(kHeldReleaseTag, {target, folder});
}

QString errorLine(const QString& key, const QString& text)
{
    return taggedLine(kErrorTag, {key, text});
}

bool hasTag(const QString& line, const QString& tag)
{
    return line.size() > tag.size() && line.startsWith(tag) && line.at(tag.size()) == kFieldSeparator;
}

QString recordLine(const QString& tag, const QString& json)
{
    return tag + kFieldSeparator + json;
}

QString recordText(const QString& line, const QString& tag)
{
    return hasTag(line, tag) ? line.mid(tag.size() + 1) : line;
}

} // namespace helperline
