// Values come back from our reader and writers as they were, read by python's
// plistlib: dates of any year from 1 to 9999 (with their fractions in
// binary), strings with carriage returns and the characters only binary
// carries, reals by their bits. What a format cannot hold is refused with its
// place, never written changed.

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

using namespace kx::ns;

namespace {

class PropertyListValuesTest : public kxtest::SandboxTest {
protected:
    QString python(const QString& script, const QStringList& arguments)
    {
        const auto result = kxtest::plistlib::run(script, arguments);
        EXPECT_TRUE(result.ok()) << result;
        return result.outText();
    }
    QString path(const QString& name) { return sandbox().path(name); }
};

// Each date of the file as plistlib reads it, one line each, and in binary
// files also the bits of the real the file holds (found through the offset
// table, so no other bytes pass for a date).
constexpr const char* kDates = R"PY(
import struct
def raw_dates(data):
    if not data.startswith(b'bplist00'): return []
    size, ref, count, top, table = struct.unpack('>6xBBQQQ', data[-32:])
    found = []
    for i in range(count):
        at = int.from_bytes(data[table + i * size: table + (i + 1) * size], 'big')
        if data[at] == 0x33: found.append(data[at + 1: at + 9].hex())
    return sorted(found)
for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    print(' '.join(d.isoformat() for d in plistlib.loads(data)), *raw_dates(data))
)PY";

TEST_F(PropertyListValuesTest, DatesOfEveryYearComeBackAsTheyWere)
{
    // Years beyond 2^31 seconds from 2001 both ways, the edges of that range,
    // and the first and last second of the years 1 to 9999.
    const QString whole = QStringLiteral(
        "[datetime.datetime(1, 1, 1), datetime.datetime(1800, 6, 1, 12), datetime.datetime(1900, 1, 1), "
        "datetime.datetime(1901, 12, 13, 20, 45, 52), datetime.datetime(1932, 12, 13, 20, 45, 51), "
        "datetime.datetime(2038, 1, 19, 3, 14, 8), datetime.datetime(2069, 1, 19, 3, 14, 8), "
        "datetime.datetime(2100, 1, 1), datetime.datetime(9999, 12, 31, 23, 59, 59)]");
    const QString fractions = QStringLiteral(
        "[datetime.datetime(1, 1, 1, 0, 0, 0, 500000), datetime.datetime(1900, 1, 1, 0, 0, 0, 250000), "
        "datetime.datetime(2001, 1, 1, 0, 0, 0, 1), datetime.datetime(9999, 12, 31, 23, 59, 59, 999000)]");
    ASSERT_TRUE(kxtest::plistlib::write({{path("whole.plist"), whole, kxtest::plistlib::Format::Xml},
                                         {path("whole.bplist"), whole, kxtest::plistlib::Format::Binary},
                                         {path("fractions.bplist"), fractions, kxtest::plistlib::Format::Binary}}));
    struct Case { const char* file; bool xmlHoldsIt; };
    for (const Case c : {Case{"whole.plist", true}, Case{"whole.bplist", true}, Case{"fractions.bplist", false}}) {
        SCOPED_TRACE(c.file);
        const QString in = path(QString::fromLatin1(c.file));
        auto read = PropertyListFile::read(in);
        ASSERT_TRUE(read) << read.error()->localizedDescription().toStdString();
        const QString expected = python(kDates, {in});
        // Written in the file's format, and in binary from XML: the same dates, the same bits.
        const QString binary = in + QStringLiteral(".out.bplist");
        ASSERT_TRUE(PropertyListFile::write(**read, binary, true, PropertyListFormat::Binary));
        QString binaryDates = python(kDates, {binary});
        if (in.endsWith(QLatin1String(".bplist")))
            EXPECT_EQ(binaryDates, expected);
        else
            EXPECT_TRUE(binaryDates.startsWith(expected.trimmed() + QLatin1Char(' '))) << binaryDates.toStdString();
        const QString xml = in + QStringLiteral(".out.plist");
        auto written = PropertyListFile::write(**read, xml, true, PropertyListFormat::XML);
        if (!c.xmlHoldsIt) {
            // XML holds a date to the second: a fraction is refused, not dropped.
            ASSERT_FALSE(written);
            EXPECT_TRUE(written.error()->localizedDescription().contains(
                QStringLiteral("the root object, element 0 is a date with a fraction of a second")))
                << written.error()->localizedDescription().toStdString();
            continue;
        }
        ASSERT_TRUE(written) << written.error()->localizedDescription().toStdString();
        EXPECT_EQ(python(kDates, {xml}).trimmed().section(QLatin1Char(' '), 0, 8), expected.trimmed().section(QLatin1Char(' '), 0, 8));
        QFile text(xml);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QByteArray bytes = text.readAll();
        EXPECT_TRUE(bytes.contains("<date>0001-01-01T00:00:00Z</date>")) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains("<date>9999-12-31T23:59:59Z</date>")) << bytes.toStdString();
    }
    // A date the XML form has no year for is refused there; binary holds it.
    auto far = Array::make({Date::withTimeIntervalSinceReferenceDate(-63113904001.0),
                            Date::withTimeIntervalSinceReferenceDate(1e300)});
    auto xml = PropertyListSerialization::dataWithPropertyList(far.get(), PropertyListFormat::XML);
    ASSERT_FALSE(xml);
    EXPECT_TRUE(xml.error()->localizedDescription().contains(QStringLiteral("element 0 is a date of -63113904001 seconds from 2001, "
                                                                            "outside the years 1 to 9999")))
        << xml.error()->localizedDescription().toStdString();
    auto binary = PropertyListSerialization::dataWithPropertyList(far.get(), PropertyListFormat::Binary);
    ASSERT_TRUE(binary);
    auto back = PropertyListSerialization::propertyListWithData(*binary);
    ASSERT_TRUE(back);
    EXPECT_TRUE((*back)->isEqual(far.get()));
    // Such a date is no moment of any clock.
    EXPECT_FALSE(Date::withTimeIntervalSinceReferenceDate(1e300)->toDateTime().isValid());
    EXPECT_FALSE(Date::withTimeIntervalSinceReferenceDate(std::numeric_limits<double>::quiet_NaN())->toDateTime().isValid());
}

