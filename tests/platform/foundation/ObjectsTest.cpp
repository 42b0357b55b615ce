// Foundation objects: shared identity of nested containers, reference counts,
// mutability, insertion order, number type codes and class lookup.

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"

#include <gtest/gtest.h>

using namespace kx::ns;

// Follows one dictionary by its reference count: it starts at 1 for the local handle, and each
// place that stores or holds it adds one. A container that copied what it is given would leave the
// count at 1 and fail the pointer comparisons.
TEST(FoundationObjects, NestedContainersAreSharedNotCopied)
{
    auto root = Dictionary::makeMutable();
    auto section = Dictionary::makeMutable();
    auto list = Array::makeMutable();
    EXPECT_EQ(section->retainCount(), 1);

    root->setObject(section, "section");
    section->setObject(list, "items");
    EXPECT_EQ(section->retainCount(), 2);

    // A change through the handle we kept is seen through the tree, and the
    // object the tree hands out is the very object we stored.
    list->addObject(String::make("one"));
    auto fromTree = refCast<Dictionary>(root->objectForKey("section"));
    ASSERT_TRUE(fromTree);
    EXPECT_EQ(fromTree.get(), section.get());
    EXPECT_EQ(refCast<Array>(fromTree->objectForKey("items"))->count(), 1u);

    // Assigning a Ref shares; it never copies.
    Ref<Dictionary> alias = section;
    EXPECT_EQ(section->retainCount(), 4); // section, root, fromTree, alias
    alias->setObject(Number::withInt(3), "n");
    EXPECT_TRUE(section->containsKey("n"));

    // A shallow mutable copy is a new dictionary holding the same nested objects.
    auto copy = refCast<Dictionary>(root->mutableCopy());
    EXPECT_NE(copy.get(), root.get());
    EXPECT_EQ(copy->objectForKey("section").get(), section.get());

    // Removing from the tree gives up the tree's reference.
    fromTree = nullptr;
    alias = nullptr;
    // With the shallow copy, section had five references: section, root, fromTree, alias and copy.
    // Four of them go in these steps, so 5 - 4 leaves the 1 of the local handle. A container that
    // kept its reference after removal or destruction would show more.
    root->removeObjectForKey("section");
    copy = nullptr;
    EXPECT_EQ(section->retainCount(), 1);
}

TEST(FoundationObjects, DictionaryKeepsInsertionOrder)
{
    auto dictionary = Dictionary::makeMutable();
    for (const char* key : {"zeta", "alpha", "mid", "beta"})
        dictionary->setObject(String::make(key), key);
    dictionary->setObject(Number::withInt(1), "alpha"); // replacing keeps the place
    dictionary->removeObjectForKey("mid");
    dictionary->setObject(Number::withInt(2), "mid");   // re-adding goes to the end
    EXPECT_EQ(dictionary->keys(), QStringList({"zeta", "alpha", "beta", "mid"}));

    auto keys = dictionary->allKeys();
    ASSERT_EQ(keys->count(), 4u);
    EXPECT_EQ(refCast<String>(keys->objectAtIndex(1))->value(), "alpha");
    EXPECT_FALSE(keys->isMutable());

    auto other = Dictionary::makeMutable({{"beta", Number::withInt(9)}, {"new", Number::withInt(5)}});
    // Merging follows the same rule as setObject: beta is already there, so it keeps third place
    // and takes the value 9, while new is appended as the fifth key.
    dictionary->addEntriesFromDictionary(*other);
    EXPECT_EQ(dictionary->keys(), QStringList({"zeta", "alpha", "beta", "mid", "new"}));
    EXPECT_EQ(refCast<Number>(dictionary->objectForKey("beta"))->intValue(), 9);
}

