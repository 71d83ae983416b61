/*
 * Turns a texture and a pixel rectangle into one chunk of the device's dynamic buffer and draws it
 * with a material. DrawGUITexture works in a fixed order: the mesh is filled and released, the
 * texture is bound to the material's sheet, the sheet is marked dirty, and then the same chunk is
 * drawn once for each pass that can be set. FillGUITextureMesh stops after filling the chunk and
 * leaves binding and drawing to its caller. Both paths share the snapping and the grid writer, and
 * the fallback material is remembered between calls by instance ID.
 */
#include "Runtime/Shaders/DrawGUITexture.h"

#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Hidden and never saved.
// Position, colour and the first texture coordinate.
const UInt32 kGUIChannelMask = 13;
// The kept material, by instance ID so that a destroyed one is made again.
int s_GUITextureMaterialID = 0;

// The vertex block is written as an array of this struct, so its 12 + 4 + 8 bytes and their order
// must agree with the channels of kGUIChannelMask.
struct GUIVertex
{
    Vector3f position;
    PackedColor32 color;
    Vector2f uv;
};
static_assert(sizeof(GUIVertex) == 24, "position, colour and one texture coordinate");

// Two triangles per cell of the 4 x 4 grid, cells row-major from the first row.
const UInt16 kNineSliceIndices[54] = {
    0, 4, 1, 1, 4, 5,     1, 5, 2, 2, 5, 6,     2, 6, 3, 3, 6, 7,
    4, 8, 5, 5, 8, 9,     5, 9, 6, 6, 9, 10,    6, 10, 7, 7, 10, 11,
    8, 12, 9, 9, 12, 13,  9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15,
};
// Same winding as a grid cell: 0-2-1 and 1-2-3 here correspond to 0-4-1 and 1-4-5 there, with the
// second row starting at vertex 2 instead of 4.
const UInt16 kQuadIndices[6] = { 0, 2, 1, 1, 2, 3 };

// Whole pixels, with the edge first clamped to the int range (outside values from files).
float Snap(float v)
{
    const float kLimit = 2147483520.0f;  // the largest float below 2^31
    // Halves go up for negative values too (2.5 becomes 3, -2.5 becomes -2), so the rounding does
    // not change direction at zero.
    return std::floor(std::min(std::max(v, -kLimit), kLimit) + 0.5f);
}

// Needs room for 16 vertices and 54 indices. Row r takes ys[r] and ts[r], so the caller sets the
// direction of the rows: descending y for a y-down space, ascending for y-up, which keeps the
// winding the same on screen.
void WriteNineSliceGrid(GUIVertex* out, void* indexBlock, const float xs[4], const float us[4], const float ys[4],
                        const float ts[4], const PackedColor32& color)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = GUIVertex{ Vector3f(xs[column], ys[row], 0), color, Vector2f(us[column], ts[row]) };
    std::copy(kNineSliceIndices, kNineSliceIndices + 54, static_cast<UInt16*>(indexBlock));
}

