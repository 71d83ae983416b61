#pragma once
// Growable bit set. Bit i is bit i % 32 of word i / 32; bits of the last word
// above the bit count are kept 0. Storage comes from operator new[].
#include <cstddef>
#include <cstdint>

class dynamic_bitset
{
public:
    dynamic_bitset() : m_Words(nullptr), m_NumBits(0), m_NumWords(0) {}
    ~dynamic_bitset() { delete[] m_Words; }
    dynamic_bitset(const dynamic_bitset&) = delete;
    dynamic_bitset& operator=(const dynamic_bitset&) = delete;

    // Keeps the first min(bits, size()) bits; added bits take value.
    void resize(size_t bits, bool value = false);
    bool test(size_t i) const { return (m_Words[i / 32] >> (i % 32)) & 1u; }
    void set(size_t i, bool value = true)
    {
        if (value)
            m_Words[i / 32] |= 1u << (i % 32);
        else
            m_Words[i / 32] &= ~(1u << (i % 32));
    }
    size_t size() const { return m_NumBits; }
    size_t num_blocks() const { return m_NumWords; }
    const uint32_t* blocks() const { return m_Words; }

private:
    uint32_t* m_Words;
    size_t m_NumBits;
    size_t m_NumWords;
};