// An XML date is read in the format's one form or refused with its line,
// never read as another date.
TEST_F(PropertyListValuesTest, AnXmlDateOfAnotherFormIsRefusedWithItsLine)
{
    struct Case { const char* text; bool read; };
    for (const Case c : {Case{"2000-02-29T23:59:59Z", true}, Case{"0001-01-01T00:00:00Z", true},
                         Case{"2001-01-01T00:00:00.5Z", false}, Case{"2001-02-29T00:00:00Z", false},
                         Case{"10000-01-01T00:00:00Z", false}, Case{"2001-01-01T00:00:00+01:00", false},
                         Case{"2001-01-01T24:00:00Z", false}, Case{"0000-01-01T00:00:00Z", false},
                         Case{"2001-01-01", false}}) {
        SCOPED_TRACE(c.text);
        const QByteArray xml = QByteArray("<plist version=\"1.0\">\n<array>\n<date>") + c.text + "</date>\n</array>\n</plist>\n";
        auto read = PropertyListSerialization::propertyListWithData(xml);
        if (c.read) {
            ASSERT_TRUE(read);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error()->localizedDescription().contains(
            QStringLiteral("line 3: \"%1\" at the top level is not a date of the form YYYY-MM-DDTHH:MM:SSZ").arg(QLatin1String(c.text))))
            << read.error()->localizedDescription().toStdString();
    }
}

