/*
 * Gives each thread its own duplicates of signing keys, with a ready SHA-256 signing context made
 * on demand. Both public functions look the key up in one small thread-local list, which needs no
 * lock and is freed when the thread ends.
 */
#include "platform/security/ThreadSigningKey.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <vector>

namespace kx::security {

namespace {

// One key's copy and signing context. The original is referenced for as long
// as the entry lives, so no other key can take its address meanwhile.
struct Entry {
    EVP_PKEY* original = nullptr;
    EVP_PKEY* copy = nullptr;
    EVP_PKEY_CTX* sha256Signer = nullptr;
    // Tells a context not yet attempted from one that failed, since both leave the signer null.
    bool signerTried = false;
};

class ThreadKeys {
public:
    ThreadKeys() = default;
    ThreadKeys(const ThreadKeys&) = delete;
    ThreadKeys& operator=(const ThreadKeys&) = delete;
    ~ThreadKeys()
    {
        for (Entry& entry : m_entries)
            release(entry);
    }

    // Use the returned pointer before the next call: adding or evicting an entry can move or
    // remove it.
    Entry* entryFor(EVP_PKEY* key)
    {
        for (Entry& entry : m_entries)
            if (entry.original == key)
                return &entry;
        EVP_PKEY* copy = EVP_PKEY_dup(key);
        // If the reference cannot be taken, the copy is dropped; freeing null does nothing.
        if (!copy || EVP_PKEY_up_ref(key) != 1) {
            EVP_PKEY_free(copy);
            return nullptr;
        }
        // A thread signs with one or two keys; a few more are kept at most.
        constexpr std::size_t kMost = 4;
        if (m_entries.size() >= kMost) {
            // The oldest added entry goes, however recently used: after A, B, C, D, key E evicts
            // A. Its copy and context are released, so callers must not hold on to them across
            // other keys.
            release(m_entries.front());
            m_entries.erase(m_entries.begin());
        }
        m_entries.push_back({key, copy, nullptr, false});
        return &m_entries.back();
    }

private:
    static void release(Entry& entry)
    {
        EVP_PKEY_CTX_free(entry.sha256Signer);
        EVP_PKEY_free(entry.copy);
        EVP_PKEY_free(entry.original);
    }

    std::vector<Entry> m_entries;
};

ThreadKeys& threadKeys()
{
    thread_local ThreadKeys keys;
    return keys;
}

} // namespace

EVP_PKEY* threadSigningKey(EVP_PKEY* key)
{
    if (!key)
        return key;
    Entry* entry = threadKeys().entryFor(key);
    return entry ? entry->copy : key;
}

EVP_PKEY_CTX* threadSha256Signer(EVP_PKEY* key)
{
    const int type = key ? EVP_PKEY_get_base_id(key) : 0;
    // A null key has type 0 and ends here as well.
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC)
        return nullptr;
    Entry* entry = threadKeys().entryFor(key);
    if (!entry)
        return nullptr;
    if (!entry->signerTried) {
        entry->signerTried = true;
        EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, entry->copy, nullptr);
        // Initializing for signing has to precede the padding and digest settings; padding applies
        // to RSA only.
        if (sha256 && context && EVP_PKEY_sign_init(context) == 1
            && (type != EVP_PKEY_RSA || EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1)
            && EVP_PKEY_CTX_set_signature_md(context, sha256) == 1) {
            entry->sha256Signer = context;
        } else {
            EVP_PKEY_CTX_free(context);
        }
        EVP_MD_free(sha256);
    }
    return entry->sha256Signer;
}

} // namespace kx::security
