/*
 * Stands in for a real graphics device by turning device calls into text lines, so a test can
 * compare what was asked and in which order. Record formats the arguments through the Append
 * overloads and adds a line such as "SetViewport(0, 0, 64, 32)" to `calls`. Next to the log the
 * device keeps the state its getters answer from, and copies of data whose source may be gone
 * after the call. The compute methods write to `computeCalls` instead and work on buffers held in
 * memory. Projection and combiner calls depend on earlier ones: the invert flag must precede the
 * projection matrix, and combiners must be created before their records are bound.
 */
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/null/NullVBO.h"
#include "Runtime/Shaders/ProgramVariant.h"

namespace
{

// Carries the length along with the pointer so that the values get printed. A bare `const float*`
// would convert to `const void*` and appear only as "ptr".
struct Floats
{
    const float* p;
    int n;
};
// The array must hold 16 floats, or 4 for Vec, unless the pointer is null; nothing checks the
// length.
Floats Mat(const float* m) { return Floats{ m, 16 }; }
Floats Vec(const float* v) { return Floats{ v, 4 }; }

// The argument's type picks the overload and so the text, which is why callers cast ids and enums.
// A 64-bit size_t matches none of these exactly and would be ambiguous, so sizes are cast before
// they are recorded.
void Append(std::string& s, int v) { s += std::to_string(v); }
void Append(std::string& s, unsigned v) { s += std::to_string(v); }
void Append(std::string& s, bool v) { s += v ? "true" : "false"; }
void Append(std::string& s, float v)
{
    char b[32];
    // Six significant digits: 1.0f gives "1", 0.1f gives "0.1" and 1234567.0f gives "1.23457e+06".
    // Values that differ only beyond the sixth digit produce the same line.
    std::snprintf(b, sizeof(b), "%g", double(v));
    s += b;
}
// Addresses change from run to run, so only null or non-null is printed. Lines therefore stay
// comparable, but they cannot tell which object was passed.
void Append(std::string& s, const void* v) { s += v ? "ptr" : "null"; }
void Append(std::string& s, const std::string& v) { s += v; }
void Append(std::string& s, Floats f)
{
    // A null array is legal here and prints as "null", with no brackets.
    if (f.p == nullptr)
    {
        s += "null";
        return;
    }
    s += '[';
    for (int i = 0; i < f.n; ++i)
    {
        // Values are parted by a space alone, as in "[1 0 0 1]", which keeps them distinct from
        // the ", " between arguments.
        if (i)
            s += ' ';
        Append(s, f.p[i]);
    }
    s += ']';
}

// Ends the recursion below, and lets a call without arguments come out as "BeginFrame()".
void AppendAll(std::string&) {}
// Prints one argument and recurses on the rest. An Append overload for another built-in type must
// be declared above this point, because such types are looked up only among the declarations
// visible here.
template<class T, class... Rest> void AppendAll(std::string& s, const T& first, const Rest&... rest)
{
    Append(s, first);
    // The separator is written only when something follows, so three arguments get two separators
    // and none trails.
    if (sizeof...(rest) > 0)
        s += ", ";
    AppendAll(s, rest...);
}

// Surfaces of this device: {texture id, width, height}.
struct RecordingSurface
{
    GfxTextureId textureID;
    int width;
    int height;
};
}

// Builds the whole line before adding it, so `calls` never holds a partial entry. Lines that a
// method's later steps record come after its own.
template<class... Args> void RecordingGfxDevice::Record(const char* name, const Args&... args)
{
    std::string line(name);
    line += '(';
    AppendAll(line, args...);
    line += ')';
    calls.push_back(line);
}

// The kind only selects the conventions the device reports; no driver is opened for it.
RecordingGfxDevice::RecordingGfxDevice(GfxDeviceKind kind)
{
    m_Renderer = kind;
    // SetProjectionMatrix passes this flag on, so the kind also decides how the device projection
    // is derived.
    m_UsesOpenGLTextureCoords = kind == kGfxDeviceKindOpenGL || kind == kGfxDeviceKindGLES11 || kind == kGfxDeviceKindGLES20;
    m_UsesHalfTexelOffset = kind == kGfxDeviceKindD3D9;
    m_MaxBufferedFrames = kind == kGfxDeviceKindD3D9 ? 1 : -1;
    // Identity at the start gives GetWorldViewMatrix and GetDeviceProjectionMatrix a defined
    // answer before any matrix has been set.
    std::memcpy(m_World, kIdentity, sizeof(m_World));
    std::memcpy(m_View, kIdentity, sizeof(m_View));
    std::memcpy(m_Projection, kIdentity, sizeof(m_Projection));
    std::memcpy(m_DeviceProjection, kIdentity, sizeof(m_DeviceProjection));
}