// The quad (all borders 0) or the nine-slice quad into a chunk of the dynamic buffer; rows run
// from the rectangle's y + height edge (texture source.y) to its y edge.
bool FillDrawGUITextureMesh(DynamicVBO& vbo, const Rectf& screen, const Texture& texture, const Rectf& source, int left,
                            int right, int top, int bottom, const PackedColor32& color)
{
    const int dataWidth = texture.GetDataWidth(), dataHeight = texture.GetDataHeight();
    // A texture without data gets a texel size of 0: its inner lines then fall on the outer
    // texture coordinates instead of dividing by zero.
    const float iw = dataWidth > 0 ? 1.0f / float(dataWidth) : 0.0f;
    const float ih = dataHeight > 0 ? 1.0f / float(dataHeight) : 0.0f;
    // The two edges are snapped, not the size, so rectangles that share an edge value meet without
    // a gap. With x = 0.4 and width = 1.2 the edges become 0 and 2.
    const float x0 = Snap(screen.x), x3 = Snap(screen.x + screen.width);
    const float y0 = Snap(screen.y), y3 = Snap(screen.y + screen.height);
    const float u0 = source.x, u3 = source.x + source.width;
    const float t0 = source.y, t3 = source.y + source.height;
    const bool borders = left != 0 || right != 0 || top != 0 || bottom != 0;
    const UInt32 vertexCount = borders ? 16 : 4, indexCount = borders ? 54 : 6;
    void* vertexBlock = nullptr;
    void* indexBlock = nullptr;
    // On refusal the caller must not go on to DrawChunk, which would draw whichever chunk was
    // released last.
    if (!vbo.GetChunk(kGUIChannelMask, vertexCount, indexCount, kDrawIndexedTriangles, &vertexBlock, &indexBlock) ||
        vertexBlock == nullptr || indexBlock == nullptr)
        return false;
    GUIVertex* out = static_cast<GUIVertex*>(vertexBlock);
    if (!borders)
    {
        out[0] = GUIVertex{ Vector3f(x0, y3, 0), color, Vector2f(u0, t0) };
        out[1] = GUIVertex{ Vector3f(x3, y3, 0), color, Vector2f(u3, t0) };
        out[2] = GUIVertex{ Vector3f(x0, y0, 0), color, Vector2f(u0, t3) };
        out[3] = GUIVertex{ Vector3f(x3, y0, 0), color, Vector2f(u3, t3) };
        std::copy(kQuadIndices, kQuadIndices + 6, static_cast<UInt16*>(indexBlock));
    }
    else
    {
        // Borders are not clamped: wider than the rectangle, the inner lines cross.
        const float xs[4] = { x0, x0 + float(left), x3 - float(right), x3 };
        const float us[4] = { u0, u0 + float(left) * iw, u3 - float(right) * iw, u3 };
        // Rows start at the y + height edge, so the bottom border comes first: y = 10, height =
        // 100, top = 8 and bottom = 12 give 110, 98, 18, 10.
        const float ys[4] = { y3, y3 - float(bottom), y0 + float(top), y0 };
        const float ts[4] = { t0, t0 + float(bottom) * ih, t3 - float(top) * ih, t3 };
        WriteNineSliceGrid(out, indexBlock, xs, us, ys, ts, color);
    }
    vbo.ReleaseChunk(vertexCount, indexCount);
    return true;
}

// Clearing the lowest set bit leaves nothing of a power of two: 64 & 63 is 0, while 96 & 95 is 64.
// Zero passes as well.
bool IsPowerOfTwoOrZero(int v) { return (v & (v - 1)) == 0; }
}  // namespace

// Unlike DrawGUITexture, this writes the colour as given, so its bytes must already be in device
// order. The 16-vertex grid is used even when all borders are 0.
bool FillGUITextureMesh(DynamicVBO& vbo, const Rectf& screen, const Texture& texture, int left, int right, int top,
                        int bottom, const PackedColor32& color, const Rectf& source)
{
    const int dataWidth = texture.GetDataWidth(), dataHeight = texture.GetDataHeight();
    if (dataWidth <= 0 || dataHeight <= 0)
        return false;
    const float iw = 1.0f / float(dataWidth), ih = 1.0f / float(dataHeight);
    const float x0 = Snap(screen.x), x3 = Snap(screen.x + screen.width);
    const float y0 = Snap(screen.y), y3 = Snap(screen.y + screen.height);
    // Borders are not clamped: wider than the rectangle, the inner lines cross.
    const float xs[4] = { x0, x0 + float(left), x3 - float(right), x3 };
    // Ascending, for y-up: y = 10, height = 100, bottom = 12 and top = 8 give 10, 22, 102, 110.
    const float ys[4] = { y0, y0 + float(bottom), y3 - float(top), y3 };
    const float u3 = source.x + source.width, t3 = source.y + source.height;
    const float us[4] = { source.x, source.x + float(left) * iw, u3 - float(right) * iw, u3 };
    const float ts[4] = { source.y, source.y + float(bottom) * ih, t3 - float(top) * ih, t3 };
    void* vertexBlock = nullptr;
    void* indexBlock = nullptr;
    if (!vbo.GetChunk(kGUIChannelMask, 16, 54, kDrawIndexedTriangles, &vertexBlock, &indexBlock) ||
        vertexBlock == nullptr || indexBlock == nullptr)
        return false;
    WriteNineSliceGrid(static_cast<GUIVertex*>(vertexBlock), indexBlock, xs, us, ys, ts, color);
    vbo.ReleaseChunk(16, 54);
    return true;
}

void BindGUITextureToSheet(Prismel::PropertyValueSheet& sheet, Texture& texture)
{
    BindGUITextureToSheet(sheet, texture, texture.GetDataWidth(), texture.GetDataHeight());
}

