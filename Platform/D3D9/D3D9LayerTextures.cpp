// The recording layer's textures: 2D, cube and volume textures whose levels hold their pixels in
// CPU memory, and their creation by the device.
#include <algorithm>
#include <string>
#include "Platform/D3D9/D3D9Layer.h"

namespace
{
int64_t D3D9TextureArg(const void* pointer) { return int64_t(reinterpret_cast<uintptr_t>(pointer)); }

// Levels of a chain whose largest side is that long: down to 1, or the asked count when smaller.
UINT ChainLevels(UINT largestSide, UINT asked)
{
    // A zero ask gives the full chain, and an ask beyond it is cut to it. A largest side of 10
    // runs 10, 5, 2, 1, so full ends at 4; asking for 0 or 9 gives 4, asking for 2 gives 2.
    UINT full = 1;
    while (largestSide > 1)
    {
        largestSide /= 2;
        ++full;
    }
    return asked == 0 ? full : std::min(asked, full);
}

// Short sides stay at 1 while the longer one keeps halving: 16x4 at level 3 is 2x1. The shift
// stays below 32 because callers pass levels below a count from ChainLevels.
UINT HalveSide(UINT side, UINT level) { return std::max<UINT>(1, side >> level); }

// Default-pool textures can be locked only when dynamic; those in other pools can be locked
// whatever their usage.
bool LevelsLockable(DWORD usage, D3DPOOL pool)
{
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
}

// The checks every texture creation shares; S_OK when the texture may be made.
HRESULT CheckTextureCreation(D3D9Layer& layer, UINT width, UINT height, UINT depth, DWORD usage, D3DPOOL pool,
                             const void* out, const HANDLE* sharedHandle)
{
    // This comes before the queue is read, so a call refused here leaves the queued results for
    // later calls.
    if (out == nullptr || sharedHandle != nullptr)
        return D3DERR_INVALIDCALL;
    // Each call that gets this far uses up one queued result. Anything but S_OK is returned as it
    // is, ahead of the size and pool checks, while a queued S_OK only lets the call go on to those
    // checks.
    if (!layer.createTextureResults.empty())
    {
        const HRESULT result = layer.createTextureResults.front();
        layer.createTextureResults.pop_front();
        if (result != S_OK)
            return result;
    }
    if (width == 0 || height == 0 || depth == 0)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    return S_OK;
}
}  // namespace

// Each level is a surface of its own, and the chain keeps one reference to it. A 16x4 chain with
// levels 0 gets five: 16x4, 8x2, 4x1, 2x1 and 1x1.
D3D9LevelChain::D3D9LevelChain(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    const UINT count = ChainLevels(std::max(width, height), levels);
    const bool lockable = LevelsLockable(usage, pool), dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
    for (UINT level = 0; level < count; ++level)
    {
        m_Levels.push_back(new IDirect3DSurface9(
            {format, HalveSide(width, level), HalveSide(height, level), D3DMULTISAMPLE_NONE}, lockable, dynamic));
        // A new level's contents are undefined until written.
        std::vector<uint8_t>& bytes = m_Levels.back()->GetBytes();
        bytes.assign(bytes.size(), kD3D9UndefinedByte);
    }
}

// The chain gives back its references instead of deleting, since HandOutSurface may have given
// callers references of their own to the same surfaces.
D3D9LevelChain::~D3D9LevelChain()
{
    for (IDirect3DSurface9* level : m_Levels)
        level->Release();
}

namespace
{
// For a missing level the caller's pointer is set to null before the call fails. On success the
// caller owns the added reference and must release it.
HRESULT HandOutSurface(IDirect3DSurface9* level, IDirect3DSurface9** surface)
{
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = level;
    if (level == nullptr)
        return D3DERR_INVALIDCALL;
    level->AddRef();
    return S_OK;
}
}  // namespace

