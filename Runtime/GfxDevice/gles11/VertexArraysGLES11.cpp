/*
 * Points the fixed-function client arrays at a draw's vertex data and keeps enabledArrays in step
 * with GL. A first pass enables, feeds or disables the arrays according to the bindings; a second
 * gives positions or normals to the units whose texgen is emulated. Each call works out its
 * changes from the mask the previous one left, so enabling or disabling these arrays elsewhere
 * without updating the mask would break the next draw. The two conversion functions turn channel
 * descriptions into the GL types and component counts that the arrays are fed with.
 */
#include "Runtime/GfxDevice/gles11/VertexArraysGLES11.h"
#include <algorithm>
#include <functional>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Half floats take the OES_vertex_half_float name (not in the ES 1 headers).
const GLenum kVertexHalfFloatOES = 0x8D61;
// Indexed by the channel's format number, so the order must follow that of the vertex formats.
const GLenum kChannelTypes[4] = {GL_FLOAT, kVertexHalfFloatOES, GL_UNSIGNED_BYTE, GL_BYTE};

// One fixed-function array: enabled when newly wanted, fed when wanted, disabled when gone.
void UpdateArray(GLenum array, UInt32 bit, UInt32 wanted, UInt32 newly, UInt32 gone, const std::function<void()>& feed)
{
    // An array that stays wanted is fed again but not enabled again, since its pointer can change
    // from draw to draw.
    if (wanted & bit)
    {
        if (newly & bit)
            gGLES11.glEnableClientState(array);
        feed();
    }
    else if (gone & bit)
        gGLES11.glDisableClientState(array);
}
}

void GetGLESChannelTypes(const ChannelInfo channels[kShaderChannelCount], GLenum outTypes[kShaderChannelCount])
{
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        const ChannelInfo& channel = channels[i];
        // Only present channels are reported. An absent one, of dimension 0, may hold any format,
        // and the clamp to 3 below keeps its index inside the table.
        if (channel.dimension != 0 && channel.format > kVertexFormatByte)
        {
            ErrorString("Vertex channel has invalid type for GLES");
            outTypes[i] = GL_FLOAT;
            continue;
        }
        outTypes[i] = kChannelTypes[std::min<int>(channel.format, 3)];
    }
}

void GetGLESChannelComponentCounts(const ChannelInfo channels[kShaderChannelCount],
                                   GLint outCounts[kShaderChannelCount])
{
    // A colour is four bytes whatever its dimension says, so a colour channel of dimension 1 still
    // counts 4 components.
    for (int i = 0; i < kShaderChannelCount; ++i)
        outCounts[i] = channels[i].format == kVertexFormatColor ? 4 : GLint(channels[i].dimension);
}

void SetupVertexArraysGLES11(DeviceStateGLES11& state, const ShaderChannelBindings& bindings,
                             const GLES11ChannelArrays& arrays, UInt32 missing)
{
    const GLES11Functions& gl = gGLES11;
    const int maxUnits = std::min<int>(std::max(gGraphicsCaps.maxTexUnits, 0), kGLES11MaxTextureUnits);
    // At least two coordinate sets are considered, even when the device reports fewer units. With
    // two, the served mask is 0x0E for position, colour and normal plus 0x60 for the coordinates,
    // 0x6E in all.
    const int feedUnits = maxUnits > 2 ? maxUnits : 2;
    UInt32 served = (1u << kGLES11ArrayPosition) | (1u << kGLES11ArrayColor) | (1u << kGLES11ArrayNormal);
    for (int unit = 0; unit < feedUnits; ++unit)
        served |= 1u << (kGLES11ArrayFirstTexCoord + unit);
    UInt32 wanted = bindings.GetTargetMask() & served;
    // A slot whose channel is unknown or missing from the vertex data is not fed, whichever input
    // the pass binds that channel to.
    for (int slot = 0; slot < 32; ++slot)
    {
        const int channel = bindings.GetSourceChannel(slot);
        // The negative channel is ruled out before the shift, which would be undefined for it. The
        // bits that remain have a valid source channel, and the feeding lambdas rely on that when
        // they index the arrays.
        if ((wanted & (1u << slot)) && (channel < 0 || (missing & (1u << channel)) != 0))
            wanted &= ~(1u << slot);
    }
    // With 0x22 enabled (position, unit 0) and 0x06 wanted (position, colour), newly is 0x04 and
    // gone is 0x20.
    const UInt32 newly = wanted & ~state.enabledArrays, gone = state.enabledArrays & ~wanted;

    auto source = [&](int target) { return bindings.GetSourceChannel(target); };
    UpdateArray(GL_VERTEX_ARRAY, 1u << kGLES11ArrayPosition, wanted, newly, gone, [&] {
        const int c = source(kGLES11ArrayPosition);
        gl.glVertexPointer(arrays.counts[c], arrays.types[c], arrays.strides[c], arrays.pointers[c]);
    });
    UpdateArray(GL_COLOR_ARRAY, 1u << kGLES11ArrayColor, wanted, newly, gone, [&] {
        const int c = source(kGLES11ArrayColor);
        gl.glColorPointer(arrays.counts[c], arrays.types[c], arrays.strides[c], arrays.pointers[c]);
    });
    UpdateArray(GL_NORMAL_ARRAY, 1u << kGLES11ArrayNormal, wanted, newly, gone, [&] {
        const int c = source(kGLES11ArrayNormal);
        // Normals have three components by definition, so this call takes no count.
        gl.glNormalPointer(arrays.types[c], arrays.strides[c], arrays.pointers[c]);
    });
    for (int unit = 0; unit < feedUnits; ++unit)
    {
        const int target = kGLES11ArrayFirstTexCoord + unit;
        const UInt32 bit = 1u << target;
        // Coordinate arrays belong to the client-active unit, so it must be selected for disabling
        // as well as for feeding. Units that are neither wanted nor gone cost no call.
        if ((wanted | gone) & bit)
            gl.glClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
        UpdateArray(GL_TEXTURE_COORD_ARRAY, bit, wanted, newly, gone, [&] {
            const int c = source(target);
            gl.glTexCoordPointer(arrays.counts[c], arrays.types[c], arrays.strides[c], arrays.pointers[c]);
        });
    }
    state.enabledArrays = wanted;

    // Texgen emulation: positions or normals as the coordinates of the units that need them.
    const struct
    {
        bool required;
        int channel;
        bool (DeviceStateGLES11::*unitNeeds)(int) const;
    } texGenSources[] = {
        {state.IsPositionRequiredForTexGen(), kShaderChannelVertex, &DeviceStateGLES11::IsPositionRequiredForTexGen},
        {state.IsNormalRequiredForTexGen(), kShaderChannelNormal, &DeviceStateGLES11::IsNormalRequiredForTexGen}};
    for (const auto& texGen : texGenSources)
    {
        // Without its source channel a unit keeps what the first pass left it.
        if (!texGen.required || (bindings.GetSourceMask() & (1u << texGen.channel)) == 0 ||
            (missing & (1u << texGen.channel)) != 0)
            continue;
        const int c = texGen.channel;
        for (int unit = 0; unit < maxUnits; ++unit)
        {
            if (!(state.*texGen.unitNeeds)(unit))
                continue;
            gl.glClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
            gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Runs after the first pass and so replaces coordinates already fed to this unit.
            gl.glTexCoordPointer(3, arrays.types[c], arrays.strides[c], arrays.pointers[c]);
            // Recorded so that a later draw which does not want this array finds it in gone and
            // disables it.
            state.enabledArrays |= 1u << (kGLES11ArrayFirstTexCoord + unit);
        }
    }
}