// An XML value's text is read only in the form macOS reads it: anything
// else is refused naming the file, the line, the text and the key it lies
// under, never read as the number or data it begins with. So is a key with
// no value, which a save would otherwise drop.
TEST_F(PropertyListValuesTest, AnXmlTextThatIsNoValueIsRefusedNamingItsKey)
{
    struct Case { const char* body; const char* refusal; };
    const Case cases[] = {
        {"<key>KXWord</key>\n<integer>12abc</integer>", "Info.plist, line 5: \"12abc\" under KXWord is not an integer"},
        {"<key>KXWord</key>\n<integer>1.5</integer>", "line 5: \"1.5\" under KXWord is not an integer"},
        {"<key>KXWord</key>\n<integer></integer>", "line 5: \"\" under KXWord is not an integer"},
        {"<key>KXWord</key>\n<integer>0x</integer>", "\"0x\" under KXWord is not an integer"},
        {"<key>KXReal</key>\n<real>1,5</real>", "Info.plist, line 5: \"1,5\" under KXReal is not a real number"},
        {"<key>KXReal</key>\n<real>abc</real>", "line 5: \"abc\" under KXReal is not a real number"},
        {"<key>KXReal</key>\n<real/>", "line 5: \"\" under KXReal is not a real number"},
        {"<key>KXData</key>\n<data>AAE</data>", "line 5: \"AAE\" under KXData is not data in Base64"},
        {"<key>KXData</key>\n<data>AA=E</data>", "\"AA=E\" under KXData is not data in Base64"},
        {"<key>KXData</key>\n<data>AA*E</data>", "\"AA*E\" under KXData is not data in Base64"},
        {"<key>KXWhen</key>\n<date>2001-01-01T00:00:00.5Z</date>",
         "line 5: \"2001-01-01T00:00:00.5Z\" under KXWhen is not a date of the form YYYY-MM-DDTHH:MM:SSZ"},
        {"<key>KXList</key>\n<array><string>a</string>\n<integer>7 apples</integer></array>",
         "line 6: \"7 apples\" under KXList is not an integer"},
        {"<key>KXFirst</key>\n<string>a</string>\n<key>KXLonely</key>\n", "Info.plist, line 6: the key \"KXLonely\" has no value"},
        {"<key>KXLonely</key>\n<key>KXNext</key>\n<true/>", "Info.plist, line 4: the key \"KXLonely\" has no value"},
        {"<key>KXInner</key>\n<dict>\n<string>no key</string>\n</dict>", "Info.plist, line 6: a <string> in the dictionary under KXInner has no key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const QString file = path(QStringLiteral("Info.plist"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n") + c.body
                  + "\n</dict>\n</plist>\n");
        out.close();
        auto read = PropertyListFile::read(file);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error()->code(), Error::kPropertyListReadCorruptError);
        EXPECT_TRUE(read.error()->localizedDescription().contains(QString::fromUtf8(c.refusal)))
            << read.error()->localizedDescription().toStdString();
    }

    // What macOS reads, this reads: signs, hex, blanks around a number,
    // the words of the infinities and NaN, Base64 across lines, empty data.
    const QByteArray xml = "<plist version=\"1.0\"><array>"
                           "<integer> 0x1F </integer><integer>+5</integer><integer>-0</integer>"
                           "<real>-2.5e-3</real><real>.5</real><real>+infinity</real><real>-nan</real><real>7.</real>"
                           "<data>\n\tAAEC\n\tAAE=\n</data><data></data><data/>"
                           "</array></plist>";
    auto read = PropertyListSerialization::propertyListWithData(xml);
    ASSERT_TRUE(read) << read.error()->localizedDescription().toStdString();
    const auto* array = dynamic_cast<const Array*>(read->get());
    ASSERT_TRUE(array);
    ASSERT_EQ(array->count(), 11);
    EXPECT_EQ(dynamic_cast<const Number*>(array->objectAtIndex(0).get())->longLongValue(), 31);
    EXPECT_EQ(dynamic_cast<const Number*>(array->objectAtIndex(1).get())->longLongValue(), 5);
    EXPECT_EQ(dynamic_cast<const Number*>(array->objectAtIndex(3).get())->doubleValue(), -2.5e-3);
    EXPECT_EQ(dynamic_cast<const Data*>(array->objectAtIndex(8).get())->bytes(), QByteArray("\x00\x01\x02\x00\x01", 5));
    EXPECT_TRUE(dynamic_cast<const Data*>(array->objectAtIndex(9).get())->bytes().isEmpty());
}

