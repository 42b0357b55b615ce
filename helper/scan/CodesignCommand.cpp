/*
 * Builds codesign arguments that carry both the words for the process and the text for the log,
 * and joins them into one command. A factory stores ready words, shell text still to be split, or
 * both; splitting waits until words() is called, so unreadable shell text surfaces there as an
 * error and not at construction. arguments() and text() walk base, entitlements and extra in the
 * same order, which keeps the list and the logged line parallel.
 */
#include "helper/scan/CodesignCommand.h"

#include "shared/kit/ShellWords.h"

namespace kxhelper {

CodesignArgument::CodesignArgument(QStringList words, QString shellPart, QString text)
    : m_words(std::move(words)), m_shellPart(std::move(shellPart)), m_text(std::move(text))
{
}

CodesignArgument CodesignArgument::word(const QString& word)
{
    return CodesignArgument({word}, {}, word);
}

CodesignArgument CodesignArgument::quotedValue(const QString& option, const QString& value)
{
    // The quoting goes into the text alone: for "-s" and "A $B" the words are -s and A $B, while
    // the log shows -s "A \$B".
    return CodesignArgument({option, value}, {}, option + u' ' + doubleQuoted(value));
}

CodesignArgument CodesignArgument::plainValue(const QString& option, const QString& value)
{
    return CodesignArgument({option, value}, {}, option + u' ' + value);
}

CodesignArgument CodesignArgument::joinedQuotedValue(const QString& option, const QString& value)
{
    return CodesignArgument({option + u'=' + value}, {}, option + u'=' + doubleQuoted(value));
}

CodesignArgument CodesignArgument::shellValue(const QString& option, const QString& shellText)
{
    return CodesignArgument({option}, shellText, option + u' ' + shellText);
}

CodesignArgument CodesignArgument::shellText(const QString& text)
{
    return CodesignArgument({}, text, text);
}

kx::Expected<QStringList> CodesignArgument::words() const
{
    if (m_shellPart.isEmpty())
        return m_words;
    const auto split = Tarnkit::splitShellWords(m_shellPart);
    if (!split)
        return kx::unexpected(split.error());
    // Ready words come first, so an option stays in front of its value.
    return m_words + *split;
}

kx::Expected<QStringList> CodesignCommand::arguments() const
{
    QStringList all;
    const auto add = [&all](const CodesignArgument& argument) -> std::optional<QString> {
        const auto words = argument.words();
        if (!words)
            return words.error();
        // Words gathered before a failure stay in the local list and are dropped with it; the
        // caller gets only the error.
        all << *words;
        return std::nullopt;
    };
    for (const CodesignArgument& argument : base)
        if (const auto error = add(argument))
            return kx::unexpected(*error);
    if (entitlements)
        if (const auto error = add(*entitlements))
            return kx::unexpected(*error);
    for (const CodesignArgument& argument : extra)
        if (const auto error = add(argument))
            return kx::unexpected(*error);
    return all;
}

QString CodesignCommand::text() const
{
    QString text = tool + u' ';
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (i > 0)
            text += u' ';
        text += base.at(i).text();
    }
    text += u' ';
    if (entitlements)
        text += entitlements->text();
    for (const CodesignArgument& argument : extra)
        text += u' ' + argument.text();
    return text;
}

QString CodesignCommand::textWithItems(const QStringList& items) const
{
    QString line = text() + u' ';
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            line += u' ';
        line += shellEncoded(items.at(i));
    }
    return line;
}

QString shellEncoded(const QString& text)
{
    QString encoded;
    encoded.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Code units from 0x80 up include both halves of a surrogate pair, so a character beyond
        // 16 bits is not torn by a backslash.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'/' || u == u'.' || u == u'_' || u >= 0x80;
        if (plain) {
            encoded += c;
        } else if (u == u'\n') {
            // A backslash cannot protect a line feed; single quotes can.
            encoded += QStringLiteral("'\n'");
        } else {
            encoded += u'\\';
            encoded += c;
        }
    }
    return encoded;
}

QString doubleQuoted(const QString& value)
{
    QString quoted;
    quoted.reserve(value.size() + 2);
    quoted += u'"';
    for (const QChar c : value) {
        // These four keep their meaning for a shell inside double quotes; blanks and single quotes
        // need no backslash there.
        if (c == u'"' || c == u'$' || c == u'`' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

} // namespace kxhelper
