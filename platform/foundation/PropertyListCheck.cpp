#include "platform/foundation/PropertyListCheck.h"

#include "platform/core/NumberText.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

#include <vector>

namespace kx::ns::plistcheck {

namespace {

constexpr qsizetype kTrailerSize = 32;
const auto kOutOfRange = QStringLiteral("beyond every range a property list integer has, -9223372036854775808 to 18446744073709551615");

// Whether the text of an XML <integer> fits 64 bits, signed or unsigned.
// libplist reads the digits with strtoull, which gives its largest value for
// anything beyond it; text that is no number at all is left to libplist.
bool integerTextFits(QStringView text)
{
    QStringView digits = text.trimmed();
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.mid(1);
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    }
    const auto isDigit = [base](QChar c) {
        return (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return true;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, base);
    return ok && (!negative || value <= (qulonglong(1) << 63));
}
// Whether the text of an XML <date> is the format's one form,
// YYYY-MM-DDTHH:MM:SSZ, naming a day that exists. libplist reads any other
// text without a word: a fraction dropped, 02-30 moved to March, a fifth digit
// of the year taken as another date.
bool dateTextIsOfTheForm(QStringView text)
{
    static constexpr char kForm[] = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != qsizetype(sizeof kForm - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (kForm[i] == 'd' ? !(c >= u'0' && c <= u'9') : c != QLatin1Char(kForm[i]))
            return false;
    }
    const auto field = [&text](int at, int width) { return text.mid(at, width).toInt(); };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0)
        && field(11, 2) <= 23 && field(14, 2) <= 59 && field(17, 2) <= 59;
}
constexpr qsizetype kHeaderSize = 8;

// Big-endian unsigned integer of `width` bytes at `offset`; the caller has
// checked that the bytes are there.
std::uint64_t readBigEndian(QByteArrayView bytes, qsizetype offset, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

bool fits(qsizetype offset, std::uint64_t length, qsizetype end)
{
    return offset >= 0 && offset <= end && length <= static_cast<std::uint64_t>(end - offset);
}

struct Trailer {
    int offsetSize = 0;
    int refSize = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t topObject = 0;
    qsizetype offsetTable = 0;
};

Expected<Trailer> readTrailer(QByteArrayView bytes)
{
    if (bytes.size() < kHeaderSize + kTrailerSize)
        return unexpected(QStringLiteral("binary property list: %1 bytes is too short for a header and a trailer").arg(bytes.size()));
    const qsizetype t = bytes.size() - kTrailerSize;
    Trailer trailer;
    trailer.offsetSize = static_cast<std::uint8_t>(bytes[t + 6]);
    trailer.refSize = static_cast<std::uint8_t>(bytes[t + 7]);
    trailer.objectCount = readBigEndian(bytes, t + 8, 8);
    trailer.topObject = readBigEndian(bytes, t + 16, 8);
    const std::uint64_t table = readBigEndian(bytes, t + 24, 8);
    if (trailer.offsetSize < 1 || trailer.offsetSize > 8)
        return unexpected(QStringLiteral("binary property list trailer: offset size %1 is not 1 to 8").arg(trailer.offsetSize));
    if (trailer.refSize < 1 || trailer.refSize > 8)
        return unexpected(QStringLiteral("binary property list trailer: object reference size %1 is not 1 to 8").arg(trailer.refSize));
    if (trailer.objectCount == 0 || trailer.objectCount > static_cast<std::uint64_t>(bytes.size()))
        return unexpected(QStringLiteral("binary property list trailer: object count %1 does not fit the file").arg(trailer.objectCount));
    if (trailer.topObject >= trailer.objectCount)
        return unexpected(QStringLiteral("binary property list trailer: top object %1 is not below the object count %2")
                              .arg(trailer.topObject).arg(trailer.objectCount));
    if (table < static_cast<std::uint64_t>(kHeaderSize) || table > static_cast<std::uint64_t>(t)
        || !fits(static_cast<qsizetype>(table), trailer.objectCount * static_cast<std::uint64_t>(trailer.offsetSize), t))
        return unexpected(QStringLiteral("binary property list trailer: offset table at %1 with %2 entries extends past the trailer")
                              .arg(table).arg(trailer.objectCount));
    trailer.offsetTable = static_cast<qsizetype>(table);
    return trailer;
}

// What a string's text may not hold, said of "the string" (the walk puts
// the key it lies under in its place): a UTF-16 string half of a character,
// an ASCII string a byte that is no ASCII character; either would be read
// as another text.
const QString kTheString = QStringLiteral("the string ");

Expected<std::vector<std::uint64_t>> checkString(QByteArrayView bytes, const Trailer& trailer, std::uint64_t index,
                                                 qsizetype position, std::uint64_t count, int unitSize)
{
    if (count > static_cast<std::uint64_t>(bytes.size()) || !fits(position, count * unitSize, trailer.offsetTable))
        return unexpected(QStringLiteral("binary property list object %1: string of %2 characters extends past the object area").arg(index).arg(count));
    bool highBefore = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const qsizetype at = position + static_cast<qsizetype>(i) * unitSize;
        if (unitSize == 1) {
            if (static_cast<std::uint8_t>(bytes[at]) >= 0x80)
                return unexpected(kTheString + QStringLiteral("is marked ASCII and holds the byte 0x%1, which is no ASCII character")
                                                   .arg(static_cast<std::uint8_t>(bytes[at]), 2, 16, QLatin1Char('0')));
            continue;
        }
        const auto unit = static_cast<std::uint16_t>(readBigEndian(bytes, at, 2));
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if ((low && !highBefore) || (highBefore && !low))
            return unexpected(kTheString + QStringLiteral("holds a lone surrogate, half of a character"));
        highBefore = high;
    }
    if (highBefore)
        return unexpected(kTheString + QStringLiteral("holds a lone surrogate, half of a character"));
    return std::vector<std::uint64_t>{};
}

// The text of the string object `index`, for naming a key; empty when it is
// none or does not fit.
QString stringObject(QByteArrayView bytes, const Trailer& trailer, std::uint64_t index)
{
    const std::uint64_t offset = readBigEndian(bytes, trailer.offsetTable + static_cast<qsizetype>(index) * trailer.offsetSize, trailer.offsetSize);
    if (offset < static_cast<std::uint64_t>(kHeaderSize) || offset >= static_cast<std::uint64_t>(trailer.offsetTable))
        return {};
    qsizetype position = static_cast<qsizetype>(offset);
    const std::uint8_t marker = static_cast<std::uint8_t>(bytes[position++]);
    const int kind = marker >> 4;
    if (kind != 0x5 && kind != 0x6)
        return {};
    std::uint64_t count = marker & 0x0F;
    if (count == 0x0F) {
        if (position >= trailer.offsetTable)
            return {};
        const int width = 1 << (static_cast<std::uint8_t>(bytes[position++]) & 0x0F);
        if (width > 8 || !fits(position, static_cast<std::uint64_t>(width), trailer.offsetTable))
            return {};
        count = readBigEndian(bytes, position, width);
        position += width;
    }
    const int unit = kind == 0x6 ? 2 : 1;
    count = std::min<std::uint64_t>(count, 200);
    if (!fits(position, count * unit, trailer.offsetTable))
        return {};
    if (unit == 1)
        return QString::fromLatin1(bytes.sliced(position, qsizetype(count)));
    QString text;
    for (std::uint64_t i = 0; i < count; ++i)
        text += QChar(static_cast<char16_t>(readBigEndian(bytes, position + qsizetype(i) * 2, 2)));
    return text;
}

// The references an array, set or dictionary object holds; empty for others.
Expected<std::vector<std::uint64_t>> childrenOf(QByteArrayView bytes, const Trailer& trailer, std::uint64_t index)
{
    const std::uint64_t offset = readBigEndian(bytes, trailer.offsetTable + static_cast<qsizetype>(index) * trailer.offsetSize, trailer.offsetSize);
    if (offset < static_cast<std::uint64_t>(kHeaderSize) || offset >= static_cast<std::uint64_t>(trailer.offsetTable))
        return unexpected(QStringLiteral("binary property list object %1: offset %2 lies outside the object area").arg(index).arg(offset));
    qsizetype position = static_cast<qsizetype>(offset);
    const std::uint8_t marker = static_cast<std::uint8_t>(bytes[position++]);
    const int kind = marker >> 4;
    // The 16-byte form holds unsigned values above 2^63 - 1; libplist keeps
    // only its low half, so a value that needs the high half is refused
    // rather than read as another number.
    if (marker == 0x14) {
        if (!fits(position, 16, trailer.offsetTable))
            return unexpected(QStringLiteral("binary property list object %1: integer extends past the object area").arg(index));
        if (readBigEndian(bytes, position, 8) != 0)
            return unexpected(QStringLiteral("binary property list object %1: the integer is %2").arg(index).arg(kOutOfRange));
        return std::vector<std::uint64_t>{};
    }
    const bool isString = kind == 0x5 || kind == 0x6;
    if (!isString && kind != 0xA && kind != 0xC && kind != 0xD)
        return std::vector<std::uint64_t>{};
    std::uint64_t count = marker & 0x0F;
    if (count == 0x0F) {
        if (position >= trailer.offsetTable)
            return unexpected(QStringLiteral("binary property list object %1: count is missing").arg(index));
        const std::uint8_t countMarker = static_cast<std::uint8_t>(bytes[position++]);
        const int width = 1 << (countMarker & 0x0F);
        if ((countMarker >> 4) != 0x1 || width > 8 || !fits(position, static_cast<std::uint64_t>(width), trailer.offsetTable))
            return unexpected(QStringLiteral("binary property list object %1: count is not a valid integer").arg(index));
        count = readBigEndian(bytes, position, width);
        position += width;
    }
    if (isString)
        return checkString(bytes, trailer, index, position, count, kind == 0x6 ? 2 : 1);
    const std::uint64_t references = kind == 0xD ? count * 2 : count;
    if (count > static_cast<std::uint64_t>(bytes.size())
        || !fits(position, references * static_cast<std::uint64_t>(trailer.refSize), trailer.offsetTable))
        return unexpected(QStringLiteral("binary property list object %1: %2 references extend past the object area").arg(index).arg(references));
    std::vector<std::uint64_t> children;
    children.reserve(static_cast<std::size_t>(references));
    for (std::uint64_t i = 0; i < references; ++i) {
        const std::uint64_t child = readBigEndian(bytes, position + static_cast<qsizetype>(i) * trailer.refSize, trailer.refSize);
        if (child >= trailer.objectCount)
            return unexpected(QStringLiteral("binary property list object %1: reference %2 is not below the object count %3")
                                  .arg(index).arg(child).arg(trailer.objectCount));
        children.push_back(child);
    }
    return children;
}

} // namespace

