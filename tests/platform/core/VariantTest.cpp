/*
 * Pins down the value semantics that other code relies on: what a variant converts to, when two
 * variants are equal, and when copies share state. Variants serve as both keys and values of a
 * dictionary, so numeric equality across kinds also decides which entry a key finds. Objects and
 * dictionaries travel by reference, and an independent dictionary has to be asked for with
 * clone().
 */
#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/core/MemoryBlock.h"
#include "platform/core/Pair.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Variant.h"
#include "platform/core/WeakRef.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(VariantTest, KindsAndConversions)
{
    const DateTime date = DateTime::fromFields(2024, 1, 2, 3, 4, 5, 0.0);
    // The boolean is not taken from the integer: 0.1 truncates to 0 yet is true, and the text
    // "true" gives 0 but true. A single prints as "0.1", without the extra digits that widening it
    // to double would expose. Arrays and objects are true even when empty, and convert to 0.
    const struct {
        Variant value;
        int kind;
        QString text;
        qint64 integer;
        bool boolean;
    } cases[] = {
        {Variant(), Variant::Nil, "", 0, false},
        {Variant(42), Variant::Int32, "42", 42, true},
        {Variant(qint64(1) << 40), Variant::Int64, "1099511627776", qint64(1) << 40, true},
        {Variant(2.5f), Variant::Single, "2.5", 2, true},
        {Variant(0.1f), Variant::Single, "0.1", 0, true},
        {Variant(0.1), Variant::Double, "0.1", 0, true},
        {Variant(3.0), Variant::Double, "3", 3, true},
        {Variant(true), Variant::Boolean, "True", 1, true},
        {Variant("7"), Variant::String, "7", 7, true},
        {Variant("true"), Variant::String, "true", 0, true},
        {Variant("no"), Variant::String, "no", 0, false},
        {Variant(date), Variant::Date, "2024-01-02 03:04:05", 0, true},
        {Variant(QList<Variant>{1, "a"}), Variant::Array, "", 0, true},
        {Variant(Dictionary()), Variant::Object, "", 0, true},
        {Variant(JSONItem()), Variant::Object, "", 0, true},
        {Variant(MemoryBlock::fromBytes("bytes")), Variant::Object, "bytes", 0, true},
        {Variant(FileItem("/tmp/x")), Variant::Object, "/tmp/x", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.value.kind(), c.kind);
        EXPECT_EQ(c.value.toString(), c.text);
        EXPECT_EQ(c.value.toInt64(), c.integer);
        EXPECT_EQ(c.value.toBool(), c.boolean);
    }
    EXPECT_EQ(Variant("2.5").toDouble(), 2.5);
    EXPECT_EQ(Variant(QList<Variant>{1, "a"}).toArray().at(1).toString(), "a");
    EXPECT_EQ(Variant("2024-01-02 03:04:05").toDate()->sqlDateTime(), "2024-01-02 03:04:05");
    // A value of the wrong kind gives a null dictionary and does not throw.
    EXPECT_TRUE(Variant(1).toDictionary().isNull());
}

TEST(VariantTest, ObjectsAreSharedAndTyped)
{
    struct Job {
        int step = 0;
    };
    struct Other {};
    auto job = std::make_shared<Job>();
    const Variant tag = Variant::fromObject(job);
    EXPECT_EQ(tag.kind(), Variant::Object);
    tag.toObject<Job>()->step = 3;
    EXPECT_EQ(job->step, 3);
    // The stored type is checked on the way out: asking for an unrelated one gives null, not a
    // reinterpreted pointer.
    EXPECT_FALSE(tag.toObject<Other>());
    // Job has no equality operator, so object variants compare by identity.
    EXPECT_EQ(tag, Variant::fromObject(job));
    EXPECT_NE(tag, Variant::fromObject(std::make_shared<Job>()));
    // Numbers compare by value across kinds, while text compares with case, unlike the default
    // dictionary keys below.
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_NE(Variant("a"), Variant("A"));

    auto owner = std::make_shared<Job>();
    WeakRef<Job> weak(owner);
    EXPECT_EQ(weak.value(), owner);
    // This drops the last strong reference; the pointer returned by value() above was a temporary
    // and is already gone.
    owner.reset();
    EXPECT_EQ(weak.value(), nullptr) << "a weak reference does not keep its object";
    EXPECT_FALSE(weak.isAlive());

    const Pair pair{"key", 5};
    EXPECT_EQ(pair.left.toString(), "key");
    EXPECT_EQ(pair.right.toInt(), 5);
}

