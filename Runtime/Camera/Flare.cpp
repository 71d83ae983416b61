/*
 * Draws a lens flare as a row of textured quads on the line from the light through the centre of
 * the view. Draw dims the brightness by fog, reserves one block of vertices, and for each element
 * looks up its image in the texture, places and colours a quad, then submits the block in one
 * call. The texture inset is worked out on the first Draw and cached until the flare is loaded
 * again. Positions are in camera space, with negative z in front.
 */
#include "Runtime/Camera/Flare.h"
#include <cmath>
#include <cstring>
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/DynamicVBO.h"

IMPLEMENT_CLASS(Flare)

namespace
{
// Position, colour and the first texture coordinate.
const UInt32 kFlareChannelMask = 13;

// Written straight into the vertex chunk, so the field order and size have to agree with
// kFlareChannelMask: 12 bytes of position, 4 of colour and 8 of texture coordinate.
struct FlareVertex
{
    Vector3f position;
    UInt8 color[4];
    float uv[2];
};
static_assert(sizeof(FlareVertex) == 24, "position, colour and one texture coordinate");

void Put(FlareVertex& v, float x, float y, float z, const UInt8 color[4], float u, float w)
{
    v.position = Vector3f(x, y, z);
    std::memcpy(v.color, color, 4);
    v.uv[0] = u;
    v.uv[1] = w;
}
}  // namespace

// The inset p pulls the edges inward. Draw passes half a texel, which keeps filtering from
// blending in the neighbouring image.
void GetFlareElementRect(unsigned int image, const Vector2f& p, int layout, Vector2f& lo, Vector2f& hi)
{
    // 64 bits: a stored image or layout at the ends of its range may not wrap the arithmetic.
    const long long i = image;
    if (layout == 0)
    {
        if (i == 0)
        {
            lo = Vector2f(p.x, p.y);
            hi = Vector2f(1.0f - p.x, 0.5f - p.y);
            return;
        }
        // Image 0 fills the half with v below 0.5; the others are cells of 0.5 by 0.25 in the
        // other half, two to a row. Image 4 gives j = 3, column 1, row 1: u 0.5 to 1, v 0.75 to 1
        // before the inset.
        const long long j = i - 1, col = j & 1, row = j >> 1;
        lo = Vector2f(p.x + 0.5f * col, p.y + 0.25f * row + 0.5f);
        hi = Vector2f(0.5f * (col + 1) - p.x, 0.25f * (row + 1) + 0.5f - p.y);
        return;
    }
    if (layout == 1)
    {
        // The first three images have no inset on their low corner.
        if (i == 0)
        {
            lo = Vector2f(0.0f, 0.0f);
            hi = Vector2f(1.0f - p.x, 0.5f - p.y);
        }
        else if (i == 1)
        {
            lo = Vector2f(0.0f, 0.5f);
            hi = Vector2f(0.5f - p.x, 0.75f - p.y);
        }
        else if (i == 2)
        {
            lo = Vector2f(0.0f, 0.75f);
            hi = Vector2f(0.5f - p.x, 1.0f - p.y);
        }
        else
        {
            // Images from 3 on are cells of 0.25 by 0.125 starting at (0.5, 0.5). Image 6 gives j
            // = 3, column 1, row 1: u 0.75 to 1, v 0.625 to 0.75 before the inset.
            const long long j = i - 3, col = j & 1, row = j >> 1;
            lo = Vector2f(p.x + 0.25f * col + 0.5f, p.y + 0.125f * row + 0.5f);
            hi = Vector2f(0.25f * (col + 1) + 0.5f - p.x, 0.125f * (row + 1) + 0.5f - p.y);
        }
        return;
    }
    // A regular grid of (L - 1) x (L - 1) images (layout 1 is handled above, so n is never 0; a
    // negative stored layout gives the formula's finite values).
    const long long n = (long long)layout - 1;
    const float s = 1.0f / float(n);
    // Images run along a row first. Layout 3 gives n = 2, so image 3 is column 1, row 1: u and v
    // both 0.5 to 1 before the inset.
    const long long column = i % n, row = i / n;
    lo = Vector2f(p.x + s * float(column), p.y + s * float(row));
    hi = Vector2f(s * float(column + 1) - p.x, s * float(row + 1) - p.y);
}

Flare::Flare(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TextureLayout(0), m_UseFog(true), m_Inset(-1.0f, -1.0f)
{
    m_Elements.resize(1);
}

Flare::~Flare() = default;

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    // m_Inset is not transferred, being derived from the texture.
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
    transfer.Transfer(m_Elements, "m_Elements", 0x800);
    transfer.Transfer(m_UseFog, "m_UseFog");
}

INSTANTIATE_TEMPLATE_TRANSFER(Flare)

void Flare::Reset()
{
    Super::Reset();
    m_FlareTexture = PPtr<Texture>();
    m_TextureLayout = 0;
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
}

void Flare::AwakeFromLoad(AwakeFromLoadMode)
{
    // -1 marks the inset as not computed, so the next Draw derives it from the texture just
    // loaded.
    m_Inset = Vector2f(-1.0f, -1.0f);
}