// An XML list is read in the encoding its byte-order mark names, else its
// declaration: every character comes back, whatever the encoding. One
// that cannot be decoded is refused by its name.
TEST_F(PropertyListValuesTest, AnXmlListIsReadInItsOwnEncoding)
{
    const QString text = QStringLiteral("caf\u00E9 \u00FC\u00DF");
    const QString wide = QStringLiteral("caf\u00E9 \u4E2D \U0001F600");
    const auto document = [](const QString& encoding, const QString& value) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
                              "<key>KX\u00C9t\u00E9</key>\n<string>%2</string>\n</dict>\n</plist>\n")
            .arg(encoding, value);
    };
    const auto encoded = [](QStringConverter::Encoding encoding, const QString& xml, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(xml));
    };
    struct Case { const char* name; QByteArray bytes; QString value; };
    const Case cases[] = {
        {"Latin-1 by its declaration", encoded(QStringConverter::Latin1, document(QStringLiteral("ISO-8859-1"), text), false), text},
        {"Windows-1252 by its declaration", QByteArray(document(QStringLiteral("windows-1252"), text).toLatin1()), text},
        {"UTF-8 with a byte-order mark", encoded(QStringConverter::Utf8, document(QStringLiteral("UTF-8"), wide), true), wide},
        {"UTF-16 little-endian with its mark", encoded(QStringConverter::Utf16LE, document(QStringLiteral("UTF-16"), wide), true), wide},
        {"UTF-16 big-endian with its mark", encoded(QStringConverter::Utf16BE, document(QStringLiteral("UTF-16"), wide), true), wide},
        {"UTF-32 with its mark", encoded(QStringConverter::Utf32LE, document(QStringLiteral("UTF-32"), wide), true), wide},
        {"UTF-16 with no mark", encoded(QStringConverter::Utf16BE, document(QStringLiteral("UTF-16"), wide), false), wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = PropertyListSerialization::propertyListWithData(c.bytes);
        ASSERT_TRUE(read) << read.error()->localizedDescription().toStdString();
        const auto* dictionary = dynamic_cast<const Dictionary*>(read->get());
        ASSERT_TRUE(dictionary);
        const auto* value = dynamic_cast<const String*>(dictionary->borrowObjectForKey(QStringLiteral("KX\u00C9t\u00E9")));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->value(), c.value);
        EXPECT_TRUE(PropertyListSerialization::duplicateKeys(c.bytes).isEmpty());
    }
    EXPECT_EQ(PropertyListSerialization::xmlEncoding(cases[0].bytes), QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(PropertyListSerialization::xmlEncoding(cases[3].bytes), QStringLiteral("UTF-16LE"));

    auto unknown = PropertyListSerialization::propertyListWithData(document(QStringLiteral("x-no-such-encoding"), text).toLatin1());
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(unknown.error()->localizedDescription().contains(
        QStringLiteral("its declaration names the encoding \"x-no-such-encoding\", which cannot be read")))
        << unknown.error()->localizedDescription().toStdString();
}

// A carriage return written raw inside an XML string is kept as macOS keeps
// it (XML's own rule would make it a line feed), and written as &#13;.
TEST_F(PropertyListValuesTest, ARawCarriageReturnInAnXmlStringIsKept)
{
    const QByteArray xml = "<plist version=\"1.0\"><dict><key>KX\rCR</key><string>a\rb\r\nc</string></dict></plist>";
    auto read = PropertyListSerialization::propertyListWithData(xml);
    ASSERT_TRUE(read) << read.error()->localizedDescription().toStdString();
    const auto* dictionary = dynamic_cast<const Dictionary*>(read->get());
    ASSERT_TRUE(dictionary);
    const auto* value = dynamic_cast<const String*>(dictionary->borrowObjectForKey(QStringLiteral("KX\rCR")));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->value(), QStringLiteral("a\rb\r\nc"));
    auto written = PropertyListSerialization::dataWithPropertyList(read->get(), PropertyListFormat::XML);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->contains("<string>a&#13;b&#13;\nc</string>")) << written->toStdString();
    EXPECT_FALSE(written->contains('\r'));
}

// A text as plistlib reads it: its code points, so a changed line end shows.
constexpr const char* kCodePoints = R"PY(
for name in sys.argv[1:]:
    value = plistlib.load(open(name, 'rb'))
    print(' '.join('%s=%s' % (','.join('%x' % ord(c) for c in k), ','.join('%x' % ord(c) for c in v)) for k, v in value.items()))
)PY";

