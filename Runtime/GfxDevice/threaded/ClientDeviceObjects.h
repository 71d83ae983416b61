#pragma once
// The threaded client's stand-ins for device objects that must exist before the worker
// has made the real one. Each starts like the interface type it is handed out as; the
// worker stores the real object in it exactly once, when it runs the creating command.
#include <atomic>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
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

class VBO;
class GfxTimerQuery;
namespace Prismel
{
struct TexStage;
}

// Handed out as a TextureCombinersHandle; the stage copies (label GfxThread) are what the worker
// creates the real combiners from.
struct ClientTextureCombiners
{
    TextureCombinersHandle real;
    Prismel::TexStage* stages = nullptr;
    int count = 0;
};

// The cell through which every buffer command reaches the real buffer (label GfxThread). It exists
// before the real buffer does, so commands can be written before the worker has created it.
// The worker stores the buffer once (release); the main thread may ask whether it exists yet (acquire).
struct VBOHandleCell
{
    std::atomic<VBO*> real{ nullptr };
    VBO* Get() const { return real.load(std::memory_order_acquire); }
    void Set(VBO* vbo) { real.store(vbo, std::memory_order_release); }
};

// Shared by a threaded timer query and the worker. The client marks it pending when it writes a
// measure; the worker stores elapsed before it clears pending (sequentially consistent), so a
// reader that sees pending false also sees the time of the latest collected measurement.
struct TimerQueryRecord
{
    GfxTimerQuery* realQuery = nullptr;
    std::atomic<UInt64> elapsed{ ~UInt64(0) };
    std::atomic<bool> pending{ false };
};

// Compute handles of the client (label GfxThread): the worker fills in the real handle.
struct ComputeProgramCell
{
    UInt32 program = 0;
};
struct ComputeConstantBufferCell
{
    UInt32 handle = 0;
    UInt32 size = 0;
};

// The compute handles a client hands out: 32-bit numbers standing for cells (handle = slot + 1).
// Main thread only; a removed handle's slot is reused.
template<class Cell> class ClientHandleTable
{
public:
    UInt32 Add(Cell* cell)
    {
        if (!m_Free.empty())
        {
            const UInt32 handle = m_Free.back();
            m_Free.pop_back();
            m_Cells[handle - 1] = cell;
            return handle;
        }
        m_Cells.push_back(cell);
        return UInt32(m_Cells.size());
    }
    // Null for 0 and for handles not handed out.
    Cell* Get(UInt32 handle) const { return handle > 0 && handle <= m_Cells.size() ? m_Cells[handle - 1] : nullptr; }
    // The cell of the handle, which may be handed out again; null as Get.
    Cell* Remove(UInt32 handle)
    {
        Cell* cell = Get(handle);
        if (cell != nullptr)
        {
            m_Cells[handle - 1] = nullptr;
            m_Free.push_back(handle);
        }
        return cell;
    }

private:
    std::vector<Cell*, stl_allocator<Cell*, kMemDynamicArrayId> > m_Cells;
    std::vector<UInt32, stl_allocator<UInt32, kMemDynamicArrayId> > m_Free;
};
