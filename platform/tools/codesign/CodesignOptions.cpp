/*
 * Turns a codesign command line into a CodesignOptions value, or into an error text when it cannot
 * be read. The parser walks the arguments once: long options are matched by name, while letters in
 * a short cluster either set something directly or are mapped to a long name, so both spellings of
 * a valued option end in the same assignment. Counted -v letters are held back until the walk is
 * over, because their meaning depends on which operation was named.
 */
#include "platform/tools/codesign/CodesignOptions.h"

namespace kx::tools::codesign {

namespace {

// Options that take a value, by long name.
const QStringList kValued = {
    QStringLiteral("sign"), QStringLiteral("options"), QStringLiteral("identifier"), QStringLiteral("prefix"),
    QStringLiteral("entitlements"), QStringLiteral("runtime-version"), QStringLiteral("requirements"),
    QStringLiteral("test-requirement"), QStringLiteral("keychain"),
};

// The branches must cover the names in kValued and those longNameForShort returns: a name without
// a branch is accepted as an option, then fails here with that name as the error.
bool takeValue(CodesignOptions& o, const QString& name, const QString& value, QString& error)
{
    if (name == QLatin1String("sign")) {
        o.identity = value;
        o.operation = Operation::Sign;
    } else if (name == QLatin1String("options")) {
        // Flags add up over repeated options: "-o a,b -o c" leaves a, b and c. The other valued
        // options keep the last value given.
        for (const QString& flag : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            o.flagNames.append(flag.trimmed());
    } else if (name == QLatin1String("identifier")) {
        o.identifier = value;
    } else if (name == QLatin1String("prefix")) {
        o.prefix = value;
    } else if (name == QLatin1String("entitlements")) {
        o.entitlements = value;
    } else if (name == QLatin1String("runtime-version")) {
        o.runtimeVersion = value;
    } else if (name == QLatin1String("requirements")) {
        o.requirementsOutput = value;
    } else if (name == QLatin1String("test-requirement")) {
        o.testRequirement = value;
    } else if (name == QLatin1String("keychain")) {
        // Identities come from the search list; a named keychain adds nothing here.
    } else {
        error = name;
        return false;
    }
    return true;
}

// An empty result means the letter takes no value and is unknown, as the caller deals with v, d
// and f first.
QString longNameForShort(QChar letter)
{
    switch (letter.unicode()) {
    case 's': return QStringLiteral("sign");
    case 'o': return QStringLiteral("options");
    case 'i': return QStringLiteral("identifier");
    case 'r': return QStringLiteral("requirements");
    case 'R': return QStringLiteral("test-requirement");
    default: return {};
    }
}

} // namespace

// On failure the result is empty and `error` holds the offending argument or a short reason; on
// success `error` is left untouched.
std::optional<CodesignOptions> CodesignOptions::parse(const QStringList& arguments, QString& error)
{
    CodesignOptions o;
    int vCount = 0;
    bool verifyNamed = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            o.paths += arguments.mid(i + 1);
            break;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            // For "--options=x" the "=" is at 9, so 7 characters are taken from index 2; without
            // "=", the length -1 takes the rest.
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const std::optional<QString> inlineValue = equals < 0 ? std::nullopt : std::optional<QString>(argument.mid(equals + 1));
            if (name == QLatin1String("force")) {
                o.force = true;
            } else if (name == QLatin1String("dryrun")) {
                o.dryRun = true;
            } else if (name == QLatin1String("continue")) {
                o.continueAfterFailure = true;
            } else if (name == QLatin1String("timestamp")) {
                // Takes a value only after "="; a bare --timestamp never uses up the next
                // argument, which may be a path.
                o.timestamp = inlineValue.value_or(QString());
            } else if (name == QLatin1String("deep")) {
                o.deep = true;
            } else if (name == QLatin1String("strict")) {
                o.strict = true;
            } else if (name == QLatin1String("verify")) {
                verifyNamed = true;
            } else if (name == QLatin1String("display")) {
                o.operation = Operation::Display;
            } else if (name == QLatin1String("verbose")) {
                // "--verbose=3" replaces the level reached so far, while a bare --verbose adds one
                // to it.
                if (inlineValue)
                    o.verbosity = inlineValue->toInt();
                else
                    ++o.verbosity;
            } else if (kValued.contains(name)) {
                QString value;
                if (inlineValue) {
                    value = *inlineValue;
                } else if (i + 1 < arguments.size()) {
                    value = arguments[++i];
                } else {
                    error = argument;
                    return std::nullopt;
                }
                if (!takeValue(o, name, value, error))
                    return std::nullopt;
            } else {
                error = argument;
                return std::nullopt;
            }
            continue;
        }
        // A lone "-" is not an option and falls through to the paths.
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            for (qsizetype at = 1; at < argument.size(); ++at) {
                const QChar letter = argument[at];
                if (letter == QLatin1Char('v')) {
                    ++vCount;
                } else if (letter == QLatin1Char('d')) {
                    o.operation = Operation::Display;
                } else if (letter == QLatin1Char('f')) {
                    o.force = true;
                } else if (const QString name = longNameForShort(letter); !name.isEmpty()) {
                    // The value is the rest of the cluster ("-r-", "-R=…") or the next argument.
                    // A requirement keeps its "=": it marks text rather than a file's path.
                    QString value = argument.mid(at + 1);
                    const bool requirement = letter == QLatin1Char('r') || letter == QLatin1Char('R');
                    if (value.startsWith(QLatin1Char('=')) && !requirement)
                        value = value.mid(1);
                    // An empty rest means the value is the next argument: "-fs ID" sets force,
                    // then signs with ID.
                    if (value.isEmpty()) {
                        if (i + 1 >= arguments.size()) {
                            error = argument;
                            return std::nullopt;
                        }
                        value = arguments[++i];
                    }
                    if (!takeValue(o, name, value, error))
                        return std::nullopt;
                    // The value used up the rest of the cluster, so its characters must not be
                    // read as letters.
                    break;
                } else {
                    error = argument;
                    return std::nullopt;
                }
            }
            continue;
        }
        o.paths.append(argument);
    }
    if (verifyNamed) {
        // Rejects --verify beside signing or display in either order, since the check waits for
        // the end of the walk.
        if (o.operation != Operation::None) {
            error = QStringLiteral("--verify");
            return std::nullopt;
        }
        o.operation = Operation::Verify;
        o.verbosity += vCount;
    } else if (o.operation == Operation::None && vCount > 0) {
        o.operation = Operation::Verify;
        // The first -v chooses verification and only the others raise the level: "-vvv" gives 2,
        // whereas "--verify -vv" and "-d -vv" also give 2.
        o.verbosity += vCount - 1;
    } else {
        o.verbosity += vCount;
    }
    if (o.operation == Operation::None) {
        error = QStringLiteral("no operation");
        return std::nullopt;
    }
    return o;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: codesign -s identity [-fv*] [-o flags] [-r reqs] [-i ident] path ... # sign\n"
        "       codesign -v [-v*] [-R=<req string>|-R <req file path>] path|[+]pid ... # verify\n"
        "       codesign -d [options] path ... # display contents\n"
        "       codesign -h pid ... # display hosting paths\n");
}

} // namespace kx::tools::codesign
