#pragma once
// CryptoLibrary: the digests the engine takes from OpenSSL's libcrypto (the download cache's
// SHA-1, the shader containers' MD5 block transform), loaded on the first digest. Linked, the
// library would be mapped before main on every start, for a game that may never need one.
#include <openssl/err.h>
#include <openssl/evp.h>
// MD5_Transform is deprecated in OpenSSL 3; the shader container checksum needs the bare block transform.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/md5.h>

struct CryptoLibrary
{
    // The declarations' own types: the headers are used, the library is not linked.
    decltype(&EVP_MD_fetch) mdFetch;
    decltype(&EVP_sha1) sha1;
    decltype(&EVP_MD_CTX_new) mdContextNew;
    decltype(&EVP_MD_CTX_free) mdContextFree;
    decltype(&EVP_DigestInit_ex) digestInit;
    decltype(&EVP_DigestUpdate) digestUpdate;
    decltype(&EVP_DigestFinal_ex) digestFinal;
    decltype(&ERR_get_error) getError;
    decltype(&MD5_Init) md5Init;
    decltype(&MD5_Transform) md5Transform;

    // The library, loaded on the first call from any thread; null when it or one of its
    // functions could not be found, with the reason logged once.
    static const CryptoLibrary* Get();
};
#pragma GCC diagnostic pop