IDirect3DTexture9::IDirect3DTexture9(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(usage, pool), m_Chain(width, height, levels, usage, format, pool)
{
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    IDirect3DSurface9* surface = m_Chain.Level(level);
    return surface != nullptr ? surface->GetDesc(desc) : HRESULT(D3DERR_INVALIDCALL);
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    // Recorded before the level is looked up, so calls that fail are in the record too.
    GetD3D9Layer().Record("GetSurfaceLevel", {D3D9TextureArg(this), int64_t(level)});
    return HandOutSurface(m_Chain.Level(level), surface);
}

// Locking rules are left to the surface, which was told at construction whether it is lockable and
// dynamic; only a missing level is refused here.
HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    IDirect3DSurface9* surface = m_Chain.Level(level);
    return surface != nullptr ? surface->LockRect(locked, rect, flags) : HRESULT(D3DERR_INVALIDCALL);
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level)
{
    IDirect3DSurface9* surface = m_Chain.Level(level);
    return surface != nullptr ? surface->UnlockRect() : HRESULT(D3DERR_INVALIDCALL);
}

// Every face gets its own chain of square levels, so faces share no pixels or lock state.
IDirect3DCubeTexture9::IDirect3DCubeTexture9(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(usage, pool)
{
    for (D3D9LevelChain*& face : m_Faces)
        face = new D3D9LevelChain(edge, edge, levels, usage, format, pool);
}

IDirect3DCubeTexture9::~IDirect3DCubeTexture9()
{
    for (D3D9LevelChain* face : m_Faces)
        delete face;
}

HRESULT IDirect3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface)
{
    GetD3D9Layer().Record("GetCubeMapSurface", {D3D9TextureArg(this), int64_t(face), int64_t(level)});
    return HandOutSurface(Level(face, level), surface);
}

HRESULT IDirect3DCubeTexture9::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                        DWORD flags)
{
    IDirect3DSurface9* surface = Level(face, level);
    return surface != nullptr ? surface->LockRect(locked, rect, flags) : HRESULT(D3DERR_INVALIDCALL);
}

HRESULT IDirect3DCubeTexture9::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    IDirect3DSurface9* surface = Level(face, level);
    return surface != nullptr ? surface->UnlockRect() : HRESULT(D3DERR_INVALIDCALL);
}

