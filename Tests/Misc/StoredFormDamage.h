#pragma once
// Deterministic damage to an object's stored bytes for the damaged-data probes: random and
// extreme bytes, bit flips, truncation, and aligned words (where counts, sizes, enums and
// references sit) set to 0, 1, -1, huge, the sign bit, one off their stored value, or moved by a
// few even steps (a reference to a neighbouring object, often of another class).
#include <cstring>
#include <random>
#include "Tests/Misc/ObjectTransferTestSupport.h"

inline ByteArray DamageStoredForm(const ByteArray& seed, std::mt19937& random)
{
    static const UInt32 kWords[] = { 0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 0x40000000u };
    ByteArray out = seed;
    const int edits = 1 + int(random() % 3);
    for (int e = 0; e < edits && !out.empty(); ++e)
    {
        const size_t at = random() % out.size();
        const UInt32 kind = random() % 9;
        if (kind == 0)
            out[at] = UInt8(random());
        else if (kind == 1)
            out[at] = (random() & 1) ? 0xFF : 0x7F;
        else if (kind == 2)
            out[at] ^= UInt8(1u << (random() % 8));
        else if (kind == 3)
            out.resize_uninitialized(at);
        else if (out.size() >= 4)
        {
            // The word's byte order does not matter: every value in the table is read as itself
            // or as another extreme; off-by-one edits move the low byte of either order.
            const size_t word = std::min(at & ~size_t(3), out.size() - 4);
            UInt32 value = 0;
            std::memcpy(&value, &out[word], 4);
            if (kind == 4)
                value = kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
            else if (kind == 5)
                value += (random() & 1) ? 1u : 0xFFFFFFFFu;
            else if (kind == 6)
                value += (random() & 1) ? 0x01000000u : 0xFF000000u;
            else if (kind == 7)
                value ^= 0x80808080u;
            else
                value += 2u * (1u + random() % 6) * ((random() & 1) ? 1u : 0xFFFFFFFFu);
            std::memcpy(&out[word], &value, 4);
        }
    }
    return out;
}
