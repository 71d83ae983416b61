// The recording layer's fixed-function pipeline: transforms, the material and lights as records.
#include <cstring>
#include "Platform/D3D9/D3D9Layer.h"

namespace
{
int64_t FloatArg(float value)
{
    // The bit pattern is logged instead of a rounded number, so a test can compare floats exactly:
    // 1.0f becomes 0x3F800000, and 0.0f and -0.0f stay distinct. Going through uint32_t keeps the
    // argument non-negative even when the sign bit is set.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return int64_t(bits);
}

void AppendColor(D3D9Call& call, const D3DCOLORVALUE& color)
{
    for (float value : {color.r, color.g, color.b, color.a})
        call.args.push_back(FloatArg(value));
}

const D3DMATRIX kIdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}  // namespace

// Slots 0 to 2 hold world, view and projection, and slots 3 to 10 the eight texture transforms; -1
// marks a state the layer does not keep.
int IDirect3DDevice9::TransformSlot(D3DTRANSFORMSTATETYPE state)
{
    if (state == D3DTS_WORLD)
        return 0;
    if (state == D3DTS_VIEW)
        return 1;
    if (state == D3DTS_PROJECTION)
        return 2;
    if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8)
        return 3 + int(state - D3DTS_TEXTURE0);
    return -1;
}

const D3DMATRIX* IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state) const
{
    const int slot = TransformSlot(state);
    if (slot < 0)
        return nullptr;
    // A transform not set yet reads as identity, so callers can dereference the result for any
    // state that has a slot.
    return m_TransformSet[slot] ? &m_Transforms[slot] : &kIdentityMatrix;
}

// Recorded as the state and the 16 values row after row.
HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    // Recorded before the checks, so a refused call stays in the log with its state but no matrix
    // values. The reference points into the list of calls and must be used before another call is
    // recorded.
    D3D9Call& call = GetD3D9Layer().Record("SetTransform", {int64_t(state)});
    const int slot = TransformSlot(state);
    if (matrix == nullptr || slot < 0)
        return D3DERR_INVALIDCALL;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            call.args.push_back(FloatArg(matrix->m[row][column]));
    m_Transforms[slot] = *matrix;
    m_TransformSet[slot] = true;
    return S_OK;
}

// Recorded as the diffuse, ambient, specular and emissive colours and the power.
HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material)
{
    D3D9Call& call = GetD3D9Layer().Record("SetMaterial");
    if (material == nullptr)
        return D3DERR_INVALIDCALL;
    for (const D3DCOLORVALUE* color : {&material->Diffuse, &material->Ambient, &material->Specular, &material->Emissive})
        AppendColor(call, *color);
    call.args.push_back(FloatArg(material->Power));
    m_Material = *material;
    return S_OK;
}

// Recorded as the index and the type; Direct3D refuses types outside its three.
HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
{
    GetD3D9Layer().Record("SetLight", {int64_t(index), light != nullptr ? int64_t(light->Type) : -1});
    if (light == nullptr || index >= 8 || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // Reached only with an index below 8, which keeps the write inside the array that draws copy.
    m_Lights[index] = *light;
    return S_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable)
{
    GetD3D9Layer().Record("LightEnable", {int64_t(index), int64_t(enable)});
    if (index >= 8)
        return D3DERR_INVALIDCALL;
    // Any nonzero BOOL switches the light on, while the log keeps the raw value.
    m_LightEnabled[index] = enable != FALSE;
    return S_OK;
}
