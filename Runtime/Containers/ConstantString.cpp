/*
 * Points a name handle at a shared table text when one matches and at a private heap copy
 * otherwise. Both assign and clear run cleanup first, which gives up the old copy and leaves a
 * null word. Reading masks the tag bit, so both kinds of text are reached the same way.
 */
#include "Runtime/Containers/ConstantString.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/ConstantStringManager.h"
#include <atomic>
#include <cstring>
#include <new>

namespace
{
constexpr size_t kHeaderBytes = 4;

std::atomic<uint32_t>* HeaderOf(const char* text)
{
    return reinterpret_cast<std::atomic<uint32_t>*>(const_cast<char*>(text) - kHeaderBytes);
}
static_assert(sizeof(std::atomic<uint32_t>) == 4, "the copy header is one 32-bit word");
}

const char* ConstantString::c_str() const
{
    const char* text = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(m_Buffer) & ~uintptr_t(1));
    // A null word, as left by default construction or a failed copy, reads as the empty text.
    if (text != nullptr)
        return text;
    ConstantStringManager* manager = GetConstantStringManager();
    return manager ? manager->GetEmptyString() : "";
}

void ConstantString::cleanup()
{
    if (owns_string())
    {
        const char* text = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(m_Buffer) & ~uintptr_t(1));
        std::atomic<uint32_t>* header = HeaderOf(text);
        // fetch_sub returns the old word, hence the extra - 1. With label 5 and one reference,
        // 0x00050001 becomes 0x00050000, so the block is freed under label 5.
        const uint32_t word = header->fetch_sub(1) - 1;
        if ((word & 0xFFFF) == 0)
            free_alloc_internal(header, MemLabelId(int(word >> 16)));
    }
    m_Buffer = nullptr;
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    cleanup();
    ConstantStringManager* manager = GetConstantStringManager();
    if (const char* shared = manager ? manager->FindString(text) : nullptr)
    {
        m_Buffer = shared;
        return;
    }
    const size_t length = std::strlen(text);
    // Header, text and terminator: "Cube" takes 4 + 4 + 1 = 9 bytes. Alignment 4 leaves bit 0 of
    // the text address free for the tag.
    char* copy = static_cast<char*>(malloc_internal(length + 5, 4, label, 0, "Runtime/Containers/ConstantString", 79));
    if (copy == nullptr)
        return;
    new (copy) std::atomic<uint32_t>((uint32_t(label.label) << 16) | 1);
    std::memcpy(copy + kHeaderBytes, text, length + 1);
    m_Buffer = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(copy + kHeaderBytes) | 1);
}

void ConstantString::clear()
{
    cleanup();
    ConstantStringManager* manager = GetConstantStringManager();
    m_Buffer = manager ? manager->GetEmptyString() : nullptr;
}
