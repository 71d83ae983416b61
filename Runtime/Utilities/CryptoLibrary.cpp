/*
 * Fills a table of libcrypto function pointers on first use by pairing each symbol name with the
 * field that receives it, so a further function needs both a field in the struct and a slot here.
 */
#include "Runtime/Utilities/CryptoLibrary.h"
#include "Runtime/Utilities/LibraryOnFirstUse.h"

const CryptoLibrary* CryptoLibrary::Get()
{
    return LoadLibraryTableOnce<CryptoLibrary>([](CryptoLibrary& l) {
        return OpenLibraryOnFirstUse(
            "libcrypto.so.3", "Digests are unavailable",
            { Slot("EVP_MD_fetch", l.mdFetch), Slot("EVP_sha1", l.sha1), Slot("EVP_MD_CTX_new", l.mdContextNew),
              Slot("EVP_MD_CTX_free", l.mdContextFree), Slot("EVP_DigestInit_ex", l.digestInit),
              Slot("EVP_DigestUpdate", l.digestUpdate), Slot("EVP_DigestFinal_ex", l.digestFinal),
              Slot("ERR_get_error", l.getError), Slot("MD5_Init", l.md5Init), Slot("MD5_Transform", l.md5Transform) });
    });
}
