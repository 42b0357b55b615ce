// Owning handles for OpenSSL objects: a unique_ptr whose deleter is the
// object's own free function, named where the handle is declared
// (Owned<BIO, BIO_free_all> says which of the two frees a chain gets), so
// every early return lets go of what was made.
#pragma once

#include <memory>

namespace kx::security {

template <auto Free>
struct OpenSslFree {
    template <typename T>
    void operator()(T* object) const
    {
        Free(object);
    }
};

template <typename T, auto Free>
using Owned = std::unique_ptr<T, OpenSslFree<Free>>;

} // namespace kx::security
