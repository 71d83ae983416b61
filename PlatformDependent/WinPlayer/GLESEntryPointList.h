#pragma once
// The EGL and OpenGL ES entry points the emulation-library loaders look up, in slot order.
// DO(name) once per entry point.
#define VORNA_GLES_ENTRY_POINTS(DO) \
    /* EGL (33) */ \
    DO(eglGetError) DO(eglGetDisplay) DO(eglInitialize) DO(eglTerminate) DO(eglQueryString) DO(eglGetConfigs) \
    DO(eglChooseConfig) DO(eglGetConfigAttrib) DO(eglCreateWindowSurface) DO(eglCreatePbufferSurface) \
    DO(eglCreatePixmapSurface) DO(eglDestroySurface) DO(eglQuerySurface) DO(eglBindAPI) DO(eglQueryAPI) \
    DO(eglWaitClient) DO(eglReleaseThread) DO(eglCreatePbufferFromClientBuffer) DO(eglSurfaceAttrib) \
    DO(eglBindTexImage) DO(eglReleaseTexImage) DO(eglSwapInterval) DO(eglCreateContext) DO(eglDestroyContext) \
    DO(eglMakeCurrent) DO(eglGetCurrentContext) DO(eglGetCurrentSurface) DO(eglGetCurrentDisplay) \
    DO(eglQueryContext) DO(eglWaitGL) DO(eglWaitNative) DO(eglSwapBuffers) DO(eglCopyBuffers) \
    /* OpenGL ES calls common to 1.1 and 2.0 (58) */ \
    DO(glActiveTexture) DO(glBindBuffer) DO(glBindTexture) DO(glBlendFunc) DO(glBufferData) DO(glBufferSubData) \
    DO(glClearColor) DO(glClear) DO(glClearDepthf) DO(glClearStencil) DO(glColorMask) DO(glCompressedTexImage2D) \
    DO(glCompressedTexSubImage2D) DO(glCopyTexImage2D) DO(glCopyTexSubImage2D) DO(glCullFace) \
    DO(glDeleteBuffers) DO(glDeleteTextures) DO(glDepthFunc) DO(glDepthMask) DO(glDepthRangef) DO(glDisable) \
    DO(glDrawArrays) DO(glDrawElements) DO(glEnable) DO(glGenBuffers) DO(glGenTextures) DO(glGetBooleanv) \
    DO(glGetBufferParameteriv) DO(glGetError) DO(glGetFloatv) DO(glGetIntegerv) DO(glGetString) \
    DO(glGetTexParameterfv) DO(glGetTexParameteriv) DO(glFinish) DO(glFlush) DO(glFrontFace) DO(glHint) \
    DO(glIsBuffer) DO(glIsEnabled) DO(glIsTexture) DO(glLineWidth) DO(glPixelStorei) DO(glPolygonOffset) \
    DO(glReadPixels) DO(glSampleCoverage) DO(glScissor) DO(glStencilFunc) DO(glStencilMask) DO(glStencilOp) \
    DO(glTexImage2D) DO(glTexParameterf) DO(glTexParameteri) DO(glTexParameterfv) DO(glTexParameteriv) \
    DO(glTexSubImage2D) DO(glViewport) \
    /* OpenGL ES 1.1 floating-point fixed-function calls (29) */ \
    DO(glAlphaFunc) DO(glClipPlanef) DO(glColor4f) DO(glFogf) DO(glFogfv) DO(glFrustumf) DO(glGetClipPlanef) \
    DO(glGetLightfv) DO(glGetMaterialfv) DO(glGetTexEnvfv) DO(glLightModelf) DO(glLightModelfv) DO(glLightf) \
    DO(glLightfv) DO(glLoadMatrixf) DO(glMaterialf) DO(glMaterialfv) DO(glMultMatrixf) DO(glMultiTexCoord4f) \
    DO(glNormal3f) DO(glOrthof) DO(glPointParameterf) DO(glPointParameterfv) DO(glPointSize) DO(glRotatef) \
    DO(glScalef) DO(glTexEnvf) DO(glTexEnvfv) DO(glTranslatef) \
    /* OpenGL ES 1.1 fixed-point, client-state and matrix-stack calls (57) */ \
    DO(glAlphaFuncx) DO(glClearColorx) DO(glClearDepthx) DO(glClientActiveTexture) DO(glClipPlanex) \
    DO(glColor4ub) DO(glColor4x) DO(glColorPointer) DO(glDepthRangex) DO(glDisableClientState) \
    DO(glEnableClientState) DO(glFogx) DO(glFogxv) DO(glFrustumx) DO(glGetClipPlanex) DO(glGetFixedv) \
    DO(glGetLightxv) DO(glGetMaterialxv) DO(glGetPointerv) DO(glGetTexEnviv) DO(glGetTexEnvxv) \
    DO(glGetTexParameterxv) DO(glLightModelx) DO(glLightModelxv) DO(glLightx) DO(glLightxv) DO(glLineWidthx) \
    DO(glLoadIdentity) DO(glLoadMatrixx) DO(glLogicOp) DO(glMaterialx) DO(glMaterialxv) DO(glMatrixMode) \
    DO(glMultMatrixx) DO(glMultiTexCoord4x) DO(glNormal3x) DO(glNormalPointer) DO(glOrthox) \
    DO(glPointParameterx) DO(glPointParameterxv) DO(glPointSizex) DO(glPolygonOffsetx) DO(glPopMatrix) \
    DO(glPushMatrix) DO(glRotatex) DO(glSampleCoveragex) DO(glScalex) DO(glShadeModel) DO(glTexCoordPointer) \
    DO(glTexEnvi) DO(glTexEnvx) DO(glTexEnviv) DO(glTexEnvxv) DO(glTexParameterx) DO(glTexParameterxv) \
    DO(glTranslatex) DO(glVertexPointer) \
    /* OpenGL ES 2.0 calls (84) */ \
    DO(glAttachShader) DO(glBindAttribLocation) DO(glBindFramebuffer) DO(glBindRenderbuffer) DO(glBlendColor) \
    DO(glBlendEquation) DO(glBlendEquationSeparate) DO(glBlendFuncSeparate) DO(glCheckFramebufferStatus) \
    DO(glCompileShader) DO(glCreateProgram) DO(glCreateShader) DO(glDeleteFramebuffers) DO(glDeleteProgram) \
    DO(glDeleteRenderbuffers) DO(glDeleteShader) DO(glDetachShader) DO(glDisableVertexAttribArray) \
    DO(glEnableVertexAttribArray) DO(glFramebufferRenderbuffer) DO(glFramebufferTexture2D) DO(glGenerateMipmap) \
    DO(glGenFramebuffers) DO(glGenRenderbuffers) DO(glGetActiveAttrib) DO(glGetActiveUniform) \
    DO(glGetAttachedShaders) DO(glGetAttribLocation) DO(glGetFramebufferAttachmentParameteriv) \
    DO(glGetProgramiv) DO(glGetProgramInfoLog) DO(glGetRenderbufferParameteriv) DO(glGetShaderiv) \
    DO(glGetShaderInfoLog) DO(glGetShaderPrecisionFormat) DO(glGetShaderSource) DO(glGetUniformfv) \
    DO(glGetUniformiv) DO(glGetUniformLocation) DO(glGetVertexAttribfv) DO(glGetVertexAttribiv) \
    DO(glGetVertexAttribPointerv) DO(glIsFramebuffer) DO(glIsProgram) DO(glIsRenderbuffer) DO(glIsShader) \
    DO(glLinkProgram) DO(glReleaseShaderCompiler) DO(glRenderbufferStorage) DO(glShaderBinary) \
    DO(glShaderSource) DO(glStencilFuncSeparate) DO(glStencilMaskSeparate) DO(glStencilOpSeparate) \
    DO(glUniform1f) DO(glUniform1fv) DO(glUniform1i) DO(glUniform1iv) DO(glUniform2f) DO(glUniform2fv) \
    DO(glUniform2i) DO(glUniform2iv) DO(glUniform3f) DO(glUniform3fv) DO(glUniform3i) DO(glUniform3iv) \
    DO(glUniform4f) DO(glUniform4fv) DO(glUniform4i) DO(glUniform4iv) DO(glUniformMatrix2fv) \
    DO(glUniformMatrix3fv) DO(glUniformMatrix4fv) DO(glUseProgram) DO(glValidateProgram) DO(glVertexAttrib1f) \
    DO(glVertexAttrib1fv) DO(glVertexAttrib2f) DO(glVertexAttrib2fv) DO(glVertexAttrib3f) DO(glVertexAttrib3fv) \
    DO(glVertexAttrib4f) DO(glVertexAttrib4fv) DO(glVertexAttribPointer) \
    /* OES extension calls (framebuffer objects, mipmap generation, buffer mapping) (18) */ \
    DO(glIsRenderbufferOES) DO(glBindRenderbufferOES) DO(glDeleteRenderbuffersOES) DO(glGenRenderbuffersOES) \
    DO(glRenderbufferStorageOES) DO(glGetRenderbufferParameterivOES) DO(glIsFramebufferOES) \
    DO(glBindFramebufferOES) DO(glDeleteFramebuffersOES) DO(glGenFramebuffersOES) \
    DO(glCheckFramebufferStatusOES) DO(glFramebufferRenderbufferOES) DO(glFramebufferTexture2DOES) \
    DO(glGetFramebufferAttachmentParameterivOES) DO(glGenerateMipmapOES) DO(glMapBufferOES) DO(glUnmapBufferOES) \
    DO(glGetBufferPointervOES)
