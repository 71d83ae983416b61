#pragma once
// Fixed offsets of the runtime's object layouts that the engine reads directly, derived
// from the pointer size: every object starts with a header of two words (vtable, lock
// word). Tests pin each offset against the running runtime.
#include <cstddef>
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"

enum
{
    kScriptingObjectHeaderSize = 2 * sizeof(void*),
    // VornaEngine.Object: the instance ID, then the cached native pointer (pointer-aligned).
    kScriptingObjectInstanceIDOffset = kScriptingObjectHeaderSize,
    kScriptingObjectCachedPtrOffset = kScriptingObjectHeaderSize + sizeof(void*),
    // System.String: a 32-bit length in UTF-16 units, then the characters.
    kScriptingStringLengthOffset = kScriptingObjectHeaderSize,
    kScriptingStringCharsOffset = kScriptingObjectHeaderSize + sizeof(int32_t),
    // One-dimensional arrays: a bounds pointer, a pointer-sized length, then the elements.
    kScriptingArrayLengthOffset = kScriptingObjectHeaderSize + sizeof(void*),
    kScriptingArrayDataOffset = kScriptingObjectHeaderSize + 2 * sizeof(void*),
};

inline int GetScriptingStringLength(MonoString* s)
{
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(s) + kScriptingStringLengthOffset);
}

inline const mono_unichar2* GetScriptingStringChars(MonoString* s)
{
    return reinterpret_cast<const mono_unichar2*>(reinterpret_cast<const char*>(s) + kScriptingStringCharsOffset);
}

inline size_t GetScriptingArrayLength(MonoArray* a)
{
    return *reinterpret_cast<const uintptr_t*>(reinterpret_cast<const char*>(a) + kScriptingArrayLengthOffset);
}

template<class T>
inline T* GetScriptingArrayData(MonoArray* a)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(a) + kScriptingArrayDataOffset);
}

// The first field of an engine type that wraps a native object (AnimationCurve, Gradient,
// GUIStyle: their "m_Ptr"), right after the object header.
inline void*& ScriptingObjectNativePtr(MonoObject* object)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
}
