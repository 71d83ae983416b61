/*
 * Turns one macro list of OpenGL and WGL functions into a struct of function pointers, and the
 * loader expands the same list into lookups, so the members and the loading code can't drift
 * apart. The global gGL is the shared state: the capability probe, the extension queries and the
 * context code all call through it. It must be loaded before they run, and optional entries are
 * tested for null before a call. Reloading or replacing entries doesn't refresh the extension
 * strings cached elsewhere; ResetGLExtensionCaches does that.
 */
#pragma once
// GLFunctions: the one table through which the desktop OpenGL device makes every OpenGL and
// WGL-extension call. LoadGLExtensionEntryPoints fills it when the device is created (with
// the master context current); an entry the driver lacks stays null and its capability is
// off. Tests replace entries (a counting interceptor, injected driver answers).
//
// The list: VORNA_GL_FUNCTIONS(X) calls X(return type, name, (parameters), (arguments)) for
// each entry: first the OpenGL 1.1 functions, then the extension entry points in the order
// they are resolved.
#include <GL/gl.h>
#include <GL/glext.h>
#include "Platform/Win32/WGL.h"

// Each row hands X four arguments. The parameter and argument lists keep their own parentheses so
// that their commas don't split them into further macro arguments. Rows are joined by trailing
// backslashes and the last row has none, so a row added at the end needs a backslash on the one
// before it. A // comment inside the list would swallow the rows after it, because lines are
// joined before comments are removed. The loader treats these rows like the extension rows, so its
// lookup must also resolve OpenGL 1.1 names, for which wglGetProcAddress alone returns null on
// Windows.
#define VORNA_GL_CORE_FUNCTIONS(X) \
    X(const GLubyte*, glGetString, (GLenum name), (name)) \
    X(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    X(void, glGetFloatv, (GLenum pname, GLfloat* data), (pname, data)) \
    X(GLenum, glGetError, (), ()) \
    X(void, glEnable, (GLenum cap), (cap)) \
    X(void, glDisable, (GLenum cap), (cap)) \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap)) \
    X(void, glFinish, (), ()) \
    X(void, glFlush, (), ()) \
    X(void, glClear, (GLbitfield mask), (mask)) \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, glClearDepth, (GLdouble depth), (depth)) \
    X(void, glClearStencil, (GLint s), (s)) \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a)) \
    X(void, glDepthMask, (GLboolean flag), (flag)) \
    X(void, glDepthFunc, (GLenum func), (func)) \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref)) \
    X(void, glCullFace, (GLenum mode), (mode)) \
    X(void, glFrontFace, (GLenum mode), (mode)) \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode)) \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, glStencilMask, (GLuint mask), (mask)) \
    X(void, glMatrixMode, (GLenum mode), (mode)) \
    X(void, glLoadMatrixf, (const GLfloat* m), (m)) \
    X(void, glMultMatrixf, (const GLfloat* m), (m)) \
    X(void, glLoadIdentity, (), ()) \
    X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params)) \
    X(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
    X(void, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, glLightModeli, (GLenum pname, GLint param), (pname, param)) \
    X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params)) \
    X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param)) \
    X(void, glColorMaterial, (GLenum face, GLenum mode), (face, mode)) \
    X(void, glColor4fv, (const GLfloat* v), (v)) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures)) \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures)) \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, \
                           GLint border, GLenum format, GLenum type, const void* pixels), \
      (target, level, internalFormat, width, height, border, format, type, pixels)) \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params)) \
    X(void, glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param)) \
    X(void, glTexGenfv, (GLenum coord, GLenum pname, const GLfloat* params), (coord, pname, params)) \
    X(void, glFogi, (GLenum pname, GLint param), (pname, param)) \
    X(void, glFogf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, glFogfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, glHint, (GLenum target, GLenum mode), (target, mode)) \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, glGetLightfv, (GLenum light, GLenum pname, GLfloat* params), (light, pname, params)) \
    X(void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat* params), (face, pname, params)) \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
      (x, y, width, height, format, type, pixels)) \
    X(GLboolean, glIsTexture, (GLuint texture), (texture)) \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, \
                              GLenum format, GLenum type, const void* pixels), \
      (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, \
                                  GLsizei width, GLsizei height), \
      (target, level, xoffset, yoffset, x, y, width, height)) \
    X(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels), \
      (target, level, format, type, pixels)) \
    X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* params), \
      (target, level, pname, params)) \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), \
      (size, type, stride, pointer)) \
    X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, glNormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer)) \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), \
      (size, type, stride, pointer)) \
    X(void, glEnableClientState, (GLenum array), (array)) \
    X(void, glDisableClientState, (GLenum array), (array)) \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, glBegin, (GLenum mode), (mode)) \
    X(void, glEnd, (), ()) \
    X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, glTexCoord3f, (GLfloat s, GLfloat t, GLfloat r), (s, t, r)) \
    X(void, glDrawBuffer, (GLenum buffer), (buffer)) \
    X(void, glReadBuffer, (GLenum buffer), (buffer))

