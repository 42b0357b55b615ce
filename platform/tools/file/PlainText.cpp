#include "platform/tools/file/PlainText.h"

#include <QByteArrayView>

#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Whether `bytes` holds one of kLanguageWords, all of them looked for in one
// pass: these searches were most of what a text resource cost the listing
// besides its read. Sixteen places at a time are tested for the markup
// character and for the first two bytes of each word, and only where those
// meet is the rest of a word compared.
bool holdsLanguageWord(QByteArrayView bytes)
{
    static_assert(kLanguageWords[0].size() == 1 && kLanguageWords[1].size() >= 2 && kLanguageWords[2].size() >= 2);
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    const auto wordAt = [&](qsizetype i) {
        for (const QByteArrayView word : kLanguageWords)
            if (i + word.size() <= size && std::memcmp(data + i, word.data(), std::size_t(word.size())) == 0)
                return true;
        return false;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i markup = _mm_set1_epi8(kLanguageWords[0][0]);
    const __m128i first1 = _mm_set1_epi8(kLanguageWords[1][0]);
    const __m128i second1 = _mm_set1_epi8(kLanguageWords[1][1]);
    const __m128i first2 = _mm_set1_epi8(kLanguageWords[2][0]);
    const __m128i second2 = _mm_set1_epi8(kLanguageWords[2][1]);
    for (; i + 17 <= size; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        const __m128i starts = _mm_or_si128(
            _mm_cmpeq_epi8(here, markup),
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(here, first1), _mm_cmpeq_epi8(next, second1)),
                         _mm_and_si128(_mm_cmpeq_epi8(here, first2), _mm_cmpeq_epi8(next, second2))));
        for (unsigned mask = unsigned(_mm_movemask_epi8(starts)); mask != 0; mask &= mask - 1)
            if (wordAt(i + std::countr_zero(mask)))
                return true;
    }
#endif
    for (; i < size; ++i)
        if (wordAt(i))
            return true;
    return false;
}

bool isTextByte(unsigned char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || (byte >= 0x20 && byte < 0x7f);
}

// A text byte that ends no line and starts no multi-byte character.
bool isPlainByte(unsigned char byte)
{
    return byte == '\t' || byte == '\f' || (byte >= 0x20 && byte < 0x7f);
}

// How many bytes from `at` on are plain (see isPlainByte), sixteen at a
// time while all of them are, so that a line of text costs a few
// instructions per sixteen bytes.
qsizetype plainRun(const unsigned char* data, qsizetype size, qsizetype at)
{
    const qsizetype from = at;
#ifdef __SSE2__
    const __m128i belowSpace = _mm_set1_epi8(0x1f);
    const __m128i del = _mm_set1_epi8(0x7f);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i formFeed = _mm_set1_epi8('\f');
    for (; at + 16 <= size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // Signed: bytes from 0x80 on are below 0x1f, as they should be here.
        const __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, del), _mm_cmpgt_epi8(bytes, belowSpace));
        const __m128i plain =
            _mm_or_si128(printable, _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, formFeed)));
        if (_mm_movemask_epi8(plain) != 0xffff)
            break;
    }
#endif
    while (at < size && isPlainByte(data[at]))
        ++at;
    return at - from;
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
    if (holdsLanguageWord(bytes))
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
            const qsizetype run = plainRun(data, size, at);
            at += run;
            i += run - 1;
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
