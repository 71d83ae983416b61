#pragma once
// The process-wide pool of GPU timer-query names of the OpenGL ES 2.0 device: 128 names made at
// once, a slot counter that wraps after 127, and the five "GL_NV_timer_query" entry points found
// through the extension lookup (null on a platform whose lookup answers nothing).
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

struct GLES20TimerQueryPool
{
    enum { kNames = 128 };
    typedef void (*GenQueriesFn)(GLsizei n, GLuint* ids);
    typedef void (*DeleteQueriesFn)(GLsizei n, const GLuint* ids);
    typedef void (*BeginQueryFn)(GLenum target, GLuint id);
    typedef void (*EndQueryFn)(GLenum target);
    typedef void (*GetQueryObjectuivFn)(GLuint id, GLenum pname, GLuint* params);

    GenQueriesFn genQueries = nullptr;
    DeleteQueriesFn deleteQueries = nullptr;
    BeginQueryFn beginQuery = nullptr;
    EndQueryFn endQuery = nullptr;
    GetQueryObjectuivFn getQueryObjectuiv = nullptr;
    GLuint names[kNames] = {};
    bool namesMade = false;
    int slot = 0;
};

GLES20TimerQueryPool& GetGLES20TimerQueryPool();
// With "GL_NV_timer_query" in the extension list, looks the five entry points up; the answer is
// true only when all five were found, and only then are the names made. Resets the slot counter.
bool ProbeGLES20TimerQuery(const char* extensions);