// Returns copies of the matching lines in call order. It searches `calls` only, so compute calls
// are not found here.
std::vector<std::string> RecordingGfxDevice::CallsNamed(const char* name) const
{
    std::vector<std::string> out;
    // The bracket makes the match exact: without it "SetShaders" would also return the
    // "SetShadersThreadable(...)" lines.
    const std::string prefix = std::string(name) + "(";
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

void RecordingGfxDevice::ClearCachedStateFlags() { Record("ClearCachedStateFlags"); }

void RecordingGfxDevice::InvalidateState()
{
    m_FogParams.Invalidate();
    Record("InvalidateState");
}
void RecordingGfxDevice::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    Record("Clear", clearFlags, Vec(color), depth, stencil);
}
// Only stores the flag. The device projection is not recomputed until the next
// SetProjectionMatrix, so this has to be called first to affect it.
void RecordingGfxDevice::SetInvertProjectionMatrix(bool enable)
{
    m_InvertProjection = enable;
    Record("SetInvertProjectionMatrix", enable);
}
GfxBlendStateObject* RecordingGfxDevice::CreateBlendState(const GfxBlendState& s)
{
    // Recorded ahead of the lookup, so every request leaves a line, including one for a state that
    // was asked for before. The depth, stencil and raster versions do the same.
    Record("CreateBlendState", s.srcBlend, s.dstBlend, s.srcBlendAlpha, s.dstBlendAlpha, s.blendOp, s.blendOpAlpha,
           s.renderTargetWriteMask, s.alphaTest, s.alphaToMask);
    return m_BlendStates.GetOrCreate(s);
}
GfxDepthStateObject* RecordingGfxDevice::CreateDepthState(const GfxDepthState& s)
{
    Record("CreateDepthState", s.depthWrite, s.depthFunc);
    return m_DepthStates.GetOrCreate(s);
}
GfxStencilStateObject* RecordingGfxDevice::CreateStencilState(const GfxStencilState& s)
{
    // The casts force the unsigned overload, so the enable field prints as a number and not as
    // true or false.
    Record("CreateStencilState", unsigned(s.stencilEnable), unsigned(s.readMask), unsigned(s.writeMask),
           s.stencilFuncFront, s.stencilFailOpFront, s.depthFailOpFront, s.stencilPassOpFront, s.stencilFuncBack,
           s.stencilFailOpBack, s.depthFailOpBack, s.stencilPassOpBack);
    return m_StencilStates.GetOrCreate(s);
}
GfxRasterStateObject* RecordingGfxDevice::CreateRasterState(const GfxRasterState& s)
{
    Record("CreateRasterState", s.cullMode, s.depthBias, s.slopeScaledDepthBias);
    return m_RasterStates.GetOrCreate(s);
}
void RecordingGfxDevice::SetBlendState(const GfxBlendStateObject* state, float alphaRef)
{
    Record("SetBlendState", static_cast<const void*>(state), alphaRef);
}
void RecordingGfxDevice::SetRasterState(const GfxRasterStateObject* state) { Record("SetRasterState", static_cast<const void*>(state)); }
void RecordingGfxDevice::SetDepthState(const GfxDepthStateObject* state) { Record("SetDepthState", static_cast<const void*>(state)); }
void RecordingGfxDevice::SetStencilState(const GfxStencilStateObject* state, int stencilRef)
{
    Record("SetStencilState", static_cast<const void*>(state), stencilRef);
}
void RecordingGfxDevice::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    Record("SetSRGBWrite", enable);
}
void RecordingGfxDevice::SetInvertCulling(bool invert) { Record("SetInvertCulling", invert); }
void RecordingGfxDevice::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    Record("SetWireframe", wire);
}
void RecordingGfxDevice::SetWorldMatrix(const float matrix[16])
{
    // Reads all 16 floats, so the matrix must not be null, although the log line by itself would
    // accept that.
    std::memcpy(m_World, matrix, sizeof(m_World));
    Record("SetWorldMatrix", Mat(matrix));
}
void RecordingGfxDevice::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View, matrix, sizeof(m_View));
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    Record("SetViewMatrix", Mat(matrix));
}
// Keeps two versions: `m_Projection` as it was passed, and `m_DeviceProjection` adjusted for the
// texture-coordinate convention and the invert flag. Shaders get the adjusted one through the
// built-in values, while the log shows the matrix as passed.
void RecordingGfxDevice::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Projection, matrix, sizeof(m_Projection));
    std::memcpy(m_DeviceProjection, matrix, sizeof(m_DeviceProjection));
    // Works in place, hence the fresh copy just above; adjusting the previous result again would
    // pile up the conversions.
    CalculateDeviceProjectionMatrix(m_DeviceProjection, m_UsesOpenGLTextureCoords, m_InvertProjection);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, m_DeviceProjection);
    Record("SetProjectionMatrix", Mat(matrix));
}
void RecordingGfxDevice::GetWorldViewMatrix(float out[16]) const
{
    // view x world, column-major
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            // Element (r, c) is stored at c * 4 + r. With a view that translates by -10 in z and a
            // world that translates by (1, 2, 3), out[14] is 0 * 1 + 0 * 2 + 1 * 3 + (-10) * 1 =
            // -7.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m_View[k * 4 + r] * m_World[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}
// Points at the member itself, so the values seen through it change with the next
// SetProjectionMatrix.
const float* RecordingGfxDevice::GetDeviceProjectionMatrix() const { return m_DeviceProjection; }
void RecordingGfxDevice::SetNormalizationBackface(int mode, bool backface) { Record("SetNormalizationBackface", mode, backface); }
void RecordingGfxDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    Record("SetFixedFunctionLighting", on, separateSpecular, colorMaterial);
}
void RecordingGfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                     const float emissive[4], float shininess)
{
    Record("SetMaterial", Vec(ambient), Vec(diffuse), Vec(specular), Vec(emissive), shininess);
}
void RecordingGfxDevice::SetColor(const float color[4]) { Record("SetColor", Vec(color)); }
void RecordingGfxDevice::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x; m_Viewport[1] = y; m_Viewport[2] = width; m_Viewport[3] = height;
    Record("SetViewport", x, y, width, height);
}
void RecordingGfxDevice::GetViewport(int out[4]) const { std::memcpy(out, m_Viewport, sizeof(m_Viewport)); }
void RecordingGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor[0] = x; m_Scissor[1] = y; m_Scissor[2] = width; m_Scissor[3] = height;
    m_ScissorEnabled = true;
    Record("SetScissorRect", x, y, width, height);
}
void RecordingGfxDevice::DisableScissor()
{
    // The rectangle is left alone, so GetScissorRect still returns the last one that was set.
    m_ScissorEnabled = false;
    Record("DisableScissor");
}
void RecordingGfxDevice::GetScissorRect(int out[4]) const { std::memcpy(out, m_Scissor, sizeof(m_Scissor)); }
// The handle carries this device's own pointer, so there is no separate combiner object to free.
// The count is kept because SetTextureCombinersThreadable is not given one and needs it to size
// its copies.
TextureCombinersHandle RecordingGfxDevice::CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                                  const Prismel::PropertyValueSheet* props,
                                                                  bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    Record("CreateTextureCombiners", count, static_cast<const void*>(stages), static_cast<const void*>(props),
           hasVertexColorOrLighting, usesAddSpecular);
    m_CombinerCount = count;
    return TextureCombinersHandle(this);
}
void RecordingGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& tc)
{
    // Recorded before the reset, since the line has to show the handle as the caller passed it.
    Record("DeleteTextureCombiners", static_cast<const void*>(tc.object));
    tc = TextureCombinersHandle();
}
void RecordingGfxDevice::SetTextureCombiners(TextureCombinersHandle tc, const Prismel::PropertyValueSheet* props)
{
    Record("SetTextureCombiners", static_cast<const void*>(tc.object), static_cast<const void*>(props));
}
void RecordingGfxDevice::SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                                    float bias)
{
    m_Stats.AddUsedTexture(texture);
    Record("SetTexture", int(shaderType), unit, samplerUnit, unsigned(texture), dim, bias);
}
void RecordingGfxDevice::SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel,
                                          bool hasMipMap, int colorSpace)
{
    Record("SetTextureParams", unsigned(texture), texDim, filter, wrap, anisoLevel, hasMipMap, colorSpace);
}
void RecordingGfxDevice::SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16])
{
    // With `identity` set the matrix argument is ignored and the identity is printed, so the
    // caller need not supply a meaningful matrix.
    Record("SetTextureTransform", unit, dim, texGen, identity, Mat(identity ? kIdentity : matrix));
}
void RecordingGfxDevice::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    // The log shows only "ptr" for the block, so a copy is kept for tests that need its contents.
    lastMaterialProperties = block;
    Record("SetMaterialProperties", static_cast<const void*>(&block));
}
void RecordingGfxDevice::SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                                    const Prismel::PropertyValueSheet* props)
{
    // Slots 1 and 2 are the ones shown. The line comes before SetShadersShared, so whatever that
    // step records follows it.
    Record("SetShaders", static_cast<const void*>(programs[1]), static_cast<const void*>(programs[2]),
           static_cast<const void*>(props));
    SetShadersShared(programs, props);
}
// Answers from the programs that SetShadersThreadable last stored; recording "SetShaders" alone
// does not change the result.
bool RecordingGfxDevice::IsShaderActive(ShaderType type) const { return lastPrograms[type] != nullptr; }
// Takes ownership: the program is deleted here, so the caller must not use it afterwards. A null
// program is recorded and otherwise ignored.
void RecordingGfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    Record("DestroyGpuProgram", static_cast<const void*>(program));
    delete program;
}
void RecordingGfxDevice::SetConstantBufferInfo(int id, int size) { Record("SetConstantBufferInfo", id, size); }
void RecordingGfxDevice::DisableLights(int startLight) { Record("DisableLights", startLight); }
void RecordingGfxDevice::SetLight(int light, const GfxVertexLight& d)
{
    Record("SetLight", light, Vec(d.position), Vec(d.spotDirection), Vec(d.color), d.range, d.quadAtten, d.spotAngle, d.type);
}
void RecordingGfxDevice::SetAmbient(const float ambient[4]) { Record("SetAmbient", Vec(ambient)); }
void RecordingGfxDevice::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    Record("EnableFog", fog.mode, Vec(fog.color), fog.start, fog.end, fog.density);
}
// Wrapping the name in a std::string is what prints its text; a plain `const char*` would convert
// to `const void*` and show "ptr". The name must not be null.
void RecordingGfxDevice::BeginProfileEvent(const char* name) { Record("BeginProfileEvent", std::string(name)); }
void RecordingGfxDevice::EndProfileEvent() { Record("EndProfileEvent"); }
void RecordingGfxDevice::DisableFog()
{
    // Only the mode changes; the colour, distances and density of the last EnableFog stay in
    // `m_FogParams`.
    m_FogParams.mode = kFogDisabled;
    Record("DisableFog");
}
// Hands out one of two kinds of buffer, chosen by `createRecordingVBOs` at the time of the call,
// so changing that flag does not affect buffers that already exist.
VBO* RecordingGfxDevice::CreateVBO()
{
    Record("CreateVBO");
    VBO* vbo = nullptr;
    if (createRecordingVBOs)
    {
        // Held by its own type until the flags are set, as they are set through RecordingVBO and
        // not through the base pointer.
        RecordingVBO* recording = VORNA_NEW(RecordingVBO, kMemVertexData)();
        recording->usesSourceVertices = recording->usesSourceIndices = recordingVBOsUseSource;
        recording->mapsUploadedStream = true;
        vbo = recording;
    }
    else
        vbo = VORNA_NEW(NullVBO, kMemVertexData)();
    // Both kinds are registered here and both go back through DeleteVBOShared, so callers should
    // release them with DeleteVBO.
    RegisterVBO(vbo);
    return vbo;
}
void RecordingGfxDevice::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO", static_cast<const void*>(vbo));
    DeleteVBOShared(vbo);
}
RenderSurfaceRef RecordingGfxDevice::CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth,
                                                              int dim, int format, UInt32 createFlags)
{
    Record("CreateRenderColorSurface", unsigned(textureID), width, height, depth, dim, format, createFlags);
    // The handle is really a pointer to a heap-allocated RecordingSurface. It may only be read or
    // freed by casting back to that type, and it lives until DestroyRenderSurface.
    return reinterpret_cast<RenderSurfaceRef>(new RecordingSurface{ textureID, width, height });
}
RenderSurfaceRef RecordingGfxDevice::CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim,
                                                              int depthFormat, UInt32 createFlags)
{
    Record("CreateRenderDepthSurface", unsigned(textureID), width, height, dim, depthFormat, createFlags);
    return reinterpret_cast<RenderSurfaceRef>(new RecordingSurface{ textureID, width, height });
}
void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceRef& rs)
{
    Record("DestroyRenderSurface", static_cast<const void*>(rs));
    // A destroyed surface must stop being the active one, or GetActiveRenderColorSurface would
    // return a freed pointer. The depth surface gets the same treatment below.
    if (rs != nullptr && rs == m_ActiveColor)
        m_ActiveColor = nullptr;
    if (rs != nullptr && rs == m_ActiveDepth)
        m_ActiveDepth = nullptr;
    // The cast restores the type the surface was allocated with, which delete needs. A null handle
    // passes through without effect.
    delete reinterpret_cast<RecordingSurface*>(rs);
    // Clears the caller's handle only; other copies of it still point at the freed surface.
    rs = nullptr;
}
void RecordingGfxDevice::DiscardContents(RenderSurfaceRef& rs) { Record("DiscardContents", static_cast<const void*>(rs)); }
// Of the colour targets only the first is kept and logged, whatever `count` says. A null array
// means no colour target, but a non-null one must have at least one element.
void RecordingGfxDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                          int cubeFace)
{
    Record("SetRenderTargets", count, static_cast<const void*>(colorHandles ? colorHandles[0] : nullptr),
           static_cast<const void*>(depthHandle), cubeFace);
    m_ActiveColor = colorHandles ? colorHandles[0] : nullptr;
    m_ActiveDepth = depthHandle;
}
// Any index other than 0 gives null, matching the single colour target that SetRenderTargets
// keeps.
RenderSurfaceRef RecordingGfxDevice::GetActiveRenderColorSurface(int index) { return index == 0 ? m_ActiveColor : nullptr; }
RenderSurfaceRef RecordingGfxDevice::GetActiveRenderDepthSurface() { return m_ActiveDepth; }
void RecordingGfxDevice::GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight)
{
    // The size comes from the dimensions given at creation; a null surface reports 0 x 0.
    const RecordingSurface* s = reinterpret_cast<const RecordingSurface*>(rs);
    *outWidth = s ? s->width : 0;
    *outHeight = s ? s->height : 0;
}
void RecordingGfxDevice::SetSurfaceFlags(RenderSurfaceRef surf, UInt32 flags, UInt32 keepFlags)
{
    Record("SetSurfaceFlags", static_cast<const void*>(surf), flags, keepFlags);
}
void RecordingGfxDevice::UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize,
                                         int width, int height, int format, int mipCount, UInt32 uploadFlags,
                                         int skipMipLevels, int usageMode, int colorSpace)
{
    // With a null source or a size of 0 or less, both ends of the range are `srcData`, so the
    // previous bytes are cleared instead of lingering. Each 2D upload, whole or partial, replaces
    // what the last one left.
    lastUploadData.assign(srcData, srcData != nullptr && srcSize > 0 ? srcData + srcSize : srcData);
    Record("UploadTexture2D", unsigned(texture), dimension, srcSize, width, height, format, mipCount, uploadFlags,
           skipMipLevels, usageMode, colorSpace);
}
void RecordingGfxDevice::UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel,
                                                int x, int y, int width, int height, int format, int colorSpace)
{
    lastUploadData.assign(srcData, srcData != nullptr && srcSize > 0 ? srcData + srcSize : srcData);
    Record("UploadTextureSubData2D", unsigned(texture), srcSize, mipLevel, x, y, width, height, format, colorSpace);
}
// The source bytes are not kept for cube and 3D uploads, so `lastUploadData` still holds those of
// the last 2D upload.
void RecordingGfxDevice::UploadTextureCube(GfxTextureId texture, const UInt8*, int srcSize, int faceDataSize, int size,
                                           int format, int mipCount, UInt32 uploadFlags, int colorSpace)
{
    Record("UploadTextureCube", unsigned(texture), srcSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
}
void RecordingGfxDevice::UploadTexture3D(GfxTextureId texture, const UInt8*, int srcSize, int width, int height,
                                         int depth, int format, int mipCount, UInt32 uploadFlags)
{
    Record("UploadTexture3D", unsigned(texture), srcSize, width, height, depth, format, mipCount, uploadFlags);
}
void RecordingGfxDevice::DeleteTexture(GfxTextureId texture) { Record("DeleteTexture", unsigned(texture)); }
void RecordingGfxDevice::WaitOnCPUFence(UInt32 fence) { Record("WaitOnCPUFence", unsigned(fence)); }
void RecordingGfxDevice::BeginFrame()
{
    m_InsideFrame = true;
    Record("BeginFrame");
}
void RecordingGfxDevice::EndFrame()
{
    m_InsideFrame = false;
    Record("EndFrame");
}
void RecordingGfxDevice::PresentFrame() { Record("PresentFrame"); }
bool RecordingGfxDevice::IsValidState()
{
    Record("IsValidState");
    // The answer is whatever `validState` holds; nothing is checked.
    return validState;
}
void RecordingGfxDevice::FinishRendering() { Record("FinishRendering"); }
// The immediate calls are both logged and passed to `m_Immediate`, which gathers the batch that
// ImmediateEnd looks at.
void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Record("ImmediateVertex", x, y, z);
    m_Immediate.Vertex(x, y, z);
}
void RecordingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Record("ImmediateNormal", x, y, z);
    m_Immediate.Normal(x, y, z);
}
void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Record("ImmediateColor", r, g, b, a);
    m_Immediate.Color(r, g, b, a);
}
void RecordingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    Record("ImmediateTexCoordAll", x, y, z);
    m_Immediate.TexCoordAll(x, y, z);
}
void RecordingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Record("ImmediateTexCoord", unit, x, y, z);
    m_Immediate.TexCoord(unit, x, y, z);
}
void RecordingGfxDevice::ImmediateBegin(GfxPrimitiveType type)
{
    Record("ImmediateBegin", int(type));
    m_Immediate.Begin(type);
}
// Draws the batch as "DrawImmediate(type, vertices)" after BeforeDrawCall(true); nothing when empty.
void RecordingGfxDevice::ImmediateEnd()
{
    Record("ImmediateEnd");
    // An empty batch leaves only the "ImmediateEnd()" line: no BeforeDrawCall, no draw and no
    // statistics.
    if (m_Immediate.GetVertexCount() == 0)
        return;
    // Must come before the draw line, so the log reads "ImmediateEnd()", "BeforeDrawCall(true)",
    // "DrawImmediate(...)" in that order.
    BeforeDrawCall(true);
    Record("DrawImmediate", int(m_Immediate.GetType()), m_Immediate.GetVertexCount());
    m_Immediate.FinishDraw(m_Stats);
}
// Reports success without writing to the pixel buffer, so the caller's bytes stay as they were.
// ReadbackImage treats its image the same way.
bool RecordingGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8*)
{
    Record("CaptureScreenshot", left, bottom, width, height);
    return true;
}
bool RecordingGfxDevice::ReadbackImage(ImageReference&, int left, int bottom, int width, int height, int destX, int destY)
{
    Record("ReadbackImage", left, bottom, width, height, destX, destY);
    return true;
}
void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width,
                                               int height)
{
    Record("GrabIntoRenderTexture", static_cast<const void*>(rs), static_cast<const void*>(rd), x, y, width, height);
}
void RecordingGfxDevice::BeforeDrawCall(bool immediateMode) { Record("BeforeDrawCall", immediateMode); }
void RecordingGfxDevice::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    Record("DrawProcedural", int(topology), vertexCount, instanceCount);
}
void RecordingGfxDevice::DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 bufferHandle, UInt32 argsOffset)
{
    Record("DrawProceduralIndirect", int(topology), bufferHandle, argsOffset);
}
GfxTimerQuery* RecordingGfxDevice::CreateTimerQuery()
{
    Record("CreateTimerQuery");
    // Null tells the caller that there is no query object; DeleteTimerQuery accepts that null and
    // merely logs it.
    return nullptr;
}
void RecordingGfxDevice::DeleteTimerQuery(GfxTimerQuery* query) { Record("DeleteTimerQuery", static_cast<const void*>(query)); }
void RecordingGfxDevice::BeginTimerQueries() { Record("BeginTimerQueries"); }
void RecordingGfxDevice::EndTimerQueries() { Record("EndTimerQueries"); }

void RecordingGfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                              const GpuProgramParamList* const params[kShaderTypeCount],
                                              UInt8* const paramsBuffer[kShaderTypeCount])
{
    // The buffers live only during this call, so their bytes are copied.
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        // The pointer is borrowed, not owned; it is replaced on each call and is what
        // IsShaderActive tests.
        lastPrograms[i] = programs[i];
        // Counts as 0 when either the list or the buffer is missing, which avoids reading through
        // a null pointer.
        const int size = params[i] && paramsBuffer[i] ? params[i]->GetValuesSize() : 0;
        // A size of 0 makes the range empty, so a stage without parameters loses the bytes of the
        // previous call.
        lastParamBuffers[i].assign(paramsBuffer[i], paramsBuffer[i] + size);
        // `lastParamBuffers` shows the latest call only, while this list grows across calls and
        // keeps each non-empty buffer in binding order.
        if (size > 0)
            boundParamBuffers.push_back(lastParamBuffers[i]);
    }
    Record("SetShadersThreadable", static_cast<const void*>(programs[1]), static_cast<const void*>(programs[2]),
           int(lastParamBuffers[1].size()), int(lastParamBuffers[2].size()));
}

// Makes no parameter list and returns null; the counter lets a test see how often one was
// requested.
GpuProgramParamList* RecordingGfxDevice::CreateShaderParameters(Prismel::ProgramVariant* program, int fogMode)
{
    ++createShaderParametersCalls;
    Record("CreateShaderParameters", static_cast<const void*>(program), fogMode);
    return nullptr;
}

