#pragma once
// A system library opened when its first user needs it rather than linked: a linked library and
// its dependencies are mapped before main on every start, also by a game that never uses them.
// The library stays loaded to the end of the process (a thread may still run inside it at exit).
#include <initializer_list>
#include <mutex>

struct LibraryFunction
{
    const char* name;
    void (**address)();
};

// A function pointer of any type as the slot LibraryFunction fills.
template<class Function>
LibraryFunction Slot(const char* name, Function& function)
{
    static_assert(sizeof(Function) == sizeof(void (*)()), "a function pointer");
    return LibraryFunction{ name, reinterpret_cast<void (**)()>(&function) };
}

// Opens `library` and fills every function from it. On failure nothing is kept open and an error
// "<unavailable>: <library> could not be loaded (<reason>)." or "...: <library> has no function
// <name>." is logged; false then.
bool OpenLibraryOnFirstUse(const char* library, const char* unavailable, std::initializer_list<LibraryFunction> functions);

// The table of a library's functions, filled by load(table) on the first call from any thread;
// null when load failed (then on every later call too). One call site per table type.
template<class Library, class Load>
const Library* LoadLibraryTableOnce(Load load)
{
    static Library s_Library;
    static bool s_Loaded = false;
    static std::once_flag s_Once;
    std::call_once(s_Once, [&load] { s_Loaded = load(s_Library); });
    return s_Loaded ? &s_Library : nullptr;
}
