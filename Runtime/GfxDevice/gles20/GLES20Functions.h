/*
 * Keeps one list of EGL and GL entry points and expands it wherever something is needed for each
 * function. The list declares the members of GLES20Functions and, in LoadGLES20FunctionTable, the
 * lookups that fill them, so a name added once gets both its pointer and its load. The device code
 * calls through the global gGLES20, which has to be filled first because its pointers start as
 * null. Extension functions outside the list come from GetGLES20ExtensionFunction, which in turn
 * needs the eglGetProcAddress entry to be loaded.
 */
#pragma once
// GLES20Functions: the typed view of the EGL and OpenGL ES 2.0 entry points through which the
// OpenGL ES 2.0 device makes every call. The player fills it from its entry-point table once the
// libraries are loaded; tests fill it from Mesa or with injected answers. An entry that stays
// null marks a feature as missing (the device tests before it calls).
//
// VORNA_GLES20_FUNCTIONS(X) calls X(return type, name, (parameters), (arguments)) per entry.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include "Runtime/GfxDevice/EGLContextFunctions.h"

// The display, context and surface functions come from the list in EGLContextFunctions.h, among
// them the eglGetDisplay that CreateEGLWindowContext calls. Only eglGetProcAddress is added here,
// because GetGLES20ExtensionFunction depends on it. A name that the included list already has must
// not be added again, since that would declare the same member twice and the struct would not
// compile.
#define VORNA_GLES20_EGL_FUNCTIONS(X) \
    VORNA_EGL_CONTEXT_FUNCTIONS(X) \
    X(__eglMustCastToProperFunctionPointerType, eglGetProcAddress, (const char* name), (name))

// Parameters and arguments stand in their own parentheses so that their commas do not split them
// into more macro arguments; the parenthesised parameters then serve directly as the parameter
// list of the pointer type. The arguments repeat the parameter names in the same order, so an
// expansion can forward a call by writing the name followed by them. Every line but the last must
// end in a backslash. A line comment between entries would swallow the entry after it, because
// lines are joined before comments are removed.
#define VORNA_GLES20_GL_FUNCTIONS(X) \
    X(const GLubyte*, glGetString, (GLenum name), (name)) \
    X(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    X(void, glGetFloatv, (GLenum pname, GLfloat* data), (pname, data)) \
    X(void, glGetBooleanv, (GLenum pname, GLboolean* data), (pname, data)) \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap)) \
    X(GLenum, glGetError, (), ()) \
    X(void, glFinish, (), ()) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glClear, (GLbitfield mask), (mask)) \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
      (x, y, width, height, format, type, pixels)) \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures)) \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures)) \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, \
                           GLint border, GLenum format, GLenum type, const void* pixels), \
      (target, level, internalFormat, width, height, border, format, type, pixels)) \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, \
                              GLenum format, GLenum type, const void* pixels), \
      (target, level, x, y, width, height, format, type, pixels)) \
    X(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLsizei width, \
                                     GLsizei height, GLint border, GLsizei size, const void* data), \
      (target, level, internalFormat, width, height, border, size, data)) \
    X(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei width, \
                                        GLsizei height, GLenum format, GLsizei size, const void* data), \
      (target, level, x, y, width, height, format, size, data)) \
    X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint dx, GLint dy, GLint x, GLint y, GLsizei width, \
                                  GLsizei height), \
      (target, level, dx, dy, x, y, width, height)) \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glGenerateMipmap, (GLenum target), (target)) \
    X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(void, glGenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers)) \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers)) \
    X(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, glRenderbufferStorage, (GLenum target, GLenum format, GLsizei width, GLsizei height), \
      (target, format, width, height)) \
    X(GLenum, glCheckFramebufferStatus, (GLenum target), (target)) \
    X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level)) \
    X(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer), \
      (target, attachment, rbtarget, renderbuffer)) \
    X(void, glFlush, (), ()) \
    X(void, glEnable, (GLenum cap), (cap)) \
    X(void, glDisable, (GLenum cap), (cap)) \
    X(void, glClearDepthf, (GLfloat depth), (depth)) \
    X(void, glClearStencil, (GLint s), (s)) \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a)) \
    X(void, glDepthMask, (GLboolean flag), (flag)) \
    X(void, glDepthFunc, (GLenum func), (func)) \
    X(void, glBlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha), \
      (srcRGB, dstRGB, srcAlpha, dstAlpha)) \
    X(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
    X(void, glStencilOpSeparate, (GLenum face, GLenum fail, GLenum zfail, GLenum zpass), (face, fail, zfail, zpass)) \
    X(void, glStencilMask, (GLuint mask), (mask)) \
    X(void, glCullFace, (GLenum mode), (mode)) \
    X(void, glFrontFace, (GLenum mode), (mode)) \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glActiveTexture, (GLenum texture), (texture)) \
    X(GLuint, glCreateProgram, (), ()) \
    X(void, glDeleteProgram, (GLuint program), (program)) \
    X(void, glUseProgram, (GLuint program), (program)) \
    X(GLuint, glCreateShader, (GLenum type), (type)) \
    X(void, glDeleteShader, (GLuint shader), (shader)) \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* text, const GLint* length), \
      (shader, count, text, length)) \
    X(void, glCompileShader, (GLuint shader), (shader)) \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* value), (shader, pname, value)) \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei* length, GLchar* log), \
      (shader, size, length, log)) \
    X(void, glGetShaderSource, (GLuint shader, GLsizei size, GLsizei* length, GLchar* source), \
      (shader, size, length, source)) \
    X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, glLinkProgram, (GLuint program), (program)) \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* value), (program, pname, value)) \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei size, GLsizei* length, GLchar* log), \
      (program, size, length, log)) \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name)) \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(void, glGetActiveAttrib, (GLuint program, GLuint index, GLsizei size, GLsizei* length, GLint* count, \
                                GLenum* type, GLchar* name), \
      (program, index, size, length, count, type, name)) \
    X(void, glGetActiveUniform, (GLuint program, GLuint index, GLsizei size, GLsizei* length, GLint* count, \
                                 GLenum* type, GLchar* name), \
      (program, index, size, length, count, type, name)) \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(void, glGetUniformiv, (GLuint program, GLint location, GLint* value), (program, location, value)) \
    X(void, glUniform1i, (GLint location, GLint value), (location, value)) \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), \
      (location, count, transpose, value)) \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), \
      (location, count, transpose, value)) \
    X(void, glEnableVertexAttribArray, (GLuint index), (index)) \
    X(void, glDisableVertexAttribArray, (GLuint index), (index)) \
    X(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, \
                                    const void* pointer), \
      (index, size, type, normalized, stride, pointer)) \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
    X(void, glGenBuffers, (GLsizei count, GLuint* buffers), (count, buffers)) \
    X(void, glDeleteBuffers, (GLsizei count, const GLuint* buffers), (count, buffers)) \
    X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage)) \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), \
      (target, offset, size, data))

