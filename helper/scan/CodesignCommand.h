// A codesign command as data: every argument holds the words codesign gets
// and the text the log shows for it, so the list that runs and the line that
// is logged come from one value and cannot drift apart.
//
// Most arguments are made from plain values (an identity, a prefix, a path)
// and their text is rendered from the words. The user's own extra options and
// the entitlements paths callers hand over already escaped are shell text:
// their text is kept as given and their words are what a POSIX shell would
// make of it (Tarnkit::splitShellWords), nothing expanded or run.
#pragma once

#include "platform/core/Expected.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kxhelper {

class CodesignArgument {
public:
    // One word, shown as it is ("-vvvv", "--dryrun").
    static CodesignArgument word(const QString& word);
    // An option and its value as two words, the value shown between double
    // quotes (`-s "Name"`).
    static CodesignArgument quotedValue(const QString& option, const QString& value);
    // An option and its value as two words, the value shown as it is
    // (`-o runtime`, `-s <fingerprint>`).
    static CodesignArgument plainValue(const QString& option, const QString& value);
    // One word `<option>=<value>`, the value shown between double quotes
    // (`--prefix="com.example."`).
    static CodesignArgument joinedQuotedValue(const QString& option, const QString& value);
    // An option followed by a value that is already shell text.
    static CodesignArgument shellValue(const QString& option, const QString& shellText);
    // Shell text as given, split into words when the command runs.
    static CodesignArgument shellText(const QString& text);

    const QString& text() const { return m_text; }
    // The words codesign gets, or why the shell text cannot be read.
    kx::Expected<QStringList> words() const;

private:
    CodesignArgument(QStringList words, QString shellPart, QString text);

    QStringList m_words;  // the words that need no splitting
    QString m_shellPart;  // shell text after them, split on use
    QString m_text;
};

// One codesign pass: the run's base arguments, the pass's entitlements and
// what the pass adds after them.
struct CodesignCommand {
    QString tool;
    QList<CodesignArgument> base;
    std::optional<CodesignArgument> entitlements;
    QList<CodesignArgument> extra;

    // Every word before the items, in order; the first unreadable shell text
    // fails the whole list.
    kx::Expected<QStringList> arguments() const;
    // The command line as the log has always shown it: the base arguments
    // close with a blank and the entitlements take the place after it, so a
    // pass without entitlements shows two blanks before what follows.
    QString text() const;
    // The command line with the items, each escaped as one shell word.
    QString textWithItems(const QStringList& items) const;
};

// The text escaped as one shell word: letters, digits, "/", "." and "_" and
// non-ASCII stay, a line feed goes between single quotes, anything else gets
// a backslash.
QString shellEncoded(const QString& text);
// The value between double quotes as a shell reads it back unchanged.
QString doubleQuoted(const QString& value);

} // namespace kxhelper
