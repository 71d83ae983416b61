/*
 * Keeps a single list of entry points from which the table's members, its loading and its presence
 * check are all generated. Each row is handed to whatever macro the user passes as X, so a new row
 * gains a member and a lookup without further edits. LoadGLES11FunctionTable has to fill gGLES11
 * before the context code and the capability probe can reach the driver through it. The OES rows
 * form a group of their own because they are also tested together, as the condition for render
 * textures.
 */
#pragma once
// GLES11Functions: the typed view of the EGL and OpenGL ES 1.1 entry points through which the
// OpenGL ES 1.1 device makes every call. The player fills it from its entry-point table once the
// emulation library is loaded; tests fill it from Mesa and wrap it with a counting interceptor.
// An entry that stays null marks a feature as missing (the device tests before it calls).
//
// VORNA_GLES11_FUNCTIONS(X) calls X(return type, name, (parameters), (arguments)) per entry.
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include "Runtime/GfxDevice/EGLContextFunctions.h"

// The EGL rows come from a shared header and must have the same four fields as the rows below. The
// templates in EGLWindowContextSteps.h reach them by member name, eglInitialize through
// eglTerminate, so renaming or dropping one of those breaks the context code at compile time.
#define VORNA_GLES11_EGL_FUNCTIONS(X) VORNA_EGL_CONTEXT_FUNCTIONS(X)

// The name field serves as both the member name and the string given to the lookup, so it has to
// match the exported spelling exactly. Parameters and arguments sit in parentheses so that their
// commas do not split the row into more macro arguments. The loader casts the looked-up pointer to
// the type written here, so the compiler cannot notice a wrong parameter list; it would only show
// when the entry is called. Each line but the last needs its trailing backslash, and a // comment
// inside the list would swallow the rows that follow it.
#define VORNA_GLES11_GL_FUNCTIONS(X) \
    X(const GLubyte*, glGetString, (GLenum name), (name)) \
    X(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    X(void, glGetFloatv, (GLenum pname, GLfloat* data), (pname, data)) \
    X(GLenum, glGetError, (), ()) \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap)) \
    X(void, glGetLightfv, (GLenum light, GLenum pname, GLfloat* params), (light, pname, params)) \
    X(void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat* params), (face, pname, params)) \
    X(void, glEnable, (GLenum cap), (cap)) \
    X(void, glDisable, (GLenum cap), (cap)) \
    X(void, glFinish, (), ()) \
    X(void, glClear, (GLbitfield mask), (mask)) \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, glClearDepthf, (GLfloat depth), (depth)) \
    X(void, glClearStencil, (GLint s), (s)) \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a)) \
    X(void, glDepthMask, (GLboolean flag), (flag)) \
    X(void, glDepthFunc, (GLenum func), (func)) \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref)) \
    X(void, glCullFace, (GLenum mode), (mode)) \
    X(void, glFrontFace, (GLenum mode), (mode)) \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, glStencilMask, (GLuint mask), (mask)) \
    X(void, glMatrixMode, (GLenum mode), (mode)) \
    X(void, glLoadMatrixf, (const GLfloat* m), (m)) \
    X(void, glLoadIdentity, (), ()) \
    X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params)) \
    X(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
    X(void, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params)) \
    X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param)) \
    X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glFogf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, glFogx, (GLenum pname, GLfixed param), (pname, param)) \
    X(void, glFogfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, glHint, (GLenum target, GLenum mode), (target, mode)) \
    X(void, glActiveTexture, (GLenum unit), (unit)) \
    X(void, glClientActiveTexture, (GLenum unit), (unit)) \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures)) \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures)) \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params)) \
    X(void, glGetTexEnviv, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, \
                           GLint border, GLenum format, GLenum type, const void* pixels), \
      (target, level, internalFormat, width, height, border, format, type, pixels)) \
    X(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, \
                                     GLint border, GLsizei imageSize, const void* data), \
      (target, level, internalFormat, width, height, border, imageSize, data)) \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, \
                              GLenum format, GLenum type, const void* pixels), \
      (target, level, x, y, width, height, format, type, pixels)) \
    X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, \
                                  GLsizei width, GLsizei height), \
      (target, level, xoffset, yoffset, x, y, width, height)) \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
      (x, y, width, height, format, type, pixels)) \
    X(void, glEnableClientState, (GLenum array), (array)) \
    X(void, glDisableClientState, (GLenum array), (array)) \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, glNormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer)) \
    X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), \
      (size, type, stride, pointer)) \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
    X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers)) \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers)) \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage))

// The OES framebuffer-object entry points: no ES library exports them, the platform's
// eglGetProcAddress does.
#define VORNA_GLES11_OES_FUNCTIONS(X) \
    X(void, glBindFramebufferOES, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(void, glGenFramebuffersOES, (GLsizei n, GLuint* framebuffers), (n, framebuffers)) \
    X(void, glDeleteFramebuffersOES, (GLsizei n, const GLuint* framebuffers), (n, framebuffers)) \
    X(void, glBindRenderbufferOES, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, glGenRenderbuffersOES, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, glDeleteRenderbuffersOES, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, glRenderbufferStorageOES, (GLenum target, GLenum format, GLsizei width, GLsizei height), \
      (target, format, width, height)) \
    X(GLenum, glCheckFramebufferStatusOES, (GLenum target), (target)) \
    X(void, glFramebufferTexture2DOES, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level)) \
    X(void, glFramebufferRenderbufferOES, (GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer), \
      (target, attachment, rbtarget, renderbuffer)) \
    X(void, glGenerateMipmapOES, (GLenum target), (target))

// Nothing is placed between the expanded rows, so X has to bring its own semicolon, as the member
// and loader macros do. A name may occur only once across the three groups, since a repeat would
// declare the same member twice. The order here is also the order of the members and of the
// lookups: EGL, then GL, then OES.
#define VORNA_GLES11_FUNCTIONS(X) VORNA_GLES11_EGL_FUNCTIONS(X) VORNA_GLES11_GL_FUNCTIONS(X) VORNA_GLES11_OES_FUNCTIONS(X)

// Holds bare pointers and owns nothing, so a copy is cheap but is a snapshot: one taken before
// loading stays null, and later changes to the original do not reach it. Code that should see
// replaced entries has to keep a reference, as CreateGLES11WindowContext does. The table can also
// be passed as the Functions argument of the shared EGL templates.
struct GLES11Functions
{
// The null default makes a table that was not loaded read as having no features:
// HasGLES11FramebufferEntryPoints answers false, and context creation stops at eglGetDisplay with
// a log line instead of calling through an undefined pointer. It uses three of the four fields;
// the arguments are there for a wrapper that forwards a call.
#define VORNA_GLES11_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
    // The glClear row, for example, becomes a member named glClear: a pointer to a function that
    // takes a GLbitfield and returns void, initially null.
    VORNA_GLES11_FUNCTIONS(VORNA_GLES11_MEMBER)
#undef VORNA_GLES11_MEMBER
};

// The table the context code and the capability probe use. It should stay filled until
// DestroyGLES11Context has run: that function skips each EGL call whose entry is null but resets
// the record all the same, so the handles would be lost without being released.
extern GLES11Functions gGLES11;

// Looks up one entry point by name; null when it is missing.
typedef void* (*GLES11ProcLookupFn)(const char* name);
// Fills every entry of the table from the lookup (missing ones become null).
void LoadGLES11FunctionTable(GLES11Functions& table, GLES11ProcLookupFn lookup);
// True when every entry of the OES framebuffer-object group is present.
bool HasGLES11FramebufferEntryPoints(const GLES11Functions& table);
