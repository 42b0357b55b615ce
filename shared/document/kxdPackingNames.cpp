// Archive names: the name template filled with the application's tokens,
// then cleaned by the nameCleaning bits (1 on, 2 every script allowed instead
// of ASCII, 4 upper, 8 lower, 16 title, 32 camel case). Names come from the
// application's Info.plist, so the result is always made one safe path
// component at the end, whatever the cleaning settings.
#include "shared/document/kxdPacking.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SafePathComponent.h"

#include <QList>

namespace {

// The example name of the settings page when no application is set; its
// seventh character is a private-use character, which cleaning replaces.
const QString kSampleName = QStringLiteral("Mój 大 \uF8FF Mac aplicación");

void appendCodePoint(QString& text, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        text.append(QChar(QChar::highSurrogate(codePoint)));
        text.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        text.append(QChar(char16_t(codePoint)));
    }
}

bool isLetter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other: return true;
    default: return false;
    }
}

bool isNumber(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// A word goes on through letters, digits, marks and an apostrophe; anything
// else (white space, punctuation, symbols) starts a new one.
bool continuesWord(char32_t c)
{
    return isLetter(c) || isNumber(c) || isMark(c) || c == U'\'' || c == U'\u2019';
}

QString titleCase(const QString& name)
{
    QString result;
    result.reserve(name.size());
    bool wordStart = true;
    for (const char32_t c : name.toUcs4()) {
        appendCodePoint(result, wordStart ? QChar::toTitleCase(c) : QChar::toLower(c));
        wordStart = !continuesWord(c);
    }
    return result;
}

QString camelCase(const QString& name)
{
    if (name.isEmpty())
        return name;
    const qsizetype firstLength = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(firstLength).toLower() + titleCase(name).mid(firstLength);
}

// Letters with no decomposition into an ASCII letter and a mark.
QString asciiSpelling(char32_t c)
{
    switch (c) {
    case U'ß': return QStringLiteral("ss");
    case U'ẞ': return QStringLiteral("SS");
    case U'æ': return QStringLiteral("ae");
    case U'Æ': return QStringLiteral("AE");
    case U'œ': return QStringLiteral("oe");
    case U'Œ': return QStringLiteral("OE");
    case U'ø': return QStringLiteral("o");
    case U'Ø': return QStringLiteral("O");
    case U'ł': return QStringLiteral("l");
    case U'Ł': return QStringLiteral("L");
    case U'đ': return QStringLiteral("d");
    case U'Đ': return QStringLiteral("D");
    case U'ð': return QStringLiteral("d");
    case U'Ð': return QStringLiteral("D");
    case U'þ': return QStringLiteral("th");
    case U'Þ': return QStringLiteral("Th");
    case U'ı': return QStringLiteral("i");
    default: return QString();
    }
}

// Accented and compatibility forms become their ASCII base letters; what has
// no ASCII form stays for the character filter to replace.
QString foldToASCII(const QString& name)
{
    QString result;
    result.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (c < 0x80) {
            appendCodePoint(result, c);
            continue;
        }
        if (const QString spelled = asciiSpelling(c); !spelled.isEmpty()) {
            result += spelled;
            continue;
        }
        QString single;
        appendCodePoint(single, c);
        for (const char32_t part : single.normalized(QString::NormalizationForm_KD).toUcs4())
            if (!isMark(part))
                appendCodePoint(result, part);
    }
    return result;
}

bool allowedCharacter(char32_t c, bool everyScript)
{
    if (c == U'_')
        return true;
    if (everyScript)
        return isLetter(c) || isNumber(c);
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

QString cleanName(QString name, quint64 bits, const QString& replacement)
{
    // Names read from files are often decomposed ("o" and a combining accent);
    // composed, an accented letter counts as the one letter it is.
    name = name.normalized(QString::NormalizationForm_C);

    if (Tarnkit::hasBitSet(bits, 4))
        name = name.toUpper();
    else if (Tarnkit::hasBitSet(bits, 8))
        name = name.toLower();
    else if (Tarnkit::hasBitSet(bits, 16))
        name = titleCase(name);
    else if (Tarnkit::hasBitSet(bits, 32))
        name = camelCase(name);

    const bool everyScript = Tarnkit::hasBitSet(bits, 2);
    if (!everyScript)
        name = foldToASCII(name);

    QString cleaned;
    cleaned.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (allowedCharacter(c, everyScript))
            appendCodePoint(cleaned, c);
        else
            cleaned += replacement;
    }

    if (!replacement.isEmpty()) {
        const QString doubled = replacement + replacement;
        while (Tarnkit::containsText(cleaned, doubled))
            cleaned = Tarnkit::replaceAllText(cleaned, doubled, replacement);
    }
    return cleaned;
}

} // namespace

QString kxdPacking::processedPackageName(const QString& extension, dynamicTextReplacement* replacer,
                                         const QString& architecture) const
{
    const QString pattern = packageName();
    QString name;
    if (pattern.trimmed().isEmpty()) {
        const std::shared_ptr<kestrixDocument> owner = document();
        if (!owner)
            throw kx::NilObjectException(QStringLiteral("kxdPacking.processedPackageName has no document"));
        if (owner->sourceApp) {
            const kx::FileItem file = owner->sourceApp->file();
            if (!file)
                throw kx::NilObjectException(QStringLiteral("kxdPacking.processedPackageName: the application has no file"));
            name = file.name();
        } else {
            name = kSampleName;
        }
    } else {
        if (!replacer)
            throw kx::NilObjectException(QStringLiteral("kxdPacking.processedPackageName has no text replacer"));
        name = replacer->replace(pattern, architecture);
    }

    const quint64 bits = nameCleaning();
    const bool cleaning = Tarnkit::hasBitSet(bits, 1);
    const QString replacement = nameCleaningReplacementChar().trimmed();
    if (cleaning)
        name = cleanName(name, bits, replacement);

    if (!architecture.isEmpty() && !Tarnkit::containsText(name, architecture))
        name += architecture;

    return kx::safePathComponent(name + QLatin1Char('.') + extension,
                                      cleaning ? replacement : QStringLiteral("_"));
}
