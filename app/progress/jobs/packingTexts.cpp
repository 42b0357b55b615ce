/*
 * Turns a program and its argument list into one line of text, where an argument's index decides
 * its form: option words are looked up first, then the identity, then the rest.
 */
#include "app/progress/jobs/packingTexts.h"

#include "platform/core/FileItem.h"

namespace workplace::packing {

QString singleQuoted(const QString& text)
{
    QString inner = text;
    // The quote is closed, an escaped one written and the quote reopened, so it's comes out as
    // 'it'\''s'.
    inner.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + inner + u'\'';
}

QString commandLine(const QString& program, const QStringList& arguments, const CommandWords& kinds)
{
    QStringList words{kinds.quoteProgram ? kx::FileItem::shellEscaped(program) : program};
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (kinds.options.contains(i))
            words.append(argument);
        else if (i == kinds.identity)
            words.append(singleQuoted(argument));
        else if (argument.isEmpty())
            words.append(QStringLiteral("''"));
        else
            words.append(kx::FileItem::shellEscaped(argument));
    }
    return words.join(u' ');
}

} // namespace workplace::packing
