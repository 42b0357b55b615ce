#include "platform/tools/file/PlainText.h"

#include <QByteArrayView>

#include <array>
#include <cctype>

namespace kx::tools::filekind {

namespace {

// A line longer than this many characters is "very long" to the file tool.
constexpr qsizetype kLongLine = 300;

// Starts that magic tests read although every byte is text, and whose
// descriptions the bundle scan acts on: shell and other scripts, PowerPC code
// fragments, zip variants, DOS and Windows program headers; and the armoured
// certificates and keys that bundles carry, whose names a user looks for.
constexpr std::array<QByteArrayView, 8> kTextLookingMagic{{"#!", "Joy!", "MZ", "PK", "ZZ", "DZ", "SZ", "-----BEGIN"}};

// Words of the text-language tests whose descriptions the scan acts on (Perl
// modules and scripts started through "eval exec"), and markup of any kind.
constexpr std::array<QByteArrayView, 3> kLanguageWords{{"<", "package", "eval"}};

bool isTextByte(unsigned char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || (byte >= 0x20 && byte < 0x7f);
}

// A text byte that ends no line and starts no multi-byte character.
bool isPlainByte(unsigned char byte)
{
    return byte == '\t' || byte == '\f' || (byte >= 0x20 && byte < 0x7f);
}

// The next character of strict UTF-8 text at `i`, moving `i` past it; no value
// for anything else, for control characters and for the C1 range (which holds
// the "next line" character, a line end of its own to the file tool).
std::optional<char32_t> nextCharacter(const unsigned char* data, qsizetype size, qsizetype& i)
{
    const unsigned char lead = data[i];
    if (lead < 0x80) {
        if (!isTextByte(lead))
            return std::nullopt;
        ++i;
        return lead;
    }
    int following = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xe0) == 0xc0) {
        following = 1, value = lead & 0x1f, least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        following = 2, value = lead & 0x0f, least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        following = 3, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + following >= size)
        return std::nullopt; // cut off at the end
    for (int k = 1; k <= following; ++k) {
        const unsigned char next = data[i + k];
        if ((next & 0xc0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3f);
    }
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff) || value < 0xa0)
        return std::nullopt;
    i += following + 1;
    return value;
}

} // namespace

std::optional<QString> plainTextDescription(const QByteArray& bytes)
{
    if (bytes.size() < 2 || bytes.size() > kPlainTextLimit)
        return std::nullopt;
    for (const QByteArrayView start : kTextLookingMagic)
        if (bytes.startsWith(start))
            return std::nullopt;
    for (const QByteArrayView word : kLanguageWords)
        if (bytes.contains(word))
            return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype first = 0;
    while (first < size && std::isspace(data[first]))
        ++first;
    if (first < size && (data[first] == '{' || data[first] == '['))
        return std::nullopt; // JSON has tests of its own
    if (bytes.startsWith("\xef\xbb\xbf"))
        return std::nullopt; // a byte-order mark is described apart

    // Line ends and the longest line, counted in characters as the file tool
    // counts them; a carriage return is taken only as the first half of CRLF.
    bool nonAscii = false;
    qsizetype lineFeeds = 0;
    qsizetype crlf = 0;
    qsizetype longest = 0;
    qsizetype lastLineEnd = -1;
    bool afterReturn = false;
    qsizetype at = 0;
    for (qsizetype i = 0; at < size; ++i) {
        // A run of plain ASCII characters (text bytes other than line ends)
        // in one tight loop: within it only the last character can make the
        // longest line longer.
        if (isPlainByte(data[at])) {
            if (afterReturn)
                return std::nullopt;
            const qsizetype from = at;
            while (at < size && isPlainByte(data[at]))
                ++at;
            i += at - from - 1;
            if (i > lastLineEnd + kLongLine && i - lastLineEnd > longest)
                longest = i - lastLineEnd;
            continue;
        }
        const std::optional<char32_t> c = nextCharacter(data, size, at);
        if (!c)
            return std::nullopt;
        nonAscii = nonAscii || *c >= 0x80;
        if (afterReturn && *c != U'\n')
            return std::nullopt;
        if (*c == U'\n') {
            ++(afterReturn ? crlf : lineFeeds);
            lastLineEnd = i;
        }
        afterReturn = *c == U'\r';
        if (afterReturn)
            lastLineEnd = i;
        if (i > lastLineEnd + kLongLine && i - lastLineEnd > longest)
            longest = i - lastLineEnd;
    }
    if (afterReturn || (crlf > 0 && lineFeeds > 0))
        return std::nullopt;

    QString text = nonAscii ? QStringLiteral("Unicode text, UTF-8 text") : QStringLiteral("ASCII text");
    if (longest > 0)
        text += QStringLiteral(", with very long lines (%1)").arg(longest);
    if (crlf > 0)
        text += QStringLiteral(", with CRLF line terminators");
    else if (lineFeeds == 0)
        text += QStringLiteral(", with no line terminators");
    return text;
}

} // namespace kx::tools::filekind
