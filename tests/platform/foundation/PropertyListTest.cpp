// Property lists against python3's plistlib: our XML and binary load there with
// the right types, and plistlib's own files load here; broken and hostile
// inputs are refused with one reason before libplist sees them.

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kx::ns;

namespace {

// Prints each plist file named as one typed line per value, depth-first, so
// both sides of the comparison are plain text; a line "--" ends each file.
constexpr const char* kDescribe = R"PY(
def walk(v, path):
    t = type(v).__name__
    if isinstance(v, dict):
        print(path, 'dict', ','.join(v.keys()))
        for k, x in v.items(): walk(x, path + '/' + k)
    elif isinstance(v, list):
        print(path, 'list', len(v))
        for i, x in enumerate(v): walk(x, path + '/' + str(i))
    elif isinstance(v, bytes): print(path, t, v.hex())
    elif isinstance(v, datetime.datetime): print(path, t, v.isoformat())
    else: print(path, t, repr(v))
for name in sys.argv[1:]:
    with open(name, 'rb') as f: walk(plistlib.load(f), '')
    print('--')
)PY";

// Writes the sample with plistlib: argument pairs of a path and "xml" or "binary".
constexpr const char* kMake = R"PY(
value = {
  'name': 'Sample & <Co>', 'count': 42, 'negative': -7, 'big': 2**40, 'ratio': 2.5,
  'yes': True, 'no': False, 'blob': b'\x00\x01\xfe', 'when': datetime.datetime(2020, 2, 29, 12, 30, 5),
  'nested': {'list': [1, 'two', {'deep': [True]}], 'empty': {}}, 'emptyList': [], 'unicode': 'caf\u00e9 \U0001F600',
}
for path, kind in zip(sys.argv[1::2], sys.argv[2::2]):
    fmt = plistlib.FMT_BINARY if kind == 'binary' else plistlib.FMT_XML
    with open(path, 'wb') as f: plistlib.dump(value, f, fmt=fmt, sort_keys=False)
)PY";

// Runs a script and returns what it printed. A failed run is recorded with a non-fatal EXPECT,
// since a fatal gtest assertion cannot be used in a function that returns a value; the caller then
// goes on with whatever output there was. The scripts use sys, plistlib and datetime without
// importing them and rely on run to supply these.
QString python(const QString& script, const QStringList& arguments)
{
    const auto result = kxtest::plistlib::run(script, arguments);
    EXPECT_TRUE(result.ok()) << result;
    return result.outText();
}