bool isBinary(QByteArrayView bytes)
{
    return bytes.startsWith("bplist00");
}

Expected<void> checkSize(QByteArrayView bytes)
{
    if (bytes.size() > kMaxBytes)
        return unexpected(QStringLiteral("property list of %1 bytes is larger than the %2 bytes allowed").arg(bytes.size()).arg(kMaxBytes));
    return {};
}

Expected<void> checkBinary(QByteArrayView bytes)
{
    auto trailer = readTrailer(bytes);
    if (!trailer)
        return unexpected(trailer.error());

    // Depth-first walk with an explicit stack: each object's height (nesting
    // below it) and expanded size are computed once and reused, so shared
    // objects cost nothing extra and a cycle is found when an object is met
    // again while it is still being walked.
    enum class State : std::uint8_t { New, Open, Done };
    const auto count = static_cast<std::size_t>(trailer->objectCount);
    std::vector<State> state(count, State::New);
    std::vector<int> height(count, 0);
    std::vector<std::uint64_t> expanded(count, 0);
    struct Frame {
        std::uint64_t index;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
        bool dictionary = false;
        QString under;   // the key the container lies under
        bool keyed = false;
    };
    std::vector<Frame> stack;

    const auto open = [&](std::uint64_t index) -> Expected<void> {
        // The key the object lies under: its dictionary's, or its list's own.
        QString under;
        bool keyed = false, isKey = false;
        if (!stack.empty()) {
            const Frame& parent = stack.back();
            const std::size_t at = parent.next - 1, half = parent.children.size() / 2;
            if (parent.dictionary && at >= half) {
                under = stringObject(bytes, *trailer, parent.children[at - half]);
                keyed = true;
            } else {
                isKey = parent.dictionary;
                under = parent.under;
                keyed = parent.keyed;
            }
        }
        auto children = childrenOf(bytes, *trailer, index);
        if (!children) {
            if (!children.error().startsWith(kTheString))
                return unexpected(children.error());
            const QString place = keyed ? QStringLiteral("under %1").arg(under) : QStringLiteral("at the top level");
            return unexpected(QStringLiteral("binary property list: %1 %2 %3")
                                  .arg(isKey ? QStringLiteral("a key") : QStringLiteral("the string"), place,
                                       children.error().mid(kTheString.size())));
        }
        state[index] = State::Open;
        const std::uint64_t offset = readBigEndian(bytes, trailer->offsetTable + static_cast<qsizetype>(index) * trailer->offsetSize,
                                                   trailer->offsetSize);
        const bool dictionary = (static_cast<std::uint8_t>(bytes[static_cast<qsizetype>(offset)]) >> 4) == 0xD;
        stack.push_back(Frame{index, std::move(*children), 0, dictionary, under, keyed});
        if (static_cast<int>(stack.size()) > kMaxDepth + 1)
            return unexpected(QStringLiteral("binary property list: containers nest deeper than %1 levels").arg(kMaxDepth));
        return {};
    };
    if (auto opened = open(trailer->topObject); !opened)
        return opened;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            const std::uint64_t child = frame.children[frame.next++];
            if (state[child] == State::Open)
                return unexpected(QStringLiteral("binary property list object %1: contains itself").arg(child));
            if (state[child] == State::New) {
                if (auto opened = open(child); !opened)
                    return opened;
            }
            continue;
        }
        int h = 0;
        std::uint64_t n = 1;
        for (const std::uint64_t child : frame.children) {
            h = std::max(h, height[child] + 1);
            n += expanded[child];
            if (n > kMaxExpandedObjects)
                return unexpected(QStringLiteral("binary property list: shared objects expand to more than %1 objects").arg(kMaxExpandedObjects));
        }
        if (h > kMaxDepth)
            return unexpected(QStringLiteral("binary property list: containers nest deeper than %1 levels").arg(kMaxDepth));
        height[frame.index] = h;
        expanded[frame.index] = n;
        state[frame.index] = State::Done;
        stack.pop_back();
    }
    return {};
}

