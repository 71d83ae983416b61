/*
 * Binds the shared call-counter code to the OpenGL ES 2.0 function list, its table type and
 * `gGLES20`.
 */
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"

#define VORNA_COUNTED_LIST(X) VORNA_GLES20_FUNCTIONS(X)
#define VORNA_COUNTED_TABLE GLES20Functions
#define VORNA_COUNTED_GLOBAL gGLES20
#define VORNA_COUNTER_CLASS GLES20CallCounter
#define VORNA_DO_NOTHING_FUNCTION MakeDoNothingGLES20Functions
#include "Tests/GfxDevice/Support/CallCounterTable.inl"