// Builds a new tree on each call, so two results can match by content but share no containers. Its
// keys, their order and its values have to stay in step with kMake and kSampleDescription; a
// change to one of the three needs the same change in the others.
Ref<Dictionary> sampleTree()
{
    // This list is mutable while the containers around it are not, so the writers meet both kinds
    // in one tree.
    auto inner = Array::makeMutable({Number::withInt(1), String::make("two"),
                                     Dictionary::make({{"deep", Array::make({Number::withBool(true)})}})});
    // The blob is given its length of 3 because it begins with a zero byte, where a plain C string
    // would end. The date is built in UTC because plistlib writes its datetimes as UTC; a local
    // time would shift the hour.
    return Dictionary::makeMutable({
        {"name", String::make("Sample & <Co>")},
        {"count", Number::withInteger(42)},
        {"negative", Number::withInt(-7)},
        {"big", Number::withLongLong(1LL << 40)},
        {"ratio", Number::withDouble(2.5)},
        {"yes", Number::withBool(true)},
        {"no", Number::withBool(false)},
        {"blob", Data::make(QByteArray("\x00\x01\xfe", 3))},
        {"when", Date::fromDateTime(QDateTime(QDate(2020, 2, 29), QTime(12, 30, 5), Qt::UTC))},
        {"nested", Dictionary::make({{"list", inner}, {"empty", Dictionary::make()}})},
        {"emptyList", Array::make()},
        {"unicode", String::make(QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80"))},
    });
}

// What kDescribe prints for sampleTree() and for kMake's value.
const QString kSampleDescription = QStringLiteral(
    " dict name,count,negative,big,ratio,yes,no,blob,when,nested,emptyList,unicode\n"
    "/name str 'Sample & <Co>'\n"
    "/count int 42\n"
    "/negative int -7\n"
    "/big int 1099511627776\n"
    "/ratio float 2.5\n"
    "/yes bool True\n"
    "/no bool False\n"
    "/blob bytes 0001fe\n"
    "/when datetime 2020-02-29T12:30:05\n"
    "/nested dict list,empty\n"
    "/nested/list list 3\n"
    "/nested/list/0 int 1\n"
    "/nested/list/1 str 'two'\n"
    "/nested/list/2 dict deep\n"
    "/nested/list/2/deep list 1\n"
    "/nested/list/2/deep/0 bool True\n"
    "/nested/empty dict \n"
    "/emptyList list 0\n"
    "/unicode str 'café 😀'\n");

// Checks a loaded root against the sample, first its key order and then its content. The ASSERT
// lines leave only this helper, not the test that called it, so a caller carries on after a fatal
// failure here.
void expectSampleTree(const Ref<Object>& root)
{
    auto dictionary = refCast<Dictionary>(root);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->keys(), sampleTree()->keys());
    EXPECT_TRUE(dictionary->isEqual(sampleTree().get()));
    // Numbers compare equal by value whatever their type code, so 42 read as the double 42.0 would
    // pass the comparison above. The checks that follow therefore look at the boolean flag and the
    // codes themselves.
    const auto number = [&](const char* key) { return refCast<Number>(dictionary->objectForKey(key)); };
    EXPECT_TRUE(number("yes")->isBoolean());
    EXPECT_FALSE(number("count")->isBoolean());
    EXPECT_STREQ(number("count")->objCType(), "q");
    // The sample tree makes this number with withInt, code "i", but a property list does not
    // record that width: integers come back as "q".
    EXPECT_STREQ(number("negative")->objCType(), "q");
    EXPECT_EQ(number("negative")->longLongValue(), -7);
    EXPECT_STREQ(number("ratio")->objCType(), "d");
}

// Adds nothing to SandboxTest but a suite name; the tests take their file paths from its
// sandbox().
class PropertyListTest : public kxtest::SandboxTest {};

} // namespace

TEST_F(PropertyListTest, OurXmlAndBinaryLoadInPlistlibWithTheRightTypes)
{
    const QString xml = sandbox().path("ours.plist");
    const QString binary = sandbox().path("ours.bplist");
    ASSERT_TRUE(PropertyListFile::write(*sampleTree(), xml, true, PropertyListFormat::XML));
    ASSERT_TRUE(PropertyListFile::write(*sampleTree(), binary, true, PropertyListFormat::Binary));
    // One run describes both files in the order given, and the script ends each with a line "--".
    // The expected text is thus the same description twice, which also shows that the XML and the
    // binary file hold the same values and types.
    EXPECT_EQ(python(kDescribe, {xml, binary}), kSampleDescription + "--\n" + kSampleDescription + "--\n");
}

TEST_F(PropertyListTest, PlistlibFilesLoadHere)
{
    const auto path = [this](const char* format) { return sandbox().path(QStringLiteral("theirs-%1.plist").arg(format)); };
    // The arguments go in pairs of path and kind, because the script steps through them two at a
    // time.
    python(kMake, {path("xml"), "xml", path("binary"), "binary"});
    for (const char* format : {"xml", "binary"}) {
        SCOPED_TRACE(format);
        auto root = PropertyListFile::read(path(format));
        // The result has to be tested before it is dereferenced; when the read failed, the error's
        // text goes into the test's output.
        ASSERT_TRUE(root) << root.error()->localizedDescription().toStdString();
        expectSampleTree(*root);
    }
    // Their reals have a point, whatever the locale the C library follows.
    kxtest::ranAgainInGerman();
}