TEST(FoundationObjects, ImmutableObjectsRefuseChangesAndCopiesFollowMutability)
{
    auto dictionary = Dictionary::make({{"a", Number::withInt(1)}});
    EXPECT_THROW(dictionary->setObject(Number::withInt(2), "b"), Exception);
    EXPECT_THROW(Array::make()->addObject(String::make("x")), Exception);
    EXPECT_THROW(String::make("x")->append("y"), Exception);

    // copy of an immutable object is the object itself; of a mutable one a new immutable one
    EXPECT_EQ(dictionary->copy().get(), dictionary.get());
    auto mutableOne = refCast<Dictionary>(dictionary->mutableCopy());
    ASSERT_TRUE(mutableOne);
    EXPECT_TRUE(mutableOne->isKindOfClass(Class::NSMutableDictionary()));
    // The copy has to be a separate object, or a later change to mutableOne would show through
    // frozen. The mutable class derives from NSDictionary, so being of kind NSDictionary says
    // nothing about mutability; the check against NSMutableDictionary tells the two apart.
    auto frozen = mutableOne->copy();
    EXPECT_NE(frozen.get(), mutableOne.get());
    EXPECT_FALSE(frozen->isMutable());
    EXPECT_TRUE(frozen->isKindOfClass(Class::NSDictionary()));
    EXPECT_FALSE(frozen->isKindOfClass(Class::NSMutableDictionary()));

    // nil objects and bad indices raise the platform's exceptions
    auto array = Array::makeMutable();
    // Written out as try and catch because the exception's name matters here, and EXPECT_THROW
    // checks only its type.
    try {
        array->objectAtIndex(0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), "NSRangeException");
    }
    EXPECT_THROW(array->addObject(nullptr), Exception);
    EXPECT_THROW(Dictionary::makeMutable()->setObject(nullptr, "k"), Exception);
}

TEST(FoundationObjects, NumbersKeepTypeCodeAndBooleanFlag)
{
    // The code alone cannot identify a boolean: withBool(true) and withChar(-56) both report "c",
    // and only the boolean flag separates them.
    struct Case { Ref<Number> number; const char* code; bool boolean; const char* text; };
    const Case cases[] = {
        {Number::withBool(true), "c", true, "1"},
        {Number::withChar(-56), "c", false, "-56"},
        {Number::withShort(-2), "s", false, "-2"},
        {Number::withInt(7), "i", false, "7"},
        {Number::withInteger(-1), "q", false, "-1"},
        {Number::withUnsignedLongLong(UINT64_MAX), "Q", false, "18446744073709551615"},
        {Number::withUnsignedInt(5), "I", false, "5"},
        {Number::withFloat(1.5f), "f", false, "1.5"},
        {Number::withDouble(2.5), "d", false, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.number->objCType(), c.code);
        EXPECT_EQ(c.number->isBoolean(), c.boolean);
        EXPECT_EQ(c.number->isKindOfClass(Class::Boolean()), c.boolean);
        EXPECT_TRUE(c.number->isKindOfClass(Class::NSNumber()));
        EXPECT_EQ(c.number->description(), c.text);
    }
    EXPECT_EQ(Number::withBool(true)->className(), "__NSCFBoolean");
    EXPECT_EQ(Number::withInt(1)->className(), "NSNumber");
    EXPECT_EQ(Number::withUnsignedLongLong(UINT64_MAX)->unsignedLongLongValue(), UINT64_MAX);
    // Reading a negative number as an unsigned short wraps modulo 2^16: 65536 - 56 = 65480.
    EXPECT_EQ(Number::withChar(-56)->unsignedShortValue(), 65480);
    // numbers compare by value whatever their codes
    EXPECT_TRUE(Number::withInt(1)->isEqual(Number::withDouble(1.0).get()));
    // Both numbers have all 64 bits set, so a comparison of raw bits would call them equal; the
    // sign has to be taken into account.
    EXPECT_FALSE(Number::withInteger(-1)->isEqual(Number::withUnsignedLongLong(UINT64_MAX).get()));
    // out-of-range doubles clamp instead of overflowing
    EXPECT_EQ(Number::withDouble(1e300)->longLongValue(), INT64_MAX);
}

TEST(FoundationObjects, ClassLookupByName)
{
    EXPECT_EQ(Class::named("NSMutableDictionary"), Class::NSMutableDictionary());
    EXPECT_EQ(Class::named("NSMutableDictionary")->superclass(), Class::NSDictionary());
    EXPECT_EQ(Class::named("NSNoSuchClass"), nullptr);
    EXPECT_EQ(Class::named("NSBoolean"), nullptr);
    // A failed lookup gives a null class, and isKindOfClass answers false to it, so the result of
    // named can be passed on without a check.
    EXPECT_FALSE(String::make("x")->isKindOfClass(nullptr));
    const Class* custom = Class::registerClass("KXTestThing", Class::NSObject());
    EXPECT_EQ(Class::named("KXTestThing"), custom);
    EXPECT_EQ(Class::registerClass("KXTestThing", Class::NSObject()), custom);
}