IDirect3DVolumeTexture9::IDirect3DVolumeTexture9(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                 D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(usage, pool), m_Format(format)
{
    // Depth counts towards the chain length as well: 4x4x16 has five levels, ending 1x1x4, 1x1x2,
    // 1x1x1.
    const UINT count = ChainLevels(std::max({width, height, depth}), levels);
    for (UINT level = 0; level < count; ++level)
    {
        VolumeLevel volume = {HalveSide(width, level), HalveSide(height, level), HalveSide(depth, level), {}, false,
                              false, 0};
        // Slices lie back to back with no padding: a row pitch of 16 bytes, 2 rows and 3 slices
        // take 96 bytes. The offsets in LockBox depend on this layout.
        volume.bytes.assign(D3D9RowPitch(format, volume.width) * D3D9RowCount(format, volume.height) * volume.depth,
                            kD3D9UndefinedByte);
        m_Levels.push_back(std::move(volume));
    }
}

HRESULT IDirect3DVolumeTexture9::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("LockBox", {D3D9TextureArg(this), int64_t(level), int64_t(flags)});
    // Block formats are refused, which lets the code below count offsets in single pixels and use
    // the height as the number of rows.
    if (locked == nullptr || level >= m_Levels.size() || !LevelsLockable(GetUsage(), GetPool()) ||
        D3D9IsBlockFormat(m_Format))
        return D3DERR_INVALIDCALL;
    VolumeLevel& volume = m_Levels[level];
    const D3DBOX area = box != nullptr ? *box : D3DBOX{0, 0, volume.width, volume.height, 0, volume.depth};
    // A level holds one lock at a time. Right, Bottom and Back are exclusive, so they may equal
    // the level's size, but an empty or reversed box fails. Discard needs a dynamic texture.
    // Nothing in the level has changed when any of this fails.
    if (volume.locked || area.Left >= area.Right || area.Top >= area.Bottom || area.Front >= area.Back ||
        area.Right > volume.width || area.Bottom > volume.height || area.Back > volume.depth ||
        ((flags & D3DLOCK_DISCARD) && !(GetUsage() & D3DUSAGE_DYNAMIC)))
        return D3DERR_INVALIDCALL;
    // Both pitches are those of the whole level even when a smaller box is locked, so the caller
    // steps through the level's own storage.
    locked->RowPitch = int(D3D9RowPitch(m_Format, volume.width));
    locked->SlicePitch = locked->RowPitch * int(volume.height);
    // With a row pitch of 32, a height of 4 and 4 bytes per pixel, a box starting at Front 1, Top
    // 2, Left 3 begins at 128 + 64 + 12 = byte 204.
    locked->pBits = volume.bytes.data() + size_t(area.Front) * size_t(locked->SlicePitch) +
                    size_t(area.Top) * size_t(locked->RowPitch) + size_t(area.Left) * size_t(D3D9BytesPerPixel(m_Format));
    volume.locked = true;
    volume.readOnly = (flags & D3DLOCK_READONLY) != 0;
    // The digest covers the whole level, not just the box, and UnlockBox compares it to find
    // writes made under a read-only lock.
    if (volume.readOnly)
        volume.readOnlyDigest = D3D9BytesDigest(volume.bytes);
    return S_OK;
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(UINT level)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("UnlockBox", {D3D9TextureArg(this), int64_t(level)});
    // The range test must come first, as it guards the indexing after it.
    if (level >= m_Levels.size() || !m_Levels[level].locked)
        return D3DERR_INVALIDCALL;
    VolumeLevel& volume = m_Levels[level];
    // A changed digest is reported as an error on the layer, but the unlock still goes through and
    // returns S_OK.
    if (volume.readOnly && volume.readOnlyDigest != D3D9BytesDigest(volume.bytes))
        layer.RecordError("volume written through a read-only lock");
    volume.locked = volume.readOnly = false;
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateTexture", {int64_t(width), int64_t(height), int64_t(levels), int64_t(usage), int64_t(format),
                                   int64_t(pool)});
    // Cleared before the checks, so a caller whose creation fails is left with null and not a
    // stale pointer.
    if (texture != nullptr)
        *texture = nullptr;
    const HRESULT result = CheckTextureCreation(layer, width, height, 1, usage, pool, texture, sharedHandle);
    if (result != S_OK)
        return result;
    *texture = new IDirect3DTexture9(width, height, levels, usage, format, pool);
    // The index is that of the newest entry in calls, the creation recorded above. Nothing may
    // record another call in between, or the texture would be tied to the wrong entry.
    layer.RecordMade(layer.calls.size() - 1, *texture);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DCubeTexture9** texture, HANDLE* sharedHandle)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateCubeTexture", {int64_t(edge), int64_t(levels), int64_t(usage), int64_t(format), int64_t(pool)});
    if (texture != nullptr)
        *texture = nullptr;
    // The edge serves as both width and height, and the depth of 1 always passes the zero test.
    const HRESULT result = CheckTextureCreation(layer, edge, edge, 1, usage, pool, texture, sharedHandle);
    if (result != S_OK)
        return result;
    *texture = new IDirect3DCubeTexture9(edge, levels, usage, format, pool);
    layer.RecordMade(layer.calls.size() - 1, *texture);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                              D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                              HANDLE* sharedHandle)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateVolumeTexture", {int64_t(width), int64_t(height), int64_t(depth), int64_t(levels),
                                         int64_t(usage), int64_t(format), int64_t(pool)});
    if (texture != nullptr)
        *texture = nullptr;
    HRESULT result = CheckTextureCreation(layer, width, height, depth, usage, pool, texture, sharedHandle);
    // The shared checks accept these usages in the default pool, so volumes refuse them here. By
    // then a queued result has already been used up.
    if (result == S_OK && (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        result = D3DERR_INVALIDCALL;
    if (result != S_OK)
        return result;
    *texture = new IDirect3DVolumeTexture9(width, height, depth, levels, usage, format, pool);
    layer.RecordMade(layer.calls.size() - 1, *texture);
    return S_OK;
}
