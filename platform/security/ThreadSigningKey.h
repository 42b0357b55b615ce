// A private key as one signing thread uses it: a copy of its own, made the
// first time the thread signs with that key and kept while the thread runs.
// OpenSSL guards a key that several threads sign with at once (its blinding
// values, its provider data) with locks they all contend for; copies share
// nothing. The copy never leaves the thread.
#pragma once

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;

namespace kx::security {

// The calling thread's copy of `key`, or `key` itself when it cannot be copied.
EVP_PKEY* threadSigningKey(EVP_PKEY* key);

// The calling thread's context for signing SHA-256 digests with `key`, ready
// for EVP_PKEY_sign: PKCS #1 v1.5 for an RSA key, ECDSA (DER) for an EC key,
// as OpenSSL's CMS and PKCS #7 code signs with them; null for any other key.
EVP_PKEY_CTX* threadSha256Signer(EVP_PKEY* key);

} // namespace kx::security