namespace {

// Where a refusal of XML is: the file and line, or the line alone.
QString lineOf(qint64 line, const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("XML property list line %1").arg(line)
                              : QStringLiteral("%1, line %2").arg(fileName).arg(line);
}

// A value's text in a refusal: quoted, and cut where it is long.
QString quoted(const QString& text)
{
    constexpr qsizetype kShown = 60;
    return QLatin1Char('"') + (text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text) + QLatin1Char('"');
}

// The key a value lies under, in words.
QString underKey(const QString& key, bool keyed)
{
    return keyed ? QStringLiteral("under %1").arg(key) : QStringLiteral("at the top level");
}

// An <integer> as macOS reads it: a sign, then decimal digits or 0x and hex
// digits, blanks around it aside; anything else ("12abc", "1.5", "") is
// refused, never read as the number it begins with.
bool isIntegerText(QStringView text)
{
    QStringView digits = text.trimmed();
    if (digits.startsWith(u'-') || digits.startsWith(u'+'))
        digits = digits.mid(1);
    const bool hex = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    if (hex)
        digits = digits.mid(2);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
}

// A <real> in the C form the program reads every typed number in, or one of
// the words the format writes for the infinities and NaN.
bool isRealText(const QString& text)
{
    static const QStringList kWords = {QStringLiteral("nan"),      QStringLiteral("+nan"),      QStringLiteral("-nan"),
                                       QStringLiteral("inf"),      QStringLiteral("+inf"),      QStringLiteral("-inf"),
                                       QStringLiteral("infinity"), QStringLiteral("+infinity"), QStringLiteral("-infinity")};
    const QString trimmed = text.trimmed();
    if (kWords.contains(trimmed, Qt::CaseInsensitive))
        return true;
    const TypedNumberReading reading = readTypedNumber(trimmed, TypedNumberForm::Real);
    // A number too large for a double is still a number (read as infinite).
    return reading || reading.refusal == TypedNumberRefusal::RealOutOfRange;
}

// <data> as Base64: its alphabet in groups of four, padded at the end only,
// blanks anywhere between. An unpadded or foreign text would otherwise read
// as less data, or none.
bool isBase64Text(QStringView text)
{
    qsizetype count = 0, padding = 0;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
                            || c == u'/';
        if (c == u'=')
            ++padding;
        else if (!letter || padding > 0)
            return false;
        ++count;
    }
    return count % 4 == 0 && padding <= 2;
}

} // namespace

