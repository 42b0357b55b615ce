// Native classes and views made by a test. Classes live for the whole run and
// their names are unique, so each made class gets a numbered name; a fake view
// is a live handle of a class (as the framework registers a view's widget),
// gone at the end of its scope.
#pragma once

#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace kxtest {

inline QString uniqueName(const char* base)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(++counter);
}

// A registered subclass named after `base`.
inline const kx::ns::Class* makeClass(const kx::ns::Class* superclass, const char* base)
{
    const kx::ns::Class* cls = kx::ns::Class::allocateClassPair(superclass, uniqueName(base));
    EXPECT_TRUE(cls);
    EXPECT_TRUE(kx::ns::Class::registerClassPair(cls));
    return cls;
}

struct FakeView {
    explicit FakeView(const kx::ns::Class* cls) { kx::ns::NativeHandles::add(handle, cls); }
    ~FakeView() { kx::ns::NativeHandles::remove(handle); }
    FakeView(const FakeView&) = delete;
    FakeView& operator=(const FakeView&) = delete;
    int storage = 0;
    kx::ns::Handle handle = reinterpret_cast<std::uintptr_t>(&storage);
};

} // namespace kxtest
