// The object map: registration order, the one-entry cache, weak references
// whose objects go, and the log lines of its failures.
#include "app/core/appkit/NSObjectToRadoMap.h"

#include "tests/app/core/appkit/LogCapture.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

struct Thing {
    int id = 0;
};

std::shared_ptr<RadoWeakRef> refTo(const std::shared_ptr<Thing>& thing)
{
    return RadoWeakRef::to(thing);
}

const QString kReverseMissing = QStringLiteral("NSObjectToRadoMap.reverseLookup No NSObject was found for RadoObject");

} // namespace

TEST(NSObjectToRadoMapTest, EmptyMapAnswersNothingAndLogsItsFailures)
{
    kxtest::LogCapture log;
    NSObjectToRadoMap map;
    EXPECT_EQ(map.lookup(7), nullptr);
    EXPECT_EQ(map.reverseLookup(&map), 0);
    map.unregister(0);
    map.unregister(-42);
    auto thing = std::make_shared<Thing>();
    map.unregisterViaWeakRef(refTo(thing));
    map.register_(0, refTo(thing));
    EXPECT_TRUE(map.map().isEmpty());
    EXPECT_FALSE(map.lastItem().has_value());
    EXPECT_EQ(log.lines(), (QStringList{kReverseMissing,
                                        QStringLiteral("NSObjectToRadoMap.unregister No RadoObject was found for NSObject(0)"),
                                        QStringLiteral("NSObjectToRadoMap.unregister No RadoObject was found for NSObject(-42)"),
                                        QStringLiteral("NSObjectToRadoMap.register failed to register delegate for object as it's ID is nil")}));
}

TEST(NSObjectToRadoMapTest, HandleRegisteredTwiceAnswersFirstUnlessCachedAndUnregistersLatest)
{
    kxtest::LogCapture log;
    NSObjectToRadoMap map;
    auto first = std::make_shared<Thing>(Thing{1});
    auto second = std::make_shared<Thing>(Thing{2});
    const auto firstRef = refTo(first);
    const auto secondRef = refTo(second);
    map.register_(100, firstRef);
    map.register_(100, secondRef);
    EXPECT_FALSE(map.lastItem().has_value());   // registering leaves the cache alone

    EXPECT_EQ(map.lookup(100), firstRef);
    ASSERT_TRUE(map.lastItem().has_value());
    EXPECT_EQ(map.lastItem()->reference, firstRef);

    // A reverse lookup puts the later entry into the cache; lookup then trusts it.
    EXPECT_EQ(map.reverseLookup(second.get()), 100);
    EXPECT_EQ(map.lookup(100), secondRef);

    // One unregister removes only the most recent entry, and the cache with it.
    map.unregister(100);
    ASSERT_EQ(map.map().size(), 1);
    EXPECT_EQ(map.map().first().reference, firstRef);
    EXPECT_FALSE(map.lastItem().has_value());
    EXPECT_EQ(map.lookup(100), firstRef);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(NSObjectToRadoMapTest, GoneObjectLooksUpStaleUntilAnySweepRemovesIt)
{
    NSObjectToRadoMap map;
    auto gone = std::make_shared<Thing>();
    auto stays = std::make_shared<Thing>();
    const auto goneRef = refTo(gone);
    map.register_(1, goneRef);
    map.register_(2, refTo(stays));
    gone.reset();

    // The stale reference comes back: callers test its object.
    const auto found = map.lookup(1);
    EXPECT_EQ(found, goneRef);
    EXPECT_FALSE(found->isAlive());
    EXPECT_EQ(map.find(1), nullptr);

    // A sweep for any object takes every entry whose object has gone.
    map.unregisterViaWeakRef(refTo(stays));
    EXPECT_TRUE(map.map().isEmpty());
}

TEST(NSObjectToRadoMapTest, ObjectUnderTwoHandlesReversesToEarlierAndSweepsBoth)
{
    kxtest::LogCapture log;
    NSObjectToRadoMap map;
    auto thing = std::make_shared<Thing>();
    auto other = std::make_shared<Thing>();
    map.register_(10, refTo(thing));
    map.register_(20, refTo(other));
    map.register_(30, refTo(thing));
    map.register_(40, nullptr);   // a caller may pass no reference

    EXPECT_EQ(map.reverseLookup(thing.get()), 10);
    map.lookup(30);   // the later entry into the cache
    EXPECT_EQ(map.reverseLookup(thing.get()), 30);

    // A fresh reference to the same object removes both entries (and the
    // entry without a reference, which yields no object).
    map.unregisterViaWeakRef(refTo(thing));
    ASSERT_EQ(map.map().size(), 1);
    EXPECT_EQ(map.map().first().handle, 20);
    EXPECT_EQ(map.reverseLookup(thing.get()), 0);
    EXPECT_EQ(log.lines(), QStringList{kReverseMissing});
}

TEST(NSObjectToRadoMapTest, FailedScanLeavesCacheAndSweepByTheSameReference)
{
    NSObjectToRadoMap map;
    auto thing = std::make_shared<Thing>();
    const auto ref = refTo(thing);
    map.register_(5, ref);
    map.lookup(5);
    EXPECT_EQ(map.lookup(6), nullptr);
    ASSERT_TRUE(map.lastItem().has_value());
    EXPECT_EQ(map.lastItem()->handle, 5);
    map.unregisterViaWeakRef(ref);
    EXPECT_TRUE(map.map().isEmpty());
    EXPECT_FALSE(map.lastItem().has_value());
    EXPECT_EQ(map.lookup(5), nullptr);   // not answered from a stale cache
}

TEST(NSObjectToRadoMapTest, WeakReferencesToQObjectsAndTypedReads)
{
    NSObjectToRadoMap map;
    auto* object = new QObject();
    map.register_(9, RadoWeakRef::to(object));
    EXPECT_EQ(map.reverseLookup(object), 9);
    EXPECT_EQ(map.find(9)->valueAs<QObject>(), object);
    EXPECT_EQ(map.find(9)->valueAs<Thing>(), nullptr);   // never a cast to another type
    delete object;
    EXPECT_EQ(map.find(9), nullptr);
}
