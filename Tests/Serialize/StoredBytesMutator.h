#pragma once
// Deterministic damage to an object's stored bytes for the probes of stored classes: a few
// edits per copy, drawn from byte edits (random byte, 0xFF/0x7F, bit flip), truncation and
// 4-byte words replaced by values that break counts, indices and floats (0, -1, huge,
// off-by-one, NaN, infinities); and the probe that loads such copies.
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include "Tests/Misc/ObjectTransferTestSupport.h"

// Reads bytes into a freshly produced object as a loaded file does: streamed, or (safe) reset
// and read through the safe reader with tree as the stored layout.
inline void ReadDamaged(Object& object, bool safe, const TypeTree& tree, const ByteArray& bytes)
{
    if (safe)
    {
        object.Reset();
        SafeReadObject(object, tree, bytes);
    }
    else
        ReadObject(object, bytes);
}

class StoredBytesMutator
{
public:
    explicit StoredBytesMutator(uint32_t seed) : m_Random(seed) {}

    ByteArray Mutate(const ByteArray& seed)
    {
        ByteArray out = seed;
        const int edits = 1 + int(m_Random() % 3);
        for (int e = 0; e < edits && !out.empty(); ++e)
        {
            const size_t at = m_Random() % out.size();
            switch (m_Random() % 6)
            {
                case 0: out[at] = uint8_t(m_Random()); break;
                case 1: out.resize_uninitialized(at); break;
                case 2: out[at] = (m_Random() & 1) ? 0xFF : 0x7F; break;
                case 3: out[at] ^= uint8_t(1u << (m_Random() % 8)); break;
                default: ReplaceWord(out, at & ~size_t(3)); break;
            }
        }
        return out;
    }

private:
    void ReplaceWord(ByteArray& out, size_t at)
    {
        if (at + 4 > out.size())
            return;
        uint32_t word;
        std::memcpy(&word, &out[at], 4);
        static const uint32_t kWords[] = { 0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000000u, 0x7FC00000u,
                                           0x7F800000u, 0xFF800000u, 0x00000001u };
        const size_t pick = m_Random() % (sizeof(kWords) / sizeof(kWords[0]) + 2);
        if (pick < sizeof(kWords) / sizeof(kWords[0]))
            word = kWords[pick];
        else
            word += pick == sizeof(kWords) / sizeof(kWords[0]) ? 1u : 0xFFFFFFFFu;
        std::memcpy(&out[at], &word, 4);
    }

    std::mt19937 m_Random;
};

// Damaged copies of what original stores (the first undamaged), each read into a fresh object of
// its class through the streamed and the safe reader, checked, awoken from disk, handed to use and
// destroyed.
inline void ProbeStoredObject(Object& original, const std::function<void(Object&)>& use, int rounds, uint32_t seed)
{
    const ByteArray stored = WriteObject(original);
    TypeTree tree;
    BuildObjectTree(original, tree);
    StoredBytesMutator mutator(seed);
    for (bool safe : { false, true })
        for (int round = 0; round < rounds; ++round)
        {
            const ByteArray damaged = round == 0 ? stored : mutator.Mutate(stored);
            Object* copy = Object::Produce(original.GetClassID());
            ReadDamaged(*copy, safe, tree, damaged);
            copy->CheckConsistency();
            copy->AwakeFromLoad(kDidLoadFromDisk);
            use(*copy);
            DestroySingleObject(copy);
        }
}