TEST_F(PropertyListValuesTest, StringsComeBackWithEveryCharacterOrAreRefusedNamingTheKey)
{
    struct Case { const char* name; QString text; bool xmlHoldsIt; bool binaryHoldsIt; };
    const Case cases[] = {
        {"carriage return", QStringLiteral("a\rb"), true, true},
        {"CR LF", QStringLiteral("c\r\nd"), true, true},
        {"CR alone at the end", QStringLiteral("e\r"), true, true},
        {"other planes", QStringLiteral("\U0001F600 \U0002A6D6 \U000E0001 \U0010FFFD"), true, true},
        {"a control XML forbids", QStringLiteral("bell\u0007"), false, true},
        {"escape", QStringLiteral("\u001B[0m"), false, true},
        {"U+FFFE", QStringLiteral("x\uFFFEy"), false, true},
        {"U+FFFF", QStringLiteral("x\uFFFF"), false, true},
        {"lone high surrogate", QString(QChar(0xD800)) + QStringLiteral("z"), false, false},
        {"lone low surrogate", QStringLiteral("z") + QString(QChar(0xDC00)), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As a value and as a key.
        auto root = Dictionary::make({{QStringLiteral("K"), String::make(c.text)}, {c.text, String::make(QStringLiteral("v"))}});
        for (const PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            SCOPED_TRACE(format == PropertyListFormat::XML ? "XML" : "binary");
            const QString out = path(QStringLiteral("strings-%1").arg(int(format)));
            auto written = PropertyListFile::write(*root, out, true, format);
            if (!(format == PropertyListFormat::XML ? c.xmlHoldsIt : c.binaryHoldsIt)) {
                ASSERT_FALSE(written);
                EXPECT_TRUE(written.error()->localizedDescription().contains(QStringLiteral("the root object, key \"K\"")))
                    << written.error()->localizedDescription().toStdString();
                continue;
            }
            ASSERT_TRUE(written) << written.error()->localizedDescription().toStdString();
            QString points;
            for (const char32_t point : c.text.toUcs4())
                points += (points.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(uint(point), 16);
            EXPECT_EQ(python(kCodePoints, {out}), QStringLiteral("4b=%1 %1=76\n").arg(points));
            auto back = PropertyListFile::read(out);
            ASSERT_TRUE(back);
            EXPECT_TRUE((*back)->isEqual(root.get()));
        }
    }
}

// A binary list's string that this reader cannot read as it is (half of a
// character, a byte beyond ASCII in an ASCII string) is refused
// naming the key it lies under, never read as another text.
TEST_F(PropertyListValuesTest, ABinaryStringThatCannotBeReadAsItIsIsRefusedNamingItsKey)
{
    struct Case { const char* name; const char* text; const char* from; const char* to; const char* refusal; };
    const Case cases[] = {
        {"lone high surrogate", "x\\u00e9y", "00e9", "d800", "the string under KXName holds a lone surrogate, half of a character"},
        {"lone low surrogate", "x\\u00e9y", "00e9", "dc00", "the string under KXName holds a lone surrogate"},
        {"a byte beyond ASCII", "abc", "616263", "61e963", "the string under KXName is marked ASCII and holds the byte 0xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("string.bplist"));
        python(QStringLiteral("data = plistlib.dumps({'KXName': ['%1']}, fmt=plistlib.FMT_BINARY)\n"
                              "old, new = bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])\n"
                              "assert data.count(old) == 1\n"
                              "open(sys.argv[1], 'wb').write(data.replace(old, new))\n")
                   .arg(QLatin1String(c.text)),
               {file, QLatin1String(c.from), QLatin1String(c.to)});
        auto read = PropertyListFile::read(file);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error()->localizedDescription().contains(QLatin1String(c.refusal)))
            << read.error()->localizedDescription().toStdString();
    }
}

// A binary list's string may hold U+0000: it opens with it (and with the
// lists' other values); a save, which neither format's writer can make hold
// it whole, is refused naming the key.
TEST_F(PropertyListValuesTest, ABinaryStringWithUPlus0000OpensAndItsSaveIsRefusedNamingTheKey)
{
    const QString file = path(QStringLiteral("nul.bplist"));
    python(QStringLiteral("open(sys.argv[1], 'wb').write(plistlib.dumps({'KXName': ['a\\x00c', '\\x00\\u00e9'], 'KXNumber': 7},"
                          " fmt=plistlib.FMT_BINARY))\n"),
           {file});
    auto read = PropertyListFile::read(file, PropertyListMutability::MutableContainersAndLeaves);
    ASSERT_TRUE(read) << read.error()->localizedDescription().toStdString();
    const auto* dictionary = dynamic_cast<const Dictionary*>(read->get());
    ASSERT_TRUE(dictionary);
    const auto* names = dynamic_cast<const Array*>(dictionary->borrowObjectForKey(QStringLiteral("KXName")));
    ASSERT_TRUE(names);
    EXPECT_EQ(dynamic_cast<const String*>(names->objectAtIndex(0).get())->value(), QString::fromUtf16(u"a\0c", 3));
    EXPECT_EQ(dynamic_cast<const String*>(names->objectAtIndex(1).get())->value(), QString::fromUtf16(u"\0\u00e9", 2));
    EXPECT_EQ(dynamic_cast<const Number*>(dictionary->borrowObjectForKey(QStringLiteral("KXNumber")))->longLongValue(), 7);
    for (const PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        auto written = PropertyListSerialization::dataWithPropertyList(read->get(), format);
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error()->localizedDescription().contains(QStringLiteral("key \"KXName\"")))
            << written.error()->localizedDescription().toStdString();
        EXPECT_TRUE(written.error()->localizedDescription().contains(QStringLiteral("U+0000")))
            << written.error()->localizedDescription().toStdString();
    }
}

TEST_F(PropertyListValuesTest, RealsComeBackWithTheirBits)
{
    const std::uint64_t bits[] = {
        0x8000000000000000, // -0.0
        0x0000000000000001, // the least subnormal
        0x000FFFFFFFFFFFFF, // the greatest subnormal
        0x7FEFFFFFFFFFFFFF, // the greatest finite
        0x7FF0000000000000, 0xFFF0000000000000, // the infinities
        0x7FF8000000000000, 0xFFF8000000000000, // NaN and NaN with its sign
        0x3FB999999999999A, // 0.1
    };
    QList<Ref<Object>> reals;
    QStringList expected;
    for (const std::uint64_t b : bits) {
        reals.append(Number::withDouble(std::bit_cast<double>(b)));
        expected << QStringLiteral("%1").arg(b, 16, 16, QLatin1Char('0'));
    }
    const auto root = Array::make(reals);
    const QString script = QStringLiteral(
        "import struct\n"
        "for name in sys.argv[1:]: print(' '.join(struct.pack('>d', v).hex() for v in plistlib.load(open(name, 'rb'))))\n");
    for (const PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        SCOPED_TRACE(format == PropertyListFormat::XML ? "XML" : "binary");
        const QString out = path(QStringLiteral("reals-%1").arg(int(format)));
        ASSERT_TRUE(PropertyListFile::write(*root, out, true, format));
        EXPECT_EQ(python(script, {out}), expected.join(QLatin1Char(' ')) + QLatin1Char('\n'));
        // And through our reader and writer again.
        auto back = PropertyListFile::readArray(out);
        ASSERT_TRUE(back);
        ASSERT_TRUE(PropertyListFile::write(**back, out, true, format));
        EXPECT_EQ(python(script, {out}), expected.join(QLatin1Char(' ')) + QLatin1Char('\n'));
    }
    // A NaN's payload has no XML text: refused there, kept in binary.
    const auto payload = Array::make({Number::withDouble(std::bit_cast<double>(std::uint64_t(0x7FF8000000000001)))});
    auto xml = PropertyListSerialization::dataWithPropertyList(payload.get(), PropertyListFormat::XML);
    ASSERT_FALSE(xml);
    EXPECT_TRUE(xml.error()->localizedDescription().contains(QStringLiteral("element 0 is a NaN with the bits 7ff8000000000001")))
        << xml.error()->localizedDescription().toStdString();
    const QString out = path(QStringLiteral("payload.bplist"));
    ASSERT_TRUE(PropertyListFile::write(*payload, out, true, PropertyListFormat::Binary));
    EXPECT_EQ(python(script, {out}), QStringLiteral("7ff8000000000001\n"));
}

} // namespace
