/*
 * Binds the shared call-counter code to the OpenGL ES 1.1 function list, its table type and
 * `gGLES11`.
 */
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"

#define VORNA_COUNTED_LIST(X) VORNA_GLES11_FUNCTIONS(X)
#define VORNA_COUNTED_TABLE GLES11Functions
#define VORNA_COUNTED_GLOBAL gGLES11
#define VORNA_COUNTER_CLASS GLES11CallCounter
#define VORNA_DO_NOTHING_FUNCTION MakeDoNothingGLES11Functions
#include "Tests/GfxDevice/Support/CallCounterTable.inl"
