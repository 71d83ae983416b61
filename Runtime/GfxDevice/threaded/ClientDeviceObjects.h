#pragma once
// The threaded client's stand-ins for device objects that must exist before the worker
// has made the real one. Each starts like the interface type it is handed out as; the
// worker stores the real object in it exactly once, when it runs the creating command.
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ClientBlendState : GfxBlendStateObject
{
    GfxBlendStateObject* realState = nullptr;
};
struct ClientDepthState : GfxDepthStateObject
{
    GfxDepthStateObject* realState = nullptr;
};
struct ClientStencilState : GfxStencilStateObject
{
    GfxStencilStateObject* realState = nullptr;
};
struct ClientRasterState : GfxRasterStateObject
{
    GfxRasterStateObject* realState = nullptr;
};

// Handed out as a RenderSurfaceRef; width and height answer GetRenderSurfaceSize on the main thread.
struct ClientRenderSurface
{
    RenderSurfaceRef realSurface = nullptr;
    int width = 0;
    int height = 0;
};

inline ClientRenderSurface* ToClientSurface(RenderSurfaceRef rs) { return reinterpret_cast<ClientRenderSurface*>(rs); }
inline RenderSurfaceRef ToSurfaceRef(ClientRenderSurface* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }
// The real surface behind a client surface; null stays null.
inline RenderSurfaceRef RealSurfaceOf(RenderSurfaceRef rs) { return rs ? ToClientSurface(rs)->realSurface : nullptr; }