TEST_F(PropertyListTest, XmlIsDeterministicAndFollowsInsertionOrder)
{
    // The two outputs come from two separately built trees, so equal bytes also show that nothing
    // depends on object addresses or on the identity of the tree.
    auto first = PropertyListSerialization::dataWithPropertyList(sampleTree().get(), PropertyListFormat::XML);
    auto second = PropertyListSerialization::dataWithPropertyList(sampleTree().get(), PropertyListFormat::XML);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_TRUE(first->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist"));

    // The keys are out of alphabetical order, so a writer that sorts them would fail. The empty
    // array shows the self-closing form, and 0.1 has no exact binary value, so it shows that a
    // real is written in its short form rather than with a tail of digits.
    auto small = Dictionary::make({{"b", String::make("x")}, {"a", Array::make()}, {"c", Number::withDouble(0.1)}});
    auto xml = PropertyListSerialization::dataWithPropertyList(small.get(), PropertyListFormat::XML);
    ASSERT_TRUE(xml);
    EXPECT_EQ(*xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>b</key>\n"
              "\t<string>x</string>\n"
              "\t<key>a</key>\n"
              "\t<array/>\n"
              "\t<key>c</key>\n"
              "\t<real>0.1</real>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST_F(PropertyListTest, MutableLoadsGiveMutableObjectsAtEveryDepth)
{
    const QString path = sandbox().path("theirs.plist");
    python(kMake, {path, "binary"});
    // The options form three steps: nothing mutable, then arrays and dictionaries, then strings
    // and data as well. Each row says what is expected of the containers and of the leaves.
    struct Case { PropertyListMutability options; bool containers; bool leaves; };
    for (const Case& c : {Case{PropertyListMutability::Immutable, false, false},
                          Case{PropertyListMutability::MutableContainers, true, false},
                          Case{PropertyListMutability::MutableContainersAndLeaves, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.options));
        auto root = PropertyListFile::readDictionary(path, c.options);
        ASSERT_TRUE(root);
        // These casts walk down nested, list, element 2 and deep, so that the check covers the
        // root and each container on the way to the deepest list. An option applied only to the
        // root would fail at the first step below it.
        auto nested = refCast<Dictionary>((*root)->objectForKey("nested"));
        auto list = refCast<Array>(nested->objectForKey("list"));
        auto deepest = refCast<Dictionary>(list->objectAtIndex(2));
        auto deepList = refCast<Array>(deepest->objectForKey("deep"));
        // The casts to Object* give the list's elements one common type, without which the braces
        // could not be deduced as a single initializer list.
        for (const Object* container : {static_cast<Object*>(root->get()), static_cast<Object*>(nested.get()),
                                        static_cast<Object*>(list.get()), static_cast<Object*>(deepest.get()),
                                        static_cast<Object*>(deepList.get())})
            EXPECT_EQ(container->isMutable(), c.containers) << container->className().toStdString();
        // Element 1 is the string "two" and blob is data, so both kinds of leaf are covered. With
        // MutableContainers they have to stay immutable although the list and dictionary that hold
        // them are not.
        EXPECT_EQ(list->objectAtIndex(1)->isMutable(), c.leaves);
        EXPECT_EQ((*root)->objectForKey("blob")->isMutable(), c.leaves);
        // Skipped for the immutable load, where addObject would throw.
        if (c.containers) {
            // A change deep inside is in the tree that gets written.
            deepList->addObject(String::make("added"));
            // The list is changed through its own handle, but the root is written. The new string
            // appears in the output only if the handle and the tree share one object.
            auto xml = PropertyListSerialization::dataWithPropertyList(root->get(), PropertyListFormat::XML);
            ASSERT_TRUE(xml);
            EXPECT_TRUE(xml->contains("<string>added</string>"));
        }
    }
}

TEST_F(PropertyListTest, WritingRefusesWhatAPropertyListCannotHold)
{
    // The reason is a part of the expected message, which names the place of the refused value by
    // its keys and element numbers. XML has to refuse each case; binaryHoldsIt says whether the
    // binary writer accepts it.
    struct Case { const char* name; Ref<Object> root; const char* reason; bool binaryHoldsIt; };
    // A dictionary holds an array that holds the dictionary again. The writer reports this as
    // nesting beyond 512 levels, so the depth limit is what ends the walk; without a limit it
    // would not end.
    auto cyclic = Dictionary::makeMutable();
    auto holder = Array::makeMutable();
    cyclic->setObject(holder, "holder");
    holder->addObject(cyclic);
    const Case cases[] = {
        {"null", Dictionary::make({{"a", Dictionary::make({{"gap", Null::null()}})}}), "the root object, key \"a\", key \"gap\" is of class NSNull", false},
        {"control character", Array::make({String::make(QStringLiteral("bell\u0007"))}), "element 0 holds the character U+0007", true},
        {"cycle", cyclic, "nests containers deeper than 512 levels", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto xml = PropertyListSerialization::dataWithPropertyList(c.root.get(), PropertyListFormat::XML);
        ASSERT_FALSE(xml);
        EXPECT_TRUE(xml.error()->localizedDescription().contains(c.reason)) << xml.error()->localizedDescription().toStdString();
        EXPECT_EQ(xml.error()->code(), Error::kPropertyListWriteInvalidError);
        // Binary property lists can carry any character; the rest fails there too.
        EXPECT_EQ(PropertyListSerialization::dataWithPropertyList(c.root.get(), PropertyListFormat::Binary).has_value(), c.binaryHoldsIt);
    }
    holder->removeAllObjects(); // break the cycle so the test does not leak
}

// A string is written whole or not at all: what is written reads back equal,
// as a value and as a key. XML cannot carry U+0000 (nor most control
// characters), and libplist's binary reader ends ASCII strings and keys at
// U+0000, so both writers refuse a NUL rather than cut the string there.
TEST_F(PropertyListTest, StringsReadBackWholeOrAreRefused)
{
    // Each format has its own expectation because they differ: the bell character is refused in
    // XML and kept in binary, while a NUL is refused by both.
    struct Case { const char* name; QString text; bool xmlHoldsIt; bool binaryHoldsIt; };
    // Texts with a NUL are made from UTF-16 with an explicit length, since a length found by
    // searching for the terminator would stop at the NUL. "before", the NUL and "after" are 6 + 1
    // + 5 = 12 units.
    const Case cases[] = {
        {"plain", QStringLiteral("Sample"), true, true},
        {"empty", QString(), true, true},
        {"markup", QStringLiteral("a & <b> ]]>"), true, true},
        {"line ends and tabs", QStringLiteral("one\ntwo\r\n\tthree"), true, true},
        {"beyond the basic plane", QStringLiteral("caf\u00e9 \U0001F600"), true, true},
        // A leading U+FEFF is the string's own character, not a byte order mark.
        {"leading zero-width no-break space", QStringLiteral("\uFEFForg.example"), true, true},
        {"bell", QStringLiteral("bell\u0007"), false, true},
        {"NUL inside", QString::fromUtf16(u"before\u0000after", 12), false, false},
        {"NUL alone", QString(QChar(0)), false, false},
        {"NUL at the end", QString::fromUtf16(u"end\u0000", 4), false, false},
        {"NUL in text beyond ASCII", QString::fromUtf16(u"caf\u00e9\u0000\u00e9", 6), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As a value beside another that matches it up to the first NUL, and as a key.
        const QString twin = c.text.contains(QChar(0)) ? c.text.section(QChar(0), 0, 0) + QString(QChar(0)) + QStringLiteral("twin")
                                                       : c.text + QStringLiteral(" twin");
        // The text is placed once in an array and once as a dictionary key, because a writer or
        // reader may handle the two by different paths.
        auto root = Dictionary::make({{QStringLiteral("value"), Array::make({String::make(c.text), String::make(twin)})},
                                      {QStringLiteral("keys"), Dictionary::make({{c.text, Number::withLongLong(1)}})}});
        for (const PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            SCOPED_TRACE(format == PropertyListFormat::XML ? "XML" : "binary");
            auto written = PropertyListSerialization::dataWithPropertyList(root.get(), format);
            const bool holds = format == PropertyListFormat::Binary ? c.binaryHoldsIt : c.xmlHoldsIt;
            if (!holds) {
                ASSERT_FALSE(written);
                EXPECT_TRUE(written.error()->localizedDescription().contains(QStringLiteral("holds the character U+")))
                    << written.error()->localizedDescription().toStdString();
                // A refused string leaves no data to read back, so the rest of the loop body does
                // not apply.
                continue;
            }
            ASSERT_TRUE(written) << written.error()->localizedDescription().toStdString();
            auto read = PropertyListSerialization::propertyListWithData(*written, PropertyListMutability::Immutable);
            ASSERT_TRUE(read) << read.error()->localizedDescription().toStdString();
            auto dictionary = refCast<Dictionary>(*read);
            ASSERT_TRUE(dictionary);
            auto values = refCast<Array>(dictionary->objectForKey(QStringLiteral("value")));
            ASSERT_TRUE(values);
            // A wrong count has to stop the test here, since objectAtIndex throws for an index out
            // of range.
            ASSERT_EQ(values->count(), 2u);
            EXPECT_EQ(refCast<String>(values->objectAtIndex(0))->value(), c.text);
            // The twin is checked as well, so a string that came back with its neighbour's value
            // would be noticed.
            EXPECT_EQ(refCast<String>(values->objectAtIndex(1))->value(), twin);
            auto keys = refCast<Dictionary>(dictionary->objectForKey(QStringLiteral("keys")));
            ASSERT_TRUE(keys);
            EXPECT_EQ(keys->keys(), QStringList{c.text});
        }
    }
}

TEST_F(PropertyListTest, AOneByteStringWithBytesBeyondAsciiIsRefusedNamingItsKey)
{
    // A binary file's one-byte strings are ASCII: bytes beyond it (here a
    // character of UTF-8 cut short at the string's end) are no text macOS
    // reads, and would be U+FFFD each, so the list is refused by its key.
    const QString path = sandbox().path("cut.bplist");
    // The replacement has the same four bytes of length as "1.ab", so the string's length mark and
    // the file's offsets stay valid and only the text is wrong. The script's assertion makes sure
    // that the pattern occurs once, so nothing else in the file is changed.
    python(R"PY(
data = plistlib.dumps({'version': '1.ab'}, fmt=plistlib.FMT_BINARY)
assert data.count(b'1.ab') == 1
open(sys.argv[1], 'wb').write(data.replace(b'1.ab', b'1.\xe2\x82'))
)PY",
           {path});
    auto root = PropertyListFile::read(path);
    ASSERT_FALSE(root);
    // The message names the key that leads to the string and the first byte outside ASCII, 0xe2,
    // not the 0x82 after it.
    EXPECT_TRUE(root.error()->localizedDescription().contains(
        QStringLiteral("the string under version is marked ASCII and holds the byte 0xe2")))
        << root.error()->localizedDescription().toStdString();
}

// Integers above 2^63 - 1 are unsigned in both formats: read from plistlib's
// files and written back, they stay the values they were, beside the signed
// extremes, in XML and binary alike.
TEST_F(PropertyListTest, IntegersAboveTheSignedRangeStayUnsignedThroughReadAndWrite)
{
    // This is Python source for the list, while expected is the same list as Python prints it. The
    // first two values need the unsigned range, and the third and fourth are the signed limits.
    const QString values = QStringLiteral("[2**63, 2**64 - 1, 2**63 - 1, -2**63, -1, 0]");
    const QString expected = QStringLiteral("[9223372036854775808, 18446744073709551615, 9223372036854775807, "
                                            "-9223372036854775808, -1, 0]");
    ASSERT_TRUE(kxtest::plistlib::write({{sandbox().path("xml.plist"), values, kxtest::plistlib::Format::Xml},
                                         {sandbox().path("binary.plist"), values, kxtest::plistlib::Format::Binary}}));
    for (const char* name : {"xml.plist", "binary.plist"}) {
        SCOPED_TRACE(name);
        auto read = PropertyListFile::readArray(sandbox().path(name));
        ASSERT_TRUE(read) << read.error()->localizedDescription().toStdString();
        // The descriptions are joined into the form in which Python prints a list, so one expected
        // text serves both our reader and plistlib.
        QStringList seen;
        for (const auto& element : (*read)->objects())
            seen << refCast<Number>(element)->description();
        EXPECT_EQ(QLatin1Char('[') + seen.join(QStringLiteral(", ")) + QLatin1Char(']'), expected);
        EXPECT_TRUE(refCast<Number>((*read)->objectAtIndex(1))->isUnsigned());
        EXPECT_EQ(refCast<Number>((*read)->objectAtIndex(1))->unsignedLongLongValue(), ~std::uint64_t(0));
        // Element 4 is -1, which has the same 64 bits as the 2^64 - 1 in element 1. Only the
        // signedness kept with the number tells them apart.
        EXPECT_FALSE(refCast<Number>((*read)->objectAtIndex(4))->isUnsigned());
        // Each input is written in both formats, which gives four combinations of source and
        // target. The second input writes over the files of the first, as the names depend only on
        // the format.
        for (const PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            const QString out = sandbox().path(QStringLiteral("out-%1").arg(int(format)));
            ASSERT_TRUE(PropertyListFile::write(**read, out, true, format));
            // plistlib judges the written file first, so an error that our writer and reader share
            // could not cancel itself out; our own reader follows.
            EXPECT_EQ(python(QStringLiteral("print(plistlib.load(open(sys.argv[1], 'rb')))"), {out}), expected + "\n");
            auto again = PropertyListFile::readArray(out);
            ASSERT_TRUE(again);
            EXPECT_TRUE((*again)->isEqual(read->get()));
        }
    }
}

// A key given more than once in one dictionary: the reader keeps the last
// value, and each such key is named with its dictionary's place, in XML
// (written by hand, as no writer makes it) and in binary (plistlib's file
// with two keys bent into others).
TEST_F(PropertyListTest, KeysGivenMoreThanOnceAreNamedWithTheirPlace)
{
    const QByteArray xml = "<plist version=\"1.0\"><dict>\n"
                           "<key>name</key><string>one</string>\n"
                           "<key>inner</key><dict><key>x</key><integer>1</integer><key>x</key><integer>2</integer><key>x</key><integer>3</integer></dict>\n"
                           "<key>list</key><array><dict><key>k</key><true/><key>k</key><false/></dict></array>\n"
                           "<key>name</key><string>two</string>\n"
                           "</dict></plist>\n";
    // Places are written here with slashes, a list position being a step like any other, as in
    // "/list/0". The inner dictionaries are reported before the top level, which ends last.
    EXPECT_EQ(PropertyListSerialization::duplicateKeys(xml),
              (QStringList{
                  "The key \"x\" appears 3 times in the dictionary at \"/inner\" (the last on line 3); only its last value is kept.",
                  "The key \"k\" appears 2 times in the dictionary at \"/list/0\" (the last on line 4); only its last value is kept.",
                  "The key \"name\" appears 2 times in the dictionary at the top level (the last on line 5); only its last value is kept.",
              }));
    auto fromXml = PropertyListSerialization::propertyListWithData(xml);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(refCast<Dictionary>(*fromXml)->stringValueForKey("name"), QStringLiteral("two"));

    const QString binary = sandbox().path("duplicates.bplist");
    // Each replacement keeps the length, so the offsets in the file stay valid. Changing d to c
    // makes the inner dictionary hold c twice, with 1 and then 2; changing e to a makes the top
    // level hold a twice, with 1 and then 3.
    python(R"PY(
data = plistlib.dumps({'a': 1, 'b': {'c': 1, 'd': 2}, 'e': 3}, fmt=plistlib.FMT_BINARY, sort_keys=False)
for old, new in ((b'\x51d', b'\x51c'), (b'\x51e', b'\x51a')):
    assert data.count(old) == 1
    data = data.replace(old, new)
open(sys.argv[1], 'wb').write(data)
)PY", {binary});
    QFile file(binary);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A binary file has no lines, so its messages leave out the part about the last line.
    EXPECT_EQ(PropertyListSerialization::duplicateKeys(bytes),
              (QStringList{"The key \"c\" appears 2 times in the dictionary at \"/b\"; only its last value is kept.",
                           "The key \"a\" appears 2 times in the dictionary at the top level; only its last value is kept."}));
    auto fromBinary = PropertyListSerialization::propertyListWithData(bytes);
    ASSERT_TRUE(fromBinary);
    auto top = refCast<Dictionary>(*fromBinary);
    // The value 3 first belonged to e and the 2 below to d, so these two show that the later entry
    // wins in binary as it does in XML.
    EXPECT_EQ(refCast<Number>(top->objectForKey("a"))->longLongValue(), 3);
    EXPECT_EQ(refCast<Number>(refCast<Dictionary>(top->objectForKey("b"))->objectForKey("c"))->longLongValue(), 2);

    // Nothing to say of a file without them, nor of one that does not read.
    auto plain = PropertyListSerialization::dataWithPropertyList(sampleTree().get(), PropertyListFormat::Binary);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(PropertyListSerialization::duplicateKeys(*plain).isEmpty());
    EXPECT_TRUE(PropertyListSerialization::duplicateKeys("<plist><dict><key>a</dict></plist>").isEmpty());
}

TEST_F(PropertyListTest, ReadingRefusesBrokenAndHostileInput)
{
    const QString dir = sandbox().scratch();
    // Broken and hostile files, each made by plistlib and then bent.
    python(R"PY(
import os
d = sys.argv[1]
def put(name, data):
    open(os.path.join(d, name), 'wb').write(data)
good = plistlib.dumps({'a': [1, 2, 3]}, fmt=plistlib.FMT_BINARY)
put('truncated', good[:-5])
# the trailer's top object beyond the object count
put('top', good[:-16] + (99).to_bytes(8, 'big') + good[-8:])
deep = []
cur = deep
for i in range(600):
    nxt = []
    cur.append(nxt)
    cur = nxt
put('deep.bin', plistlib.dumps(deep, fmt=plistlib.FMT_BINARY))
put('deep.xml', b'<plist version="1.0">' + b'<array>' * 600 + b'</array>' * 600 + b'</plist>')
# 40 arrays, each holding the next twice: 2**40 objects once expanded
objs = [bytes([0xA2, i + 1, i + 1]) for i in range(40)] + [bytes([0x10, 7])]
body = b'bplist00'
offsets = []
for o in objs:
    offsets.append(len(body)); body += o
table = len(body)
body += bytes(offsets)
body += bytes(6) + bytes([1, 1]) + len(objs).to_bytes(8, 'big') + (0).to_bytes(8, 'big') + table.to_bytes(8, 'big')
put('bomb', body)
# an array that holds itself
body = b'bplist00' + bytes([0xA1, 0])
put('cycle', body + bytes([8]) + bytes(6) + bytes([1, 1]) + (1).to_bytes(8, 'big') + (0).to_bytes(8, 'big') + (10).to_bytes(8, 'big'))
put('notxml', b'<plist><dict><key>a</dict></plist>')
put('cut.xml', b'<?xml version="1.0"?>\n<plist version="1.0">\n<dict><key>A</key>')
put('entity.xml', b'<?xml version="1.0"?>\n<!DOCTYPE plist [<!ENTITY name "Sample">]>\n<plist version="1.0"><dict>\n<key>a</key><string>&name;</string></dict></plist>')
# integers beyond 64 bits: libplist alone would read the largest value or the low half
put('2^64.xml', b'<plist version="1.0"><array><integer>18446744073709551616</integer></array></plist>')
put('below.xml', b'<plist version="1.0"><array>\n<integer> -9223372036854775809 </integer></array></plist>')
put('hex.xml', b'<plist version="1.0"><integer>0x10000000000000000</integer></plist>')
wide = plistlib.dumps([2**64 - 1], fmt=plistlib.FMT_BINARY)
at = wide.index(b'\x14' + bytes(8))
put('2^64.bin', wide[:at + 8] + b'\x01' + wide[at + 9:])
put('empty', b'')
)PY", {dir});
    // The reason is a part of the message, enough to show which check refused the file and not
    // merely that one did.
    struct Case { const char* file; const char* reason; };
    // Some numbers can be worked out from the script. The third line of cut.xml has 6 + 5 + 1 + 6
    // = 18 characters, hence column 18. The bomb has only 41 objects in the file, but 2^23 =
    // 8388608 is already above the bound and it doubles 40 times. In 2^64.bin the upper half of a
    // 16-byte integer is set to 1, so the value is 2^64 + (2^64 - 1), of which the lower half
    // alone would look valid.
    const Case cases[] = {
        {"truncated", "binary property list trailer"},
        {"top", "top object 99 is not below the object count"},
        {"deep.bin", "containers nest deeper than 512 levels"},
        {"deep.xml", "elements nest deeper than 512 levels"},
        {"bomb", "expand to more than 8000000 objects"},
        {"cycle", "object 0: contains itself"},
        {"notxml", "XML property list line 1"},
        {"cut.xml", "XML property list line 3, column 18: Premature end of document."},
        {"entity.xml", "XML property list line 4: it uses the entity \"&name;\" that its document type declares"},
        {"2^64.xml", "2^64.xml, line 1: \"18446744073709551616\" at the top level is beyond every range a property list integer has"},
        {"below.xml", "line 2: \"-9223372036854775809\" at the top level is beyond every range"},
        {"hex.xml", "\"0x10000000000000000\" at the top level is beyond every range"},
        {"2^64.bin", "object 1: the integer is beyond every range a property list integer has, -9223372036854775808 to 18446744073709551615"},
        {"empty", "it is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto root = PropertyListFile::read(dir + "/" + c.file);
        ASSERT_FALSE(root);
        // All these contents share one error code, which differs from those for a missing file and
        // for a file that is too large; the text carries the particular reason.
        EXPECT_EQ(root.error()->code(), Error::kPropertyListReadCorruptError);
        EXPECT_TRUE(root.error()->localizedDescription().contains(c.reason)) << root.error()->localizedDescription().toStdString();
        // Some reasons, such as the one for cut.xml, bring their own full stop, and the sentence
        // around them must not add a second.
        EXPECT_FALSE(root.error()->localizedDescription().endsWith("..")) << root.error()->localizedDescription().toStdString();
    }

    // Oversize input is refused before parsing, by its size and the bound,
    // not as a fault of its format; a file by its own size, not by the one
    // byte more read to find it too large.
    {
        // One byte above the bound: 64 * 1024 * 1024 = 67108864, plus 1. The content is nothing
        // but spaces, so parsing it would give a complaint about the format instead of the size.
        const QByteArray huge(plistcheck::kMaxBytes + 1, ' ');
        auto tooBig = PropertyListSerialization::propertyListWithData(huge);
        ASSERT_FALSE(tooBig);
        EXPECT_EQ(tooBig.error()->code(), Error::kPropertyListReadCorruptError);
        EXPECT_EQ(tooBig.error()->localizedDescription(),
                  QString::fromUtf8("The data couldn\u2019t be read because it is too large: it is 67108865 bytes long, and a "
                                    "property list may have at most 67108864 bytes."));
    }
    // The first size is just over the bound. The second is far over it, so a reader that reported
    // the 67108865 bytes it needs to notice the excess, rather than the file's size, would pass
    // the first row and fail the second.
    const struct {
        qint64 size;
        const char* description;
    } oversize[] = {
        {plistcheck::kMaxBytes + 1, "The file \u201chuge.plist\u201d couldn\u2019t be opened because it is too large: it is "
                                    "67108865 bytes long, and a property list may have at most 67108864 bytes."},
        {104857715, "The file \u201chuge.plist\u201d couldn\u2019t be opened because it is too large: it is 104857715 bytes "
                    "long, and a property list may have at most 67108864 bytes."},
    };
    for (const auto& c : oversize) {
        SCOPED_TRACE(c.size);
        QFile hugeFile(dir + "/huge.plist");
        // Resizing sets the length without the test having to write or hold that many bytes. The
        // file is closed before it is read, so that the reader opens it at its final size.
        ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly) && hugeFile.resize(c.size));
        hugeFile.close();
        auto tooBigFile = PropertyListFile::read(dir + "/huge.plist");
        ASSERT_FALSE(tooBigFile);
        // For a file the size has an error code of its own, unlike the same excess in memory
        // above, which is reported as corrupt data.
        EXPECT_EQ(tooBigFile.error()->code(), Error::kFileReadTooLargeError);
        EXPECT_EQ(tooBigFile.error()->localizedDescription(), QString::fromUtf8(c.description));
    }

    auto missing = PropertyListFile::read(dir + "/absent.plist");
    ASSERT_FALSE(missing);
    // A missing file has to be distinguishable from a damaged one by its code, without looking at
    // the text.
    EXPECT_EQ(missing.error()->code(), Error::kFileNoSuchFileError);

    // A file of the wrong root kind is no dictionary.
    ASSERT_TRUE(PropertyListFile::write(*Array::make(), dir + "/array.plist"));
    // The file is a valid property list, so the refusal comes from the kind of its root. The
    // message says what the file holds as well as what was wanted.
    auto notDictionary = PropertyListFile::readDictionary(dir + "/array.plist");
    ASSERT_FALSE(notDictionary);
    EXPECT_EQ(notDictionary.error()->localizedDescription(),
              QStringLiteral("The file \u201carray.plist\u201d holds a list, not a dictionary: the root must be a dictionary."));
    // A single string is accepted as a root when writing, so this also shows a root that is no
    // container.
    ASSERT_TRUE(PropertyListFile::write(*String::make("text"), dir + "/text.plist"));
    auto notArray = PropertyListFile::readArray(dir + "/text.plist");
    ASSERT_FALSE(notArray);
    EXPECT_EQ(notArray.error()->localizedDescription(), QStringLiteral("The file \u201ctext.plist\u201d holds a text, not a list."));
}

TEST_F(PropertyListTest, ReportsTheFormatThatWasRead)
{
    auto binary = PropertyListSerialization::dataWithPropertyList(sampleTree().get(), PropertyListFormat::Binary);
    ASSERT_TRUE(binary);
    // Starts with the wrong answer on purpose: if the call left the variable untouched, the
    // comparison below would fail.
    PropertyListFormat format = PropertyListFormat::XML;
    auto root = PropertyListSerialization::propertyListWithData(*binary, PropertyListMutability::Immutable, &format);
    ASSERT_TRUE(root);
    EXPECT_EQ(format, PropertyListFormat::Binary);
    expectSampleTree(*root);
}