TEST(DictionaryTest, KeysKeepOrderAndTextKeysIgnoreCase)
{
    Dictionary d;
    d.setValue("Zeta", 1);
    d.setValue("alpha", 2);
    d.setValue(3, "three");
    d.setValue("ZETA", 10);   // same key: replaced in place, first spelling kept
    EXPECT_EQ(d.count(), 3);
    EXPECT_EQ(d.keys(), (QList<Variant>{"Zeta", "alpha", 3}));
    EXPECT_EQ(d.value("zeta").toInt(), 10);
    // A double key finds the entry stored under the integer 3, as the two are equal as variants.
    EXPECT_EQ(d.value(3.0).toString(), "three");
    EXPECT_TRUE(d.hasKey("ALPHA"));
    EXPECT_EQ(d.lookup("missing", "fallback").toString(), "fallback");
    EXPECT_THROW(d.value("missing"), KeyNotFoundException);
    // Three entries occupy positions 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(d.key(3), OutOfBoundsException);

    EXPECT_TRUE(d.remove("Alpha"));
    EXPECT_FALSE(d.remove("alpha"));
    EXPECT_EQ(d.keys(), (QList<Variant>{"Zeta", 3}));
    // Removing "alpha" moves key 3 from position 2 to 1; an index left at 2 would miss it.
    EXPECT_EQ(d.value(3).toString(), "three") << "positions stay right after a removal";

    Dictionary strict(Dictionary::Keys::CaseSensitive);
    strict.setValue("a", 1);
    strict.setValue("A", 2);
    EXPECT_EQ(strict.count(), 2);
}

TEST(DictionaryTest, ReferencesShareAndNoneRaises)
{
    Dictionary original;
    Dictionary alias = original;
    alias.setValue("k", "v");
    EXPECT_EQ(original.value("k").toString(), "v");
    Dictionary copy = original.clone();
    copy.setValue("k", "changed");
    EXPECT_EQ(original.value("k").toString(), "v");

    // Nested dictionaries travel by reference inside variants too.
    Dictionary outer;
    outer.setValue("inner", original);
    // toDictionary() returns a temporary handle, but the write through it reaches the shared
    // contents.
    outer.value("inner").toDictionary().setValue("added", true);
    EXPECT_TRUE(original.hasKey("added"));

    // A null dictionary differs from an empty one: isNull() may be asked, while using its contents
    // raises.
    Dictionary none(nullptr);
    EXPECT_TRUE(none.isNull());
    EXPECT_THROW(none.count(), NilObjectException);
}

} // namespace
} // namespace kx

namespace {

TEST(VariantUnsigned, KeepsTheFullRangeAndColoursTheirBytes)
{
    // The largest 64-bit unsigned value has the same bits as -1. The kind stays Int64, so the
    // unsigned flag is what keeps its text and its comparison with -1 right.
    const kx::Variant big(quint64(~0ull));
    EXPECT_EQ(big.kind(), kx::Variant::Int64);
    EXPECT_TRUE(big.isUnsigned());
    EXPECT_EQ(big.toUInt64(), ~0ull);
    EXPECT_EQ(big.toString(), "18446744073709551615");
    EXPECT_NE(big, kx::Variant(qint64(-1)));
    EXPECT_EQ(kx::Variant(quint32(7)), kx::Variant(7));
    const kx::Color red{255, 0, 0, 0};
    const kx::Variant colour(red);
    EXPECT_EQ(colour.kind(), kx::Variant::Color);
    EXPECT_EQ(colour.toColor(), red);
    // Two hex digits per field, with the first field leading: 255, 0, 0, 0 gives FF 00 00 00.
    EXPECT_EQ(colour.toString(), "&cFF000000");
    EXPECT_EQ(kx::Color::fromPacked(red.packed()), red);
}

} // namespace