// The name in a row is also the lookup string, so its suffix matters: glBindBufferARB is requested
// under exactly that name, with no second try as glBindBuffer. Only glBlendColor and glTexImage3D
// have a fallback, in LoadGLFunctionTable. A resolved pointer doesn't prove that a feature is
// usable, so the probe decides from the extension strings and, for WGL pixel formats, requires the
// pointers as well. The parameter types must match the driver's prototype, because the loader's
// reinterpret_cast hides a mismatch from the compiler.
#define VORNA_GL_EXTENSION_FUNCTIONS(X) \
    X(void, glActiveTextureARB, (GLenum texture), (texture)) \
    X(void, glClientActiveTextureARB, (GLenum texture), (texture)) \
    X(void, glMultiTexCoord3fARB, (GLenum target, GLfloat s, GLfloat t, GLfloat r), (target, s, t, r)) \
    X(void, glMultiTexCoord4fARB, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q)) \
    X(void, glMultiTexCoord3fvARB, (GLenum target, const GLfloat* v), (target, v)) \
    X(void, glMultiTexCoord4fvARB, (GLenum target, const GLfloat* v), (target, v)) \
    X(void, glBlendColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, glBlendFuncSeparateEXT, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), \
      (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha)) \
    X(void, glBlendEquation, (GLenum mode), (mode)) \
    X(void, glBlendEquationSeparateEXT, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    X(void, glDeleteProgramsARB, (GLsizei n, const GLuint* programs), (n, programs)) \
    X(void, glGenProgramsARB, (GLsizei n, GLuint* programs), (n, programs)) \
    X(void, glBindProgramARB, (GLenum target, GLuint program), (target, program)) \
    X(void, glProgramLocalParameter4fvARB, (GLenum target, GLuint index, const GLfloat* params), (target, index, params)) \
    X(void, glProgramEnvParameter4fvARB, (GLenum target, GLuint index, const GLfloat* params), (target, index, params)) \
    X(void, glProgramLocalParameter4fARB, (GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), \
      (target, index, x, y, z, w)) \
    X(void, glProgramEnvParameter4fARB, (GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), \
      (target, index, x, y, z, w)) \
    X(void, glProgramStringARB, (GLenum target, GLenum format, GLsizei len, const void* string), (target, format, len, string)) \
    X(void, glGetProgramEnvParameterfvARB, (GLenum target, GLuint index, GLfloat* params), (target, index, params)) \
    X(void, glCompressedTexImage2DARB, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, \
                                        GLint border, GLsizei imageSize, const void* data), \
      (target, level, internalformat, width, height, border, imageSize, data)) \
    X(void, glCompressedTexSubImage2DARB, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, \
                                           GLsizei height, GLenum format, GLsizei imageSize, const void* data), \
      (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    X(void, glTexImage3D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLsizei depth, \
                           GLint border, GLenum format, GLenum type, const void* pixels), \
      (target, level, internalformat, width, height, depth, border, format, type, pixels)) \
    X(void, glGenBuffersARB, (GLsizei n, GLuint* buffers), (n, buffers)) \
    X(void, glDeleteBuffersARB, (GLsizei n, const GLuint* buffers), (n, buffers)) \
    X(void, glBufferDataARB, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage), (target, size, data, usage)) \
    X(void, glBindBufferARB, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void*, glMapBufferARB, (GLenum target, GLenum access), (target, access)) \
    X(GLboolean, glUnmapBufferARB, (GLenum target), (target)) \
    X(void, glBufferSubDataARB, (GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data), \
      (target, offset, size, data)) \
    X(void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access), \
      (target, offset, length, access)) \
    X(void, glGetProgramivARB, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
    X(void, glVertexAttribPointerARB, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, \
                                       const void* pointer), \
      (index, size, type, normalized, stride, pointer)) \
    X(void, glEnableVertexAttribArrayARB, (GLuint index), (index)) \
    X(void, glDisableVertexAttribArrayARB, (GLuint index), (index)) \
    X(void, glGenQueriesARB, (GLsizei n, GLuint* ids), (n, ids)) \
    X(void, glBeginQueryARB, (GLenum target, GLuint id), (target, id)) \
    X(void, glEndQueryARB, (GLenum target), (target)) \
    X(void, glGetQueryObjectivARB, (GLuint id, GLenum pname, GLint* params), (id, pname, params)) \
    X(void, glGetQueryObjectuivARB, (GLuint id, GLenum pname, GLuint* params), (id, pname, params)) \
    X(void, glDeleteQueriesARB, (GLsizei n, const GLuint* ids), (n, ids)) \
    X(void, glGetQueryObjecti64vEXT, (GLuint id, GLenum pname, GLint64* params), (id, pname, params)) \
    X(void, glGetQueryObjectui64vEXT, (GLuint id, GLenum pname, GLuint64* params), (id, pname, params)) \
    X(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags)) \
    X(void, glDeleteSync, (GLsync sync), (sync)) \
    X(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout)) \
    X(GLhandleARB, glCreateProgramObjectARB, (), ()) \
    X(GLhandleARB, glCreateShaderObjectARB, (GLenum shaderType), (shaderType)) \
    X(void, glShaderSourceARB, (GLhandleARB shader, GLsizei count, const GLcharARB** string, const GLint* length), \
      (shader, count, string, length)) \
    X(void, glCompileShaderARB, (GLhandleARB shader), (shader)) \
    X(void, glAttachObjectARB, (GLhandleARB container, GLhandleARB object), (container, object)) \
    X(void, glLinkProgramARB, (GLhandleARB program), (program)) \
    X(void, glUseProgramObjectARB, (GLhandleARB program), (program)) \
    X(void, glDeleteObjectARB, (GLhandleARB object), (object)) \
    X(GLhandleARB, glGetHandleARB, (GLenum pname), (pname)) \
    X(void, glGetInfoLogARB, (GLhandleARB object, GLsizei maxLength, GLsizei* length, GLcharARB* infoLog), \
      (object, maxLength, length, infoLog)) \
    X(void, glGetActiveAttribARB, (GLhandleARB program, GLuint index, GLsizei maxLength, GLsizei* length, GLint* size, \
                                   GLenum* type, GLcharARB* name), \
      (program, index, maxLength, length, size, type, name)) \
    X(void, glGetActiveUniformARB, (GLhandleARB program, GLuint index, GLsizei maxLength, GLsizei* length, GLint* size, \
                                    GLenum* type, GLcharARB* name), \
      (program, index, maxLength, length, size, type, name)) \
    X(GLint, glGetUniformLocationARB, (GLhandleARB program, const GLcharARB* name), (program, name)) \
    X(GLint, glGetAttribLocationARB, (GLhandleARB program, const GLcharARB* name), (program, name)) \
    X(void, glGetObjectParameterivARB, (GLhandleARB object, GLenum pname, GLint* params), (object, pname, params)) \
    X(void, glUniform1fvARB, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniform2fvARB, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniform3fvARB, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniform4fvARB, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, glUniformMatrix4fvARB, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), \
      (location, count, transpose, value)) \
    X(void, glUniform1ivARB, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    X(BOOL, wglChoosePixelFormatARB, (HDC dc, const int* intAttribs, const float* floatAttribs, UINT maxFormats, \
                                      int* formats, UINT* formatCount), \
      (dc, intAttribs, floatAttribs, maxFormats, formats, formatCount)) \
    X(BOOL, wglGetPixelFormatAttribivARB, (HDC dc, int format, int layer, UINT count, const int* attributes, int* values), \
      (dc, format, layer, count, attributes, values)) \
    X(const char*, wglGetExtensionsStringARB, (HDC dc), (dc)) \
    X(const char*, wglGetExtensionsStringEXT, (), ()) \
    X(BOOL, wglSwapIntervalEXT, (int interval), (interval)) \
    X(void, glGenFramebuffersEXT, (GLsizei n, GLuint* framebuffers), (n, framebuffers)) \
    X(void, glBindFramebufferEXT, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(void, glGenRenderbuffersEXT, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, glBindRenderbufferEXT, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, glRenderbufferStorageEXT, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), \
      (target, internalformat, width, height)) \
    X(void, glRenderbufferStorageMultisampleEXT, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, \
                                                  GLsizei height), \
      (target, samples, internalformat, width, height)) \
    X(void, glFramebufferRenderbufferEXT, (GLenum target, GLenum attachment, GLenum renderbuffertarget, \
                                           GLuint renderbuffer), \
      (target, attachment, renderbuffertarget, renderbuffer)) \
    X(void, glFramebufferTexture2DEXT, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level)) \
    X(GLenum, glCheckFramebufferStatusEXT, (GLenum target), (target)) \
    X(void, glDeleteFramebuffersEXT, (GLsizei n, const GLuint* framebuffers), (n, framebuffers)) \
    X(void, glDeleteRenderbuffersEXT, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, glGenerateMipmapEXT, (GLenum target), (target)) \
    X(void, glDrawBuffersARB, (GLsizei n, const GLenum* bufs), (n, bufs)) \
    X(void, glBlitFramebufferEXT, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, \
                                   GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter), \
      (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter)) \
    X(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
    X(void, glStencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), (face, sfail, dpfail, dppass)) \
    X(void, glGetFramebufferAttachmentParameterivEXT, (GLenum target, GLenum attachment, GLenum pname, GLint* params), \
      (target, attachment, pname, params))

