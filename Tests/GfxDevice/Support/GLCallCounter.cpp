/*
 * Binds the shared call-counter code to the desktop GL function list, its table type and `gGL`.
 */
#include "Tests/GfxDevice/Support/GLCallCounter.h"

#define VORNA_COUNTED_LIST(X) VORNA_GL_FUNCTIONS(X)
#define VORNA_COUNTED_TABLE GLFunctions
#define VORNA_COUNTED_GLOBAL gGL
#define VORNA_COUNTER_CLASS GLCallCounter
#define VORNA_DO_NOTHING_FUNCTION MakeDoNothingGLFunctions
#include "Tests/GfxDevice/Support/CallCounterTable.inl"