void BindGUITextureToSheet(Prismel::PropertyValueSheet& sheet, Texture& texture, int width, int height)
{
    static const FastPropertyName kMainTex("_MainTex");
    Prismel::TexEnv& env = sheet.SetTexture(kMainTex, &texture);
    sheet.SetTextureScale(kMainTex, 1.0f, 1.0f);
    sheet.SetTextureOffset(kMainTex, 0.0f, 0.0f);
    // Looked up only after the texture is set. Without a place for scale and offset, the plain
    // binding made above stands.
    const Prismel::PropertyValueSheet::TexEnvRecord* record = sheet.FindTexEnvRecord(kMainTex.index);
    if (record == nullptr || record->scaleOffset == nullptr)
        return;
    const bool padded = texture.GetDimension() == kTexDim2D &&
                        (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height)) &&
                        !Texture2D::HasNPOTSupport(texture.HasMipMap());
    if (!padded)
        return;
    // The mip limit drops top levels only where there are mips, so other textures keep their full
    // size.
    const int shift = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // Shifting by a negative count or by the width of the type is undefined, so such limits also
    // keep the plain binding.
    if (shift < 0 || shift > 30)
        return;
    // Both sizes are shifted before dividing because each level rounds down: 101 texels in a
    // 128-texel device texture at shift 1 give 50 / 64 = 0.78125, not 101 / 128.
    const int w = width >> shift, h = height >> shift;
    const int gw = texture.GetGLWidth() >> shift, gh = texture.GetGLHeight() >> shift;
    // A device size that shifts down to 0 counts as ratio 1.
    const float sx = (gw > 0 ? float(w) / float(gw) : 1.0f) * texture.GetUVScaleX();
    const float sy = (gh > 0 ? float(h) / float(gh) : 1.0f) * texture.GetUVScaleY();
    // The texture environment and the sheet each hold the scale, so both must be written with the
    // same values.
    env.SetRawTexture(texture.GetUnscaledTextureID(), sx, sy);
    record->scaleOffset[0] = sx;
    record->scaleOffset[1] = sy;
    record->scaleOffset[2] = 0.0f;
    record->scaleOffset[3] = 0.0f;
}

// Swaps red and blue, so a second call would undo the first; convert each colour exactly once.
PackedColor32 ToDeviceColor32(const PackedColor32& color)
{
    if (gGraphicsCaps.needsToSwizzleVertexColors)
        return PackedColor32(color.b, color.g, color.r, color.a);
    return color;
}

Material* InitializeGUITextureShader()
{
    Material* material = static_cast<Material*>(Object::IDToPointer(s_GUITextureMaterialID));
    if (material != nullptr)
        return material;
    Object* object = GetBuiltinResourceManager().GetResource(CLASS_Shader, "Internal-GUITexture.shader");
    if (object == nullptr || !object->IsDerivedFrom(CLASS_Shader))
        return nullptr;
    material = Material::CreateMaterial(*static_cast<Shader*>(object), kHiddenNotSaved);
    // A failed creation stores 0, so the next call tries again.
    s_GUITextureMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void CleanupGUITextureShader()
{
    // The material may already have been destroyed elsewhere; then only the ID is reset.
    if (Object* material = Object::IDToPointer(s_GUITextureMaterialID))
        DestroySingleObject(material);
    s_GUITextureMaterialID = 0;
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, const PackedColor32& color, Material* material)
{
    // Runs before the early returns, so the built-in material is made even when the caller brings
    // its own.
    Material* guiMaterial = InitializeGUITextureShader();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    if (!FillDrawGUITextureMesh(vbo, screen, *texture, source, leftBorder, rightBorder, topBorder, bottomBorder,
                                ToDeviceColor32(color)))
        return;
    if (material == nullptr)
        material = guiMaterial;
    if (material == nullptr)
        return;
    // The sheet changes under the material: its recorded passes no longer hold.
    BindGUITextureToSheet(material->GetProperties(), *texture);
    material->SetPropertiesDirty();
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass without channel bindings is skipped; the remaining ones still draw the same
        // released chunk.
        const ShaderChannelBindings* channels = material->SetPass(pass, 0, false);
        if (channels == nullptr)
            continue;
        PROFILER_AUTO(gMeshSubmitVBO, nullptr);
        vbo.DrawChunk(*channels);
        profiler_add_gpu_sample();
    }
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const PackedColor32& color, Material* material)
{
    // Zero borders select the four-vertex quad.
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}
