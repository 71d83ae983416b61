#pragma once
// GLContext: the process's OpenGL rendering contexts (one hidden master context and the window
// contexts that share its objects), which one is current, and switching between them without
// leaving stale bindings behind. Main thread (or the graphics worker) only; no locks.
#include <set>
#include "Platform/Win32/WGL.h"

struct GraphicsContextHandle
{
    HDC hdc = nullptr;
    HGLRC hglrc = nullptr;
    HWND hwnd = nullptr;   // null for a record read back from the thread's current state
    bool IsValid() const { return hglrc != nullptr; }
};

// Every live context record (heap records, owned by whoever created them until destroyed).
typedef std::set<GraphicsContextHandle*> GLContextSet;
GLContextSet& GetGLContexts();
GraphicsContextHandle* GetMasterGraphicsContext();
void SetMasterGraphicsContext(GraphicsContextHandle* context);
GraphicsContextHandle* GetCurrentGraphicsContext();
void SetCurrentGraphicsContext(GraphicsContextHandle* context);
// The calling thread's current device and rendering context (window null).
GraphicsContextHandle GetWGLCurrentContext();

enum
{
    kGLContextNoInvalidate = 1,       // skip the device's InvalidateState
    kGLContextNoReleaseBindings = 2,  // skip releasing texture, program and buffer bindings
};
// wglMakeCurrent with the bindings released around it and the state invalidated (unless the
// flags say otherwise). False, with "GLContext: failed to activate %x: %s\n", when it fails.
bool MakeGraphicsContextCurrent(const GraphicsContextHandle& context, int flags);
// MakeGraphicsContextCurrent inside the device's thread ownership; unless suppressed, and on
// the main thread, the device is told of the new context (SetActiveContext).
bool ActivateGraphicsContext(const GraphicsContextHandle& context, bool suppressNotice, int flags);
// False (with the assertion text "!ctx.IsValid()") when there is no master context.
bool ActivateMasterGraphicsContext();
// Destroys the current window context (finishing its work first) and makes the master current.
void ReleaseWindowGraphicsContext();
// Destroys one window context; the master is refused with "GetMasterGraphicsContext () == contextHandle".
void DestroyGraphicsContext(GraphicsContextHandle* context);
// Destroys the master context, its hidden window and the window class.
void DestroyMasterGraphicsContext();
// Swaps the buffers of the context's device context; a failure is ignored.
void PresentGraphicsContext(GraphicsContextHandle* context);
