/*
 * Keeps one function-local static pool and fills it from the driver's extension lookup. The probe
 * writes straight into that shared object, so its outcome shows both in the return value and in
 * the pool's fields. Generating the names is a GL call, so a context has to be current when the
 * probe runs.
 */
#include "Runtime/GfxDevice/gles20/GLES20TimerQueryPool.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"

GLES20TimerQueryPool& GetGLES20TimerQueryPool()
{
    static GLES20TimerQueryPool s_Pool;
    return s_Pool;
}

bool ProbeGLES20TimerQuery(const char* extensions)
{
    GLES20TimerQueryPool& pool = GetGLES20TimerQueryPool();
    // Reset ahead of the early return, so the counter restarts whatever the probe answers.
    pool.slot = 0;
    if (extensions == nullptr || !IsExtensionInList(extensions, "GL_NV_timer_query"))
        return false;
    pool.genQueries = reinterpret_cast<GLES20TimerQueryPool::GenQueriesFn>(GetGLES20ExtensionFunction("glGenQueriesEXT"));
    pool.deleteQueries =
        reinterpret_cast<GLES20TimerQueryPool::DeleteQueriesFn>(GetGLES20ExtensionFunction("glDeleteQueriesEXT"));
    pool.beginQuery = reinterpret_cast<GLES20TimerQueryPool::BeginQueryFn>(GetGLES20ExtensionFunction("glBeginQueryEXT"));
    pool.endQuery = reinterpret_cast<GLES20TimerQueryPool::EndQueryFn>(GetGLES20ExtensionFunction("glEndQueryEXT"));
    pool.getQueryObjectuiv = reinterpret_cast<GLES20TimerQueryPool::GetQueryObjectuivFn>(
        GetGLES20ExtensionFunction("glGetQueryObjectuivEXT"));
    // A partial lookup leaves the pointers it did find in the pool, so namesMade, not one non-null
    // pointer, tells that names exist.
    const bool found = pool.genQueries != nullptr && pool.deleteQueries != nullptr && pool.beginQuery != nullptr &&
                       pool.endQuery != nullptr && pool.getQueryObjectuiv != nullptr;
    // Names only through an entry point that exists: a listed extension alone is not enough.
    if (found)
    {
        pool.genQueries(GLES20TimerQueryPool::kNames, pool.names);
        pool.namesMade = true;
    }
    return found;
}
