#pragma once
// One-word immutable string handle for object names. Bit 0 clear: the word points
// at a text of the ConstantStringManager (or is null). Bit 0 set: the word less
// bit 0 points at the text of a private heap copy, whose 4-byte header in front
// holds the reference count (low 16 bits) and the copy's label (high 16 bits).
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class ConstantString
{
public:
    ConstantString() : m_Buffer(nullptr) {}
    ConstantString(const char* text, MemLabelId label) : m_Buffer(nullptr) { assign(text, label); }
    ~ConstantString() { cleanup(); }
    ConstantString(const ConstantString&) = delete;
    ConstantString& operator=(const ConstantString&) = delete;

    // Shares the manager's text when there is an equal one, else copies text.
    void assign(const char* text, MemLabelId label);
    // Releases a private copy and points at the manager's empty text.
    void clear();
    const char* c_str() const;
    bool owns_string() const { return (reinterpret_cast<uintptr_t>(m_Buffer) & 1) != 0; }
    // The raw handle word (tests and reports).
    const void* get_word() const { return m_Buffer; }

private:
    void cleanup();
    const char* m_Buffer;
};
