// A stand-in runtime library for loader tests: one exported symbol per slot name of the
// Mono function table. Nothing in it is ever called.
#include "PlatformDependent/Win/MonoFunctions.h"

#define MONO_FUNCTION(ret, name, params) extern "C" { __attribute__((visibility("default"))) char name = 0; }
MONO_FUNCTION_LIST
#undef MONO_FUNCTION
