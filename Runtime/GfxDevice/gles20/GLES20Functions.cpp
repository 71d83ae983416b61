/*
 * Fills the entry-point table by expanding the header's function list into one lookup by name per
 * member, and finds extension functions through the loaded eglGetProcAddress.
 */
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

GLES20Functions gGLES20;

void LoadGLES20FunctionTable(GLES20Functions& table, GLES20ProcLookupFn lookup)
{
#define VORNA_GLES20_LOAD(ret, name, params, args) table.name = reinterpret_cast<ret(*) params>(lookup(#name));
    VORNA_GLES20_FUNCTIONS(VORNA_GLES20_LOAD)
#undef VORNA_GLES20_LOAD
}

void* GetGLES20ExtensionFunction(const char* name)
{
    if (gGLES20.eglGetProcAddress == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(gGLES20.eglGetProcAddress(name));
}