TEST(FoundationObjects, ContentEqualityAndIndexOfObject)
{
    auto a = Array::make({Dictionary::make({{"k", String::make("v")}}), Number::withInt(3)});
    auto b = Array::makeMutable({Dictionary::makeMutable({{"k", String::makeMutable("v")}}), Number::withLongLong(3)});
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->indexOfObject(Number::withDouble(3).get()), 1u);
    EXPECT_EQ(a->indexOfObject(String::make("absent").get()), kNotFound);
    // The marker is the largest signed value, so code that looks for -1 or a negative index would
    // miss it.
    EXPECT_EQ(kNotFound, static_cast<std::uint64_t>(INT64_MAX));
    // Identity compares pointers, so a fresh Number of value 3 is not the stored one. This relies
    // on withInt not sharing objects for equal values.
    EXPECT_EQ(a->indexOfObjectIdenticalTo(Number::withInt(3).get()), kNotFound);
}

TEST(FoundationObjects, ValueForKeyFollowsKeyValueCodingForAtKeys)
{
    auto dictionary = Dictionary::make({{"@count", String::make("stored")}, {"plain", String::make("p")}});
    EXPECT_EQ(refCast<String>(dictionary->valueForKey("plain"))->value(), "p");
    // For a key with a leading @, valueForKey computes instead of looking up: the dictionary has
    // two entries, so the answer is 2 although a string is stored under that very name.
    // objectForKey still reaches the stored one, and an unknown @ key raises.
    EXPECT_EQ(refCast<Number>(dictionary->valueForKey("@count"))->intValue(), 2);
    EXPECT_EQ(refCast<String>(dictionary->objectForKey("@count"))->value(), "stored");
    EXPECT_THROW(dictionary->valueForKey("@bogus"), Exception);
}

TEST(FoundationObjects, StringValueForKeyIsEmptyUnlessAStringIsStored)
{
    auto dictionary = Dictionary::make({{"name", String::make("Sample")}, {"count", Number::withInt(3)}});
    EXPECT_EQ(dictionary->stringValueForKey("name"), "Sample");
    // A number is not turned into text, so an empty result may mean a missing key, a value of
    // another class or a stored empty string.
    EXPECT_EQ(dictionary->stringValueForKey("count"), "");
    EXPECT_EQ(dictionary->stringValueForKey("missing"), "");
}

TEST(FoundationObjects, LeafObjects)
{
    // The second argument gives the URL its closing slash, which path leaves off. Escaping is
    // undone in path too, so %25 becomes a plain percent sign again.
    auto url = Url::fileURLWithPath("/tmp/a folder/x%y", true);
    EXPECT_EQ(url->absoluteString(), "file:///tmp/a%20folder/x%25y/");
    EXPECT_EQ(url->path(), "/tmp/a folder/x%y");
    EXPECT_TRUE(url->isFileURL());
    EXPECT_FALSE(Url::URLWithString("")); 
    EXPECT_EQ(Url::URLWithString("https://example.com/a?b=c")->absoluteString(), "https://example.com/a?b=c");

    EXPECT_EQ(Null::null().get(), Null::null().get());
    EXPECT_TRUE(Null::null()->isKindOfClass(Class::NSNull()));

    auto date = Date::withTimeIntervalSinceReferenceDate(0);
    // The reference date is 1 January 2001: 31 years with 8 leap days are 11323 days, and 11323 *
    // 86400 = 978307200 seconds.
    EXPECT_EQ(date->timeIntervalSince1970(), 978307200.0);
    EXPECT_EQ(date->description(), "2001-01-01 00:00:00 +0000");

    auto data = Data::makeMutable("ab");
    data->append("c");
    EXPECT_EQ(data->bytes(), "abc");
    EXPECT_TRUE(Data::make("abc")->isEqual(data.get()));

    auto error = Error::make(Error::kCocoaErrorDomain, 4, QStringLiteral("Nope."));
    EXPECT_EQ(error->localizedDescription(), "Nope.");
    // Without a text of its own, the error builds a description from its domain and code.
    EXPECT_TRUE(Error::make("X", 2)->localizedDescription().contains("X error 2"));
}