Texture* Flare::GetTexture() const
{
    Object* object = Object::IDToPointer(m_FlareTexture.GetInstanceID());
    // The ID may resolve to an object of another class, so the type is tested before the cast.
    return object != nullptr && object->IsDerivedFrom(ClassID(Texture)) ? static_cast<Texture*>(object) : nullptr;
}

void Flare::SetTexture(Texture* texture) { m_FlareTexture = PPtr<Texture>(texture); }

void Flare::Draw(const Vector3f& p, float brightness, const ColorRGBAf& sourceColor, const ShaderChannelBindings* channels)
{
    if (m_Inset.x == -1.0f)
    {
        const Texture* texture = GetTexture();
        m_Inset = texture != nullptr ? Vector2f(0.5f * texture->GetTexelSizeX(), 0.5f * texture->GetTexelSizeY())
                                     : Vector2f(0.0f, 0.0f);
    }
    Vector2f direction(p.x, p.y);
    const float lengthSquared = p.x * p.x + p.y * p.y;
    // Close to the view centre the direction has no meaning and the division would blow up, so a
    // fixed one is used.
    if (lengthSquared > 0.00001f)
    {
        const float length = std::sqrt(lengthSquared);
        direction = Vector2f(p.x / length, p.y / length);
    }
    else
        direction = Vector2f(1.0f, 0.0f);
    float b = brightness;
    if (m_UseFog)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0f - settings->CalculateFogFactor(p.z);

    const size_t count = m_Elements.size();
    // Keeps four vertices per element within 32 bits: 0x3fffffff * 4 is 0xfffffffc, and one
    // element more would wrap to 0.
    if (count == 0 || count > 0x3fffffffu)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    const UInt32 vertexCount = UInt32(count * 4);
    if (!vbo.GetChunk(kFlareChannelMask, vertexCount, 0, kDrawQuads, &vertices, &indices) || vertices == nullptr)
        return;
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    FlareVertex* out = static_cast<FlareVertex*>(vertices);
    for (const FlareElement& e : m_Elements)
    {
        Vector2f lo, hi;
        GetFlareElementRect(e.m_ImageIndex, m_Inset, m_TextureLayout, lo, hi);
        // Image rects are measured from the top of the texture while v grows upward, so after this
        // lo.y is the larger of the two.
        lo.y = 1.0f - lo.y;
        hi.y = 1.0f - hi.y;
        // P.z is negative in front of the camera: the quad keeps its size on screen.
        const float s = e.m_Size * p.z * (e.m_Zoom ? 0.01f * b : 0.01f);
        float ox, oy;
        float size = s;
        if (e.m_Rotate)
        {
            // An unrotated corner offset (s, s) is about 1.414 * s long. The unit direction times
            // 1.4 * s nearly matches that, so turning the quad to point a corner along the line
            // hardly changes its size.
            size = 1.4f * s;
            ox = direction.x * size;
            oy = direction.y * size;
        }
        else
            ox = oy = size;
        // Position 0 sits on the light, 1 at the view centre and 2 at the mirrored point, where cx
        // is -p.x. Depth stays that of the light.
        const float cx = p.x * (1.0f - e.m_Position), cy = p.y * (1.0f - e.m_Position), cz = p.z;
        ColorRGBAf k;
        // Brightness reaches the colour unless the element takes the light's colour with m_Fade
        // off; such an element keeps its full colour even in fog.
        if (e.m_UseLightColor)
        {
            k = ColorRGBAf(e.m_Color.r * sourceColor.r, e.m_Color.g * sourceColor.g, e.m_Color.b * sourceColor.b,
                           e.m_Color.a * sourceColor.a);
            if (e.m_Fade)
                k = ColorRGBAf(k.r * b, k.g * b, k.b * b, k.a * b);
        }
        else
            k = ColorRGBAf(e.m_Color.r * b, e.m_Color.g * b, e.m_Color.b * b, e.m_Color.a * b);
        UInt8 color[4] = {NormalizedToByte(k.r), NormalizedToByte(k.g), NormalizedToByte(k.b), NormalizedToByte(k.a)};
        if (swizzle)
            std::swap(color[0], color[2]);
        // Each corner offset is the previous one turned by 90 degrees, so one pattern serves
        // rotated and upright quads. As s is negative in front of the camera, cx - ox lies to the
        // right for an upright quad and therefore takes hi.x.
        Put(*out++, cx - ox, cy - oy, cz, color, hi.x, lo.y);
        Put(*out++, cx + oy, cy - ox, cz, color, lo.x, lo.y);
        Put(*out++, cx + ox, cy + oy, cz, color, lo.x, hi.y);
        Put(*out++, cx - oy, cy + ox, cz, color, hi.x, hi.y);
    }
    // Released before the channels test, so the chunk is handed back even when nothing is drawn.
    vbo.ReleaseChunk(vertexCount, 0);
    if (channels == nullptr)
        return;
    PROFILER_AUTO(gMeshSubmitVBO, this);
    vbo.DrawChunk(*channels);
    profiler_add_gpu_sample();
}