void RecordingGfxDevice::SetTextureCombinersThreadable(TextureCombinersHandle tc, const void* texEnvData,
                                                       const float* texColors)
{
    // The records and colours live only during this call; the count is the one the handle was made with.
    const int count = m_CombinerCount;
    const UInt8* records = static_cast<const UInt8*>(texEnvData);
    // Each combiner takes 80 bytes of records and 4 floats of colour, so a count of 2 copies 160
    // bytes and 8 floats. Both arrays must be at least that long.
    lastTexEnvRecords.assign(records, records + 80 * count);
    lastCombinerColors.assign(texColors, texColors + 4 * count);
    Record("SetTextureCombinersThreadable", static_cast<const void*>(tc.object), count);
}

// ---- compute, in memory

void RecordingGfxDevice::CreateComputeBuffer(UInt32 bufferHandle, size_t count, size_t stride, UInt32 flags)
{
    // Indexing creates the entry or reuses the one under the same handle, so creating a buffer
    // again resets its size, contents and counter.
    ComputeBufferBytes& buffer = computeBuffers[bufferHandle];
    buffer.size = count * stride;
    // `written` holds only the bytes stored so far and may be shorter than `size`;
    // GetComputeBufferData fills the difference with zeros.
    buffer.written.clear();
    computeCounters[bufferHandle] = initialComputeCounter;
    computeCalls.push_back("CreateComputeBuffer(" + std::to_string(count) + ", " + std::to_string(stride) + ", " +
                           std::to_string(flags) + ")");
}
void RecordingGfxDevice::DestroyComputeBuffer(UInt32 bufferHandle)
{
    // Erasing an unknown handle does nothing, so destroying a buffer twice only adds a second
    // line.
    computeBuffers.erase(bufferHandle);
    computeCounters.erase(bufferHandle);
    computeCalls.push_back("DestroyComputeBuffer()");
}
void RecordingGfxDevice::SetComputeBufferData(UInt32 bufferHandle, const void* data, int size)
{
    computeCalls.push_back("SetComputeBufferData(" + std::to_string(size) + ")");
    ComputeBufferBytes& buffer = computeBuffers[bufferHandle];
    // The sign is tested before the cast, as -1 would turn into a huge size_t. Writes are cut to
    // the buffer: 100 bytes into a 64-byte buffer store 64.
    const size_t n = size > 0 ? std::min(buffer.size, size_t(size)) : 0;
    // Only ever grows, so a short write keeps the older tail: after 64 bytes, a write of 16 leaves
    // bytes 16 to 63 in place.
    if (n > buffer.written.size())
        buffer.written.resize(n, 0);
    if (n != 0)
        memcpy(buffer.written.data(), data, n);
}
void RecordingGfxDevice::GetComputeBufferData(UInt32 bufferHandle, void* dest, int destSize)
{
    computeCalls.push_back("GetComputeBufferData(" + std::to_string(destSize) + ")");
    const ComputeBufferBytes& buffer = computeBuffers[bufferHandle];
    const size_t n = destSize > 0 ? std::min(buffer.size, size_t(destSize)) : 0;
    // For a 64-byte buffer with 16 bytes written and a `destSize` of 100, n is 64 and 16 bytes are
    // copied. The next 48 are zeroed, and the last 36 of the destination stay untouched.
    const size_t stored = std::min(n, buffer.written.size());
    if (stored != 0)
        memcpy(dest, buffer.written.data(), stored);
    if (n > stored)
        memset(static_cast<UInt8*>(dest) + stored, 0, n - stored);
}
void RecordingGfxDevice::CopyComputeBufferCount(UInt32 srcBuffer, UInt32 dstBuffer, UInt32 dstOffset)
{
    computeCalls.push_back("CopyComputeBufferCount(" + std::to_string(dstOffset) + ")");
    ComputeBufferBytes& destination = computeBuffers[dstBuffer];
    const UInt32 counter = computeCounters[srcBuffer];
    // Widened before adding, so with a 64-bit size_t an offset close to the UInt32 limit cannot
    // wrap round and pass the check below.
    const size_t end = size_t(dstOffset) + sizeof(counter);
    // The counter is written whole or not at all: in a 16-byte buffer offset 12 ends at 16 and
    // fits, while offset 13 ends at 17 and is dropped. The call has been logged either way.
    if (end > destination.size)
        return;
    // Any gap between the bytes written earlier and the offset is filled with zeros.
    if (end > destination.written.size())
        destination.written.resize(end, 0);
    // Copied bytewise because the offset need not be a multiple of four.
    memcpy(destination.written.data() + dstOffset, &counter, sizeof(counter));
}
void RecordingGfxDevice::UpdateComputeConstantBuffers(unsigned count, const UInt32*, UInt32 cbDirty, size_t dataSize,
                                                      const UInt8* data, const UInt32*, const UInt32*, const int*)
{
    computeCalls.push_back("UpdateComputeConstantBuffers(" + std::to_string(count) + ", " + std::to_string(cbDirty) + ")");
    // Null data gives an empty range and clears the constants of the previous update. The buffer
    // handles and offsets are not kept.
    lastComputeConstants.assign(data, data + (data != nullptr ? dataSize : 0));
}
void RecordingGfxDevice::UpdateComputeResources(unsigned texCount, const GfxTextureId*, const int*, unsigned samplerCount,
                                                const unsigned*, unsigned inBufferCount, const UInt32*, const int*,
                                                unsigned outBufferCount, const UInt32*, const int*, const UInt32*)
{
    // Only the four counts are logged; which textures, samplers and buffers were bound cannot be
    // read back.
    computeCalls.push_back("UpdateComputeResources(" + std::to_string(texCount) + ", " + std::to_string(samplerCount) + ", " +
                           std::to_string(inBufferCount) + ", " + std::to_string(outBufferCount) + ")");
}
// Logs the group counts and runs nothing, so the contents of the compute buffers do not change.
void RecordingGfxDevice::DispatchComputeProgram(UInt32, unsigned threadsX, unsigned threadsY, unsigned threadsZ)
{
    computeCalls.push_back("DispatchComputeProgram(" + std::to_string(threadsX) + ", " + std::to_string(threadsY) + ", " +
                           std::to_string(threadsZ) + ")");
}
