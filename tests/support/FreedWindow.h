// A window whose memory, once it is destroyed, is filled with a pattern that
// points nowhere and kept from reuse: code that still reaches for it through a
// pointer taken while it lived faults at once, rather than reading what the
// allocator happened to leave there. Make it with std::shared_ptr(new ...),
// so that its own operator delete is the one that runs.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

namespace kxtest {

template <typename Base>
class FreedWindow : public Base {
public:
    using Base::Base;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* memory, std::size_t size)
    {
        // Kept, never handed back: a later allocation must not fill it again.
        std::memset(memory, 0xA5, size);
    }
};

} // namespace kxtest
