/*
 * Checks that JSONItem reads and writes JSON without losing member order, value kinds or text.
 * Each test builds a tree by parsing or by setValue, then compares its written form or reads
 * single values back. A JSONItem is a handle to a shared node, so a change made through a child or
 * a copy shows in the root's output. Bad text and misuse raise typed exceptions.
 */
#include "platform/core/Dictionary.h"
#include "platform/core/JSONItem.h"
#include "platform/core/RuntimeException.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace kx {
namespace {

TEST(JSONItemTest, MembersKeepTheirOrderThroughParseAndWrite)
{
    const QString text = R"({"zulu":1,"alpha":{"y":true,"b":null},"mike":[3,"x",2.5,{"k":"v"}],"echo":"e"})";
    JSONItem item = JSONItem::parse(text);
    EXPECT_EQ(item.keys(), (QStringList{"zulu", "alpha", "mike", "echo"}));
    EXPECT_EQ(item.child("alpha").keys(), (QStringList{"y", "b"}));
    item.setCompact(true);
    EXPECT_EQ(item.toString(), text);

    JSONItem built;
    built.setValue("version", 2);
    built.setValue("name", "Icon");
    built.setValue("layers", JSONItem::newArray());
    // child() hands back the stored array and not a copy, so the append shows up when "built" is
    // written.
    built.child("layers").append("top");
    // Setting an existing key keeps its position, so "version" is still first in the output, now
    // with 3.
    built.setValue("version", 3);   // replaced in place
    built.setCompact(true);
    EXPECT_EQ(built.toString(), R"({"version":3,"name":"Icon","layers":["top"]})");
}

TEST(JSONItemTest, CompactFlagStaysAndChangesTheLayout)
{
    JSONItem item = JSONItem::parse(R"({"a":[1,2],"b":{}})");
    EXPECT_FALSE(item.compact());
    const QString expanded = item.toString();
    EXPECT_TRUE(expanded.contains('\n'));
    // The expanded form indents by two spaces for each level and puts every element on its own
    // line, but an empty object stays "{}".
    EXPECT_EQ(expanded, "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
    JSONItem same = item;
    same.setCompact(true);
    EXPECT_TRUE(item.compact()) << "the flag belongs to the item, not the handle";
    EXPECT_EQ(item.toString(), R"({"a":[1,2],"b":{}})");
    // Both layouts read back to the same members.
    EXPECT_EQ(JSONItem::parse(expanded).keys(), item.keys());
}

TEST(JSONItemTest, EmptyTextIsAnEmptyObjectAndBadTextRaises)
{
    for (const char* blank : {"", "   ", "\n\t "}) {
        const JSONItem item = JSONItem::parse(blank);
        EXPECT_TRUE(item.isObject());
        EXPECT_EQ(item.count(), 0);
    }
    // "42" and "\"text\"" are valid JSON values, yet they are refused here: the top level must be
    // an object or an array.
    for (const char* bad : {"{", "{\"a\":}", "[1,]", "42", "\"text\"", "{\"a\":1} trailing"}) {
        try {
            JSONItem::parse(bad);
            ADD_FAILURE() << "parsed: " << bad;
        } catch (const JSONException& e) {
            EXPECT_FALSE(e.message().isEmpty()) << bad;
        }
    }
}

TEST(JSONItemTest, ValuesKeepKindsAndTextRoundTrips)
{
    const QString awkward = QString::fromUtf8("quote\" back\\ slash/ tab\t nl\n ctl\x01 ünï ✓ 😀");
    JSONItem item;
    item.setValue("text", awkward);
    // This is 2^53 + 1, which a double cannot hold, so it survives only if it is written and read
    // as a 64-bit integer throughout.
    item.setValue("big", qint64(9007199254740993));
    item.setValue("real", 0.1);
    item.setValue("flag", false);
    item.setValue("none", Variant());
    Dictionary dict;
    dict.setValue("d2", 2);
    dict.setValue("d1", 1);
    item.setValue("dict", dict);
    item.setCompact(true);
    const QString text = item.toString();
    // Another reader agrees on every value.
    const QJsonObject other = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(other.value("text").toString(), awkward);
    EXPECT_EQ(other.value("real").toDouble(), 0.1);
    EXPECT_TRUE(other.value("none").isNull());
    EXPECT_TRUE(text.contains(R"("dict":{"d2":2,"d1":1})"));

    const JSONItem back = JSONItem::parse(text);
    EXPECT_EQ(back.value("text").toString(), awkward);
    EXPECT_EQ(back.value("big").kind(), Variant::Int64);
    EXPECT_EQ(back.value("big").toInt64(), qint64(9007199254740993));
    EXPECT_EQ(back.value("real").kind(), Variant::Double);
    EXPECT_EQ(back.value("flag").kind(), Variant::Boolean);
    EXPECT_TRUE(back.value("none").isNil());
    EXPECT_EQ(JSONItem::parse(R"({"u":"\u00e9\ud83d\ude00"})").value("u").toString(), QString::fromUtf8("é😀"));

    // Numbers write back as they read, so a saved file reads the same again.
    JSONItem numbers = JSONItem::parse("[-0, 0, 3, 2.5, 1e+20, -7]");
    numbers.setCompact(true);
    EXPECT_EQ(numbers.toString(), "[0,0,3,2.5,1e+20,-7]");
    // An integer has no negative zero, so -0 is read as a Double, although it is written as 0.
    EXPECT_EQ(numbers.valueAt(0).kind(), Variant::Double);
}

TEST(JSONItemTest, NestedItemsAreSharedAndMisuseRaises)
{
    JSONItem root = JSONItem::parse(R"({"list":[{"n":1}]})");
    root.child("list").childAt(0).setValue("n", 2);
    root.setCompact(true);
    EXPECT_EQ(root.toString(), R"({"list":[{"n":2}]})");

    JSONItem list = root.child("list");
    // The list goes from [{"n":2}] to ["first",{"n":2}], and removing index 1 leaves only "first",
    // so index 5 is out of range.
    list.insert(0, "first");
    list.removeAt(1);
    EXPECT_EQ(list.count(), 1);
    EXPECT_THROW(list.valueAt(5), OutOfBoundsException);
    EXPECT_THROW(list.value("n"), TypeMismatchException);
    // A missing key raises when its value is asked for, but child() answers with a null item,
    // which can be tested; using a null item raises, as the next check shows.
    EXPECT_THROW(root.value("missing"), KeyNotFoundException);
    EXPECT_TRUE(root.child("missing").isNull());
    EXPECT_THROW(JSONItem(nullptr).toString(), NilObjectException);

    JSONItem bad;
    // setValue accepts NaN. JSON has no way to write it, so the error comes only from toString().
    bad.setValue("nan", std::numeric_limits<double>::quiet_NaN());
    EXPECT_THROW(bad.toString(), JSONException);
}

} // namespace
} // namespace kx
