/*
 * Implements copying and cleanup for an event record whose only heap resource is its command name.
 * Each record owns a separate duplicate, and both ways of replacing the name make the new copy
 * before freeing the old one.
 */
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Null stays null, while an empty name gives a one-byte string, so the two remain distinct. The
// size includes the terminator: "Copy" takes 5 bytes.
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(VORNA_MALLOC(kMemUtility, size));
    std::memcpy(copy, name, size);
    return copy;
}
}

GUIEventRecord::GUIEventRecord()
    : type(kIgnore), mousePosition{0.0f, 0.0f}, delta{0.0f, 0.0f}, button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), m_CommandName(nullptr)
{
}

GUIEventRecord::GUIEventRecord(const GUIEventRecord& other)
    : type(other.type), mousePosition{other.mousePosition[0], other.mousePosition[1]},
      delta{other.delta[0], other.delta[1]}, button(other.button), modifiers(other.modifiers),
      pressure(other.pressure), clickCount(other.clickCount), character(other.character), keyCode(other.keyCode),
      m_CommandName(DuplicateName(other.m_CommandName))
{
}

GUIEventRecord& GUIEventRecord::operator=(const GUIEventRecord& other)
{
    // Duplicate before freeing: assigning a record to itself keeps its name.
    char* name = DuplicateName(other.m_CommandName);
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    if (m_CommandName != nullptr)
        VORNA_FREE(kMemUtility, m_CommandName);
    // Takes ownership of the duplicate; the destructor or the next replacement frees it.
    m_CommandName = name;
    return *this;
}

GUIEventRecord::~GUIEventRecord()
{
    if (m_CommandName != nullptr)
        VORNA_FREE(kMemUtility, m_CommandName);
}

void GUIEventRecord::SetCommandName(const char* name)
{
    // Copying first lets a caller pass this record's own GetCommandName() result, which the free
    // below would otherwise invalidate.
    char* copy = DuplicateName(name);
    if (m_CommandName != nullptr)
        VORNA_FREE(kMemUtility, m_CommandName);
    m_CommandName = copy;
}
