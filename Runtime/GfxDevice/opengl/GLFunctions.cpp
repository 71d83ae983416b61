/*
 * Defines the process's one function table and fills each entry by looking up its own name, then
 * tries the EXT spelling for two entries that are still null.
 */
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

GLFunctions gGL;

void LoadGLFunctionTable(GLFunctions& table, GLProcLookupFn lookup)
{
#define VORNA_GL_LOAD_ENTRY(ret, name, params, args) table.name = reinterpret_cast<ret(*) params>(lookup(#name));
    VORNA_GL_FUNCTIONS(VORNA_GL_LOAD_ENTRY)
#undef VORNA_GL_LOAD_ENTRY
    if (table.glBlendColor == nullptr)
        table.glBlendColor = reinterpret_cast<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>(lookup("glBlendColorEXT"));
    if (table.glTexImage3D == nullptr)
        table.glTexImage3D = reinterpret_cast<decltype(table.glTexImage3D)>(lookup("glTexImage3DEXT"));
}