Expected<void> checkXml(QByteArrayView bytes, const QString& fileName)
{
    // Each open container: a dictionary's key waiting for its value, and the
    // key the container itself lies under (for the values of a list).
    struct Frame {
        bool dictionary = false;
        QString under;
        bool keyed = false;
        QString key;
        qint64 keyLine = 0;
        bool keyWaits = false;
    };
    QList<Frame> stack;
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), bytes.size()));
    int depth = 0;
    const auto loneKey = [&](const Frame& frame) {
        return unexpected(QStringLiteral("%1: the key \"%2\" has no value").arg(lineOf(frame.keyLine, fileName), frame.key));
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // plist, then each array or dict level, then the value element
            if (++depth > kMaxDepth + 2)
                return unexpected(QStringLiteral("XML property list line %1: elements nest deeper than %2 levels")
                                      .arg(reader.lineNumber()).arg(kMaxDepth));
            const auto name = reader.name();
            const qint64 line = reader.lineNumber();
            if (name == QLatin1String("plist"))
                break;
            if (name == QLatin1String("key") && !stack.isEmpty() && stack.last().dictionary) {
                Frame& frame = stack.last();
                if (frame.keyWaits)
                    return loneKey(frame);
                frame.key = reader.readElementText();
                frame.keyLine = line;
                frame.keyWaits = true;
                --depth;
                break;
            }
            // The key this value lies under: its dictionary's, or its list's own.
            QString under;
            bool keyed = false;
            if (!stack.isEmpty()) {
                Frame& parent = stack.last();
                // A dictionary's value comes after its key (libplist would
                // refuse the whole list without saying where).
                if (parent.dictionary && !parent.keyWaits)
                    return unexpected(QStringLiteral("%1: a <%2> in the dictionary %3 has no key")
                                          .arg(lineOf(line, fileName), name.toString(), underKey(parent.under, parent.keyed)));
                keyed = parent.dictionary ? parent.keyWaits : parent.keyed;
                under = parent.dictionary ? parent.key : parent.under;
                parent.keyWaits = false;
            }
            if (name == QLatin1String("dict") || name == QLatin1String("array")) {
                Frame frame;
                frame.dictionary = name == QLatin1String("dict");
                frame.under = under;
                frame.keyed = keyed;
                stack.append(frame);
                break;
            }
            const bool isInteger = name == QLatin1String("integer"), isReal = name == QLatin1String("real");
            const bool isData = name == QLatin1String("data"), isDate = name == QLatin1String("date");
            if (!isInteger && !isReal && !isData && !isDate)
                break;
            const QString text = reader.readElementText();
            --depth;
            if (reader.hasError())
                break;
            const QString where = lineOf(line, fileName) + QStringLiteral(": ") + quoted(text.trimmed()) + QLatin1Char(' ')
                                  + underKey(under, keyed);
            if (isInteger && !isIntegerText(text))
                return unexpected(where + QStringLiteral(" is not an integer"));
            if (isInteger && !integerTextFits(text))
                return unexpected(where + QStringLiteral(" is ") + kOutOfRange);
            if (isReal && !isRealText(text))
                return unexpected(where + QStringLiteral(" is not a real number"));
            if (isData && !isBase64Text(text))
                return unexpected(where + QStringLiteral(" is not data in Base64"));
            if (isDate && !dateTextIsOfTheForm(text))
                return unexpected(where + QStringLiteral(" is not a date of the form YYYY-MM-DDTHH:MM:SSZ (in UTC, to the second)"));
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if ((reader.name() == QLatin1String("dict") || reader.name() == QLatin1String("array")) && !stack.isEmpty()) {
                if (stack.last().keyWaits)
                    return loneKey(stack.last());
                stack.removeLast();
            }
            break;
        case QXmlStreamReader::DTD:
            // libplist knows only the predefined entities and character
            // references: an entity the document type declares, once used,
            // would leave only "not a valid XML property list". It is named
            // with its line instead.
            for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations()) {
                const QByteArray use = '&' + entity.name().toUtf8() + ';';
                const qsizetype at = QByteArrayView(bytes).indexOf(use, reader.characterOffset());
                if (at >= 0)
                    return unexpected(QStringLiteral("XML property list line %1: it uses the entity \"%2\" that its document "
                                                     "type declares; a property list can hold only the predefined entities "
                                                     "and character references")
                                          .arg(QByteArrayView(bytes).first(at).count('\n') + 1)
                                          .arg(QString::fromUtf8(use)));
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return unexpected(QStringLiteral("XML property list line %1, column %2: %3")
                              .arg(reader.lineNumber()).arg(reader.columnNumber()).arg(reader.errorString()));
    return {};
}

