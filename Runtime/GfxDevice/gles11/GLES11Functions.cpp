/*
 * Expands the header's entry list twice: once to look up and store each pointer under its own
 * name, once to check the OES group, where one null makes the answer false.
 */
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"

GLES11Functions gGLES11;

void LoadGLES11FunctionTable(GLES11Functions& table, GLES11ProcLookupFn lookup)
{
#define VORNA_GLES11_LOAD(ret, name, params, args) table.name = reinterpret_cast<ret(*) params>(lookup(#name));
    VORNA_GLES11_FUNCTIONS(VORNA_GLES11_LOAD)
#undef VORNA_GLES11_LOAD
}

bool HasGLES11FramebufferEntryPoints(const GLES11Functions& table)
{
    bool present = true;
#define VORNA_GLES11_PRESENT(ret, name, params, args) present = present && table.name != nullptr;
    VORNA_GLES11_OES_FUNCTIONS(VORNA_GLES11_PRESENT)
#undef VORNA_GLES11_PRESENT
    return present;
}