// Core rows come first, and this order becomes both the member order of the struct and the order
// of the lookups. Nothing is placed between the expansions, so X has to supply its own semicolon,
// as the declaring and loading macros do. A function may appear in just one of the two lists: a
// repeated name would declare the same member twice and fail to compile. New functions belong in
// one of the lists, not here.
#define VORNA_GL_FUNCTIONS(X) VORNA_GL_CORE_FUNCTIONS(X) VORNA_GL_EXTENSION_FUNCTIONS(X)

// A plain struct of pointers with no initialisers. The global gGL starts out null because it has
// static storage, but a local GLFunctions holds indeterminate pointers unless it is written with
// {} or loaded first. Loading assigns each entry, including null for a name not found, so it also
// discards entries replaced earlier. As the struct is copyable, the whole table can be saved and
// restored by plain assignment. Calling a null entry is undefined, so code that may run without a
// feature tests first, as GLString does with glGetString.
struct GLFunctions
{
// Turns a row into one member: the glBindTexture row becomes void(*glBindTexture) (GLenum target,
// GLuint texture); and a row without parameters ends in (). The fourth argument is dropped here
// and in the loader; it suits an expansion that forwards a call and needs the bare argument names,
// so it must stay in step with the parameter list. Members share the names of the functions
// declared in gl.h without clashing, but a call without the gGL prefix goes straight to the
// library and bypasses the table.
#define VORNA_GL_DECLARE_ENTRY(ret, name, params, args) ret(*name) params;
    // This one line expands to the whole member list, so a compiler error caused by a malformed
    // row may be reported here instead of at the row. Inserting or moving a row shifts the offsets
    // of the members after it, so code that includes this header has to be rebuilt together;
    // mixing old and new objects would call through the wrong pointer. The helper macro is
    // undefined right afterwards to keep its name out of the including files.
    VORNA_GL_FUNCTIONS(VORNA_GL_DECLARE_ENTRY)
#undef VORNA_GL_DECLARE_ENTRY
};

// The table of the process (all null until the device is created).
extern GLFunctions gGL;

// Looks a function up by name; null when there is none.
typedef PROC (*GLProcLookupFn)(const char* name);
// Fills every entry of the table through the lookup, in the order of the list; then a
// missing glBlendColor takes "glBlendColorEXT" and a missing glTexImage3D "glTexImage3DEXT".
void LoadGLFunctionTable(GLFunctions& table, GLProcLookupFn lookup);