Expected<QByteArray> xmlInUtf8(QByteArrayView bytes, QString* encoding)
{
    // The name the declaration gives, read in the 8-bit form every encoding
    // but UTF-16 and UTF-32 shares with ASCII.
    static const QRegularExpression declared(QStringLiteral(R"(^<\?xml[^>]*?\sencoding\s*=\s*["']([^"']*)["'])"));
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes, u'<');
    QString name;
    if (!marked) {
        const QString head = QString::fromLatin1(bytes.first(std::min<qsizetype>(bytes.size(), 200)));
        name = declared.match(head).captured(1);
        const QString plain = name.toLower();
        if (name.isEmpty() || plain == QLatin1String("utf-8") || plain == QLatin1String("utf8")) {
            if (encoding)
                *encoding = QStringLiteral("UTF-8");
            return QByteArray(bytes.data(), bytes.size());
        }
    }
    QStringDecoder decoder = marked ? QStringDecoder(*marked, QStringConverter::Flag::Stateless)
                                    : QStringDecoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return unexpected(QStringLiteral("its declaration names the encoding \"%1\", which cannot be read").arg(name));
    if (marked)
        name = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
    // The byte-order mark is dropped as the text is decoded.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return unexpected(QStringLiteral("it is not valid %1 text").arg(name));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The text now is UTF-8, and says so: the declaration's encoding is
    // given the new name, in place, so every line stays where it was.
    if (const QRegularExpressionMatch match = declared.match(text); match.hasMatch())
        text.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("UTF-8"));
    if (encoding)
        *encoding = name;
    return text.toUtf8();
}

} // namespace kx::ns::plistcheck
