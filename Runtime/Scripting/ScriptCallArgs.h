#pragma once
// The argument block of a managed call: up to 10 arguments as the runtime's invoke takes
// them (value types by the address of their value word, references directly), with a
// type code per argument for the signature check.
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"

struct ScriptCallArgs
{
    enum { kMaxArgs = 10 };
    enum ArgType { kBoolean = 0, kInt = 1, kFloat = 2, kString = 3, kObject = 4 };

    // Value words are pointer-sized so that every argument pointer stays inside the block.
    intptr_t values[kMaxArgs];
    void* args[kMaxArgs];
    int types[kMaxArgs];
    int count = 0;

    // Each appends one argument; callers add at most kMaxArgs.
    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    // A new managed string made from UTF-8 text (the empty string when the runtime refuses the text).
    void AddString(const char* utf8);
    void AddObject(void* object);

    // The parameter count equals the argument count and every object argument's class
    // derives from its parameter's class (interfaces not counted).
    bool MatchesMethod(MonoMethod* method) const;
};