// The OES buffer-mapping pair: no ES 2.0 library here exports them.
#define VORNA_GLES20_OES_FUNCTIONS(X) \
    X(void*, glMapBufferOES, (GLenum target, GLenum access), (target, access)) \
    X(GLboolean, glUnmapBufferOES, (GLenum target), (target))

// Joins the three lists, with no separator between them, so whatever X expands to must be complete
// in itself, such as a whole declaration or statement ending in a semicolon. The order here is
// also the order of the struct's members and of the lookups. Since both come from this one macro,
// they cannot drift apart. A function left out here has neither a member nor a load.
#define VORNA_GLES20_FUNCTIONS(X) VORNA_GLES20_EGL_FUNCTIONS(X) VORNA_GLES20_GL_FUNCTIONS(X) VORNA_GLES20_OES_FUNCTIONS(X)

// A plain set of pointers with no ownership: copying it copies the addresses, and destroying it
// releases nothing. Loading replaces every member, including those found by an earlier load, so a
// second load with a lookup that knows fewer names turns the rest back into null. Code that treats
// an entry as optional has to test the member itself, as GetGLES20ExtensionFunction does.
struct GLES20Functions
{
// For glClear this gives "void(*glClear) (GLbitfield mask) = nullptr;". The member has the name of
// the GL function, so a call reads gGLES20.glClear(mask), and the loader can turn the same token
// into the string it looks up. A misspelt name therefore still compiles and shows up only as a
// null pointer after loading. The loader casts an untyped address to this type, so nothing checks
// the parameters written in the list against the real function.
#define VORNA_GLES20_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
    VORNA_GLES20_FUNCTIONS(VORNA_GLES20_MEMBER)
#undef VORNA_GLES20_MEMBER
};

// The single table shared by the context code, the state functions and the extension lookup. Being
// a global with null initialisers, it is already all null before other start-up code runs, so
// testing an entry early is well defined, while calling one before the load is not.
extern GLES20Functions gGLES20;

// Looks up one entry point by name; null when it is missing.
typedef void* (*GLES20ProcLookupFn)(const char* name);
// Fills every entry of the table from the lookup (missing ones become null).
void LoadGLES20FunctionTable(GLES20Functions& table, GLES20ProcLookupFn lookup);
// An extension entry point through the table's eglGetProcAddress; null without one. Callers cache
// a non-null answer.
void* GetGLES20ExtensionFunction(const char* name);

// glAlphaFuncQCOM of GL_QCOM_alpha_test (looked up through GetGLES20ExtensionFunction).
typedef void (*GLES20AlphaFuncQCOMFn)(GLenum func, GLclampf ref);
#ifndef GL_ALPHA_TEST_QCOM
// Defined only when the extension header has not done so. SetBlendState passes it to glEnable and
// glDisable, and only when the capabilities report the alpha test extension; a driver without that
// extension would answer with GL_INVALID_ENUM.
#define GL_ALPHA_TEST_QCOM 0x0BC0
#endif
