// Fuzz target: a stored type tree read from the input, then the rest of the
// input read through it by the safe reader into a class with every field kind.
// Built for libFuzzer with VORNA_LIBFUZZER; otherwise driven by the tests.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
struct FuzzInner
{
    static const char* GetTypeString() { return "Inner"; }
    short a = 0;
    std::vector<EngineString> names;
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); t.Transfer(names, "names"); }
};

// The names given in Transfer are what the safe reader looks up in the input's tree, so a field is
// filled only when the tree offers a matching one.
struct FuzzFields
{
    static const char* GetTypeString() { return "Fuzz"; }
    int i = 0;
    float f = 0;
    unsigned long long u = 0;
    bool b = false;
    EngineString s;
    std::vector<int> ints;
    std::vector<unsigned char> bytes;
    std::vector<FuzzInner> inners;
    std::map<int, EngineString> table;
    PPtr<Object> ref;
    dynamic_array<unsigned char> blob;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(i, "i");
        t.Transfer(f, "f");
        t.Transfer(u, "u");
        t.Transfer(b, "b");
        t.Transfer(s, "s");
        t.Transfer(ints, "ints");
        t.Transfer(bytes, "bytes");
        t.Transfer(inners, "inners");
        t.Transfer(table, "table");
        t.Transfer(ref, "ref");
        unsigned size = 0;
        t.TransferTypeless(&size, "blob");
        // The blob is sized before its data is read, because the read writes size bytes through
        // the raw pointer. Starting size at 0 keeps the blob empty if the tree has no such field.
        blob.resize_initialized(size);
        t.TransferTypelessData(size, blob.data());
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initializer runs once per process, so repeated inputs do not register the
    // converters again.
    static const bool s_Registered = (RegisterSafeBinaryReadConverters(), true);
    (void)s_Registered;
    if (size < 1)
        return 0;
    // The first byte picks the mode: bit 0 the byte order, the rest a version from 2 to 9. For
    // example 0x0F swaps and gives 2 + 7 % 8 = 9.
    const bool swap = (data[0] & 1) != 0;
    const int version = 2 + (data[0] >> 1) % 8;
    TypeTree tree;
    const uint8_t* it = data + 1;
    const uint8_t* end = data + size;
    if (!ReadStoredTypeTree(tree, it, end, version, swap))
        return 0;
    dynamic_array<unsigned char> bytes;
    bytes.assign(it, end);
    ByteArrayCacheReader reader(bytes);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree, 0, bytes.size(), swap ? kTransferSwapEndian : 0);
    cache.InitRead(reader, 0, bytes.size());
    FuzzFields fields;
    // The root is read under the tree's own name, so a random root name does not by itself stop
    // the fields from being reached.
    transfer.Transfer(fields, tree.m_Name.c_str());
    cache.End();
    return 0;
}
