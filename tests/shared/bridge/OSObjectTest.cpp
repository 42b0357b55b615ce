#include "shared/bridge/NSObjectWrapper.h"
#include "shared/bridge/OSObject.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"

#include <gtest/gtest.h>

namespace Foundation {
namespace {

TEST(OSObject, EmptyWrappersHoldNothing)
{
    OSObject a(nullptr, true);
    OSObject b(nullptr, false);
    EXPECT_EQ(a.Handle(), nullptr);
    EXPECT_EQ(b.Handle(), nullptr);
}

TEST(OSObject, OwnsExactlyOneReference)
{
    auto object = kx::ns::String::make("x");
    ASSERT_EQ(object->retainCount(), 1);
    {
        OSObject retained(object.get(), true);
        EXPECT_EQ(object->retainCount(), 2);
        EXPECT_EQ(retained.Handle(), object.get());
    }
    EXPECT_EQ(object->retainCount(), 1);

    // Taking over a reference the caller owns: no retain, one release.
    kx::ns::Object* owned = kx::ns::String::make("y").leak();
    owned->retain();   // a second owner, so the release can be seen
    {
        OSObject adopted(owned, false);
        EXPECT_EQ(owned->retainCount(), 2);
    }
    EXPECT_EQ(owned->retainCount(), 1);
    owned->release();
}

TEST(OSObject, ReplacingTheHandleReleasesTheOldObject)
{
    auto first = kx::ns::String::make("a");
    auto second = kx::ns::String::make("b");
    OSObject wrapper(first.get(), true);
    wrapper.setHandle(first.get());   // the same object stays alive and held once
    EXPECT_EQ(first->retainCount(), 2);
    wrapper.setHandle(second.get());
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(second->retainCount(), 2);
    wrapper.setHandle(nullptr);
    EXPECT_EQ(second->retainCount(), 1);
    EXPECT_EQ(wrapper.Handle(), nullptr);
}

TEST(OSObject, NestedContainersAreSharedNotCopied)
{
    auto inner = kx::ns::Dictionary::makeMutable();
    auto outer = kx::ns::Dictionary::makeMutable();
    outer->setObject(inner, "inner");
    OSObject wrapper(outer->objectForKey("inner").get(), true);
    kx::ns::objectCast<kx::ns::Dictionary>(wrapper.Handle())->setObject(kx::ns::String::make("v"), "k");
    EXPECT_TRUE(inner->containsKey("k"));
}

TEST(NSObjectWrapper, ReleasesWhatItHoldsWhateverRetainSaid)
{
    auto object = kx::ns::String::make("id");
    {
        NSObjectWrapper wrapper(object.get(), true);
        EXPECT_EQ(object->retainCount(), 2);
        EXPECT_EQ(wrapper.description(), "id");
    }
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_EQ(NSObjectWrapper().description(), "");
}

TEST(NSObjectWrapper, ParentIsWeak)
{
    auto owner = std::make_shared<int>(7);
    NSObjectWrapper wrapper(nullptr, true, owner);
    EXPECT_TRUE(wrapper.parent.isAlive());
    owner.reset();
    EXPECT_FALSE(wrapper.parent.isAlive());
    EXPECT_EQ(wrapper.parent.value(), nullptr);
}

} // namespace
} // namespace Foundation
