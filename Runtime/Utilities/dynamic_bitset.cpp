/*
 * Reallocates the word array of a bit set for a new bit count and carries the old words over; a
 * count of 0 frees the storage, and the unused high bits of the last word end up 0.
 */
#include "Runtime/Utilities/dynamic_bitset.h"
#include <cstring>

void dynamic_bitset::resize(size_t bits, bool value)
{
    if (bits == m_NumBits)
        return;
    if (bits == 0)
    {
        delete[] m_Words;
        m_Words = nullptr;
        m_NumBits = m_NumWords = 0;
        return;
    }
    const size_t words = (bits + 31) / 32;
    uint32_t* fresh = new uint32_t[words];
    if (words <= m_NumWords)
        std::memcpy(fresh, m_Words, words * sizeof(uint32_t));
    else
    {
        if (m_NumWords != 0)
            std::memcpy(fresh, m_Words, m_NumWords * sizeof(uint32_t));
        std::memset(fresh + m_NumWords, value ? 0xFF : 0, (words - m_NumWords) * sizeof(uint32_t));
        // Bits from the old count to the end of the old last word take value too.
        for (size_t i = m_NumBits; i < m_NumWords * 32; ++i)
        {
            if (value)
                fresh[i / 32] |= 1u << (i % 32);
            else
                fresh[i / 32] &= ~(1u << (i % 32));
        }
    }
    delete[] m_Words;
    m_Words = fresh;
    m_NumBits = bits;
    m_NumWords = words;
    // Growing from 5 to 40 bits gives 2 words and the mask (1 << 8) - 1 = 0xFF, so word 1 keeps
    // its 8 used bits. A multiple of 32 is skipped because its mask would be 0 and clear a full
    // word.
    if (bits % 32 != 0)
        m_Words[words - 1] &= (1u << (bits % 32)) - 1;
}
