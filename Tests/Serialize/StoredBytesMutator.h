#pragma once
// Deterministic damage to an object's stored bytes for the probes of stored classes: a few edits
// per copy, drawn from random and extreme bytes, bit flips, truncation, and aligned words (where
// counts, sizes, enums, floats and references sit) set to 0, 1, -1, huge, the sign bit, NaN or an
// infinity, one off their stored value, or moved by a few even steps (a reference to a
// neighbouring object, often of another class); a stored type tree with one name changed by a
// byte; and the probe that loads such copies.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "Tests/Misc/ObjectTransferTestSupport.h"

inline ByteArray DamageStoredForm(const ByteArray& seed, std::mt19937& random)
{
    // Counts and indices at their extremes, and floats as NaN and both infinities.
    static const uint32_t kWords[] = { 0u,          1u,          0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u,
                                     0x10000000u, 0x40000000u, 0x7FC00000u, 0x7F800000u, 0xFF800000u };
    ByteArray out = seed;
    const int edits = 1 + int(random() % 3);
    for (int e = 0; e < edits && !out.empty(); ++e)
    {
        const size_t at = random() % out.size();
        const uint32_t kind = random() % 9;
        if (kind == 0)
            out[at] = uint8_t(random());
        else if (kind == 1)
            out[at] = (random() & 1) ? 0xFF : 0x7F;
        else if (kind == 2)
            out[at] ^= uint8_t(1u << (random() % 8));
        else if (kind == 3)
            out.resize_uninitialized(at);
        else if (out.size() >= 4)
        {
            // Read in the other byte order a value is another word, which damages as well;
            // off-by-one edits move the low byte of either order.
            const size_t word = std::min(at & ~size_t(3), out.size() - 4);
            uint32_t value = 0;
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

// Changes one byte inside a name, keeping its length (a byte of a NUL-free name, as a stored tree
// damaged in place reads back).
inline void DamageTypeTreeName(EngineString& name)
{
    const size_t at = name.size() / 2;
    name[at] = name[at] == '\xd2' ? 'A' : '\xd2';
}

// Calls use with a copy of tree in which one name is damaged: each node's field name, then its type
// name, in pre-order, one at a time (empty names are skipped); what is damaged is named in what.
inline void ForEachTypeTreeNameDamage(const TypeTree& tree,
                                      const std::function<void(const TypeTree& damaged, const std::string& what)>& use)
{
    // The names of the copy in pre-order, so that the k-th one can be found again in a fresh copy.
    const std::function<void(TypeTree&, std::vector<EngineString*>&)> collect = [&](TypeTree& node,
                                                                                  std::vector<EngineString*>& names) {
        names.push_back(&node.m_Name);
        names.push_back(&node.m_Type);
        for (TypeTree& child : node.m_Children)
            collect(child, names);
    };
    TypeTree probe(tree);
    std::vector<EngineString*> names;
    collect(probe, names);
    for (size_t k = 0; k < names.size(); ++k)
    {
        if (names[k]->empty())
            continue;
        TypeTree damaged(tree);
        std::vector<EngineString*> at;
        collect(damaged, at);
        const std::string what = std::string(k % 2 == 0 ? "field name \"" : "type name \"") + at[k]->c_str() + "\"";
        DamageTypeTreeName(*at[k]);
        use(damaged, what);
    }
}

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

    ByteArray Mutate(const ByteArray& seed) { return DamageStoredForm(seed, m_Random); }

private:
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
