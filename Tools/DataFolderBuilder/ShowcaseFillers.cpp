// Baked occlusion data, light probes, a lightmap, a cubemap and a lens flare for the sample's showcase level.
#include "Tools/DataFolderBuilder/ShowcaseFillers.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Camera/LightProbeTestSupport.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

namespace
{
// Makes the object, a Texture2D, side x side RGBA32 texels without mipmaps, readable, and gives its
// image to write; false for another class.
bool InitSquareRGBA32(Object& object, int side, ImageReference& image)
{
    // The chain stops at the first failure, so texel storage exists before the write view is
    // taken, and image is usable only when this returns true.
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    if (texture == nullptr || !texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1) ||
        !texture->GetWriteImageReference(&image))
        return false;
    texture->SetIsReadable(true);
    return true;
}

// Every world position of the data moved by dx along x; cells and portals are stored relative
// to their tiles and move with them.
void MoveOcclusionData(OcclusionDataDesc& d, float dx)
{
    // Whole-scene, tile and object bounds must all shift by the same dx; if one were left behind,
    // the tiles or boxes would no longer lie within the bounds that enclose them.
    d.boundsMin[0] += dx;
    d.boundsMax[0] += dx;
    for (OcclusionTileDesc& t : d.tiles)
    {
        t.boundsMin[0] += dx;
        t.boundsMax[0] += dx;
    }
    // A record keeps its minimum x at offset 0 and its maximum x at offset 4. The loop condition
    // admits whole records only, so an empty array or a short tail is never indexed past its end.
    const size_t kFloatsPerObject = 8;  // min x, y, z, 1, max x, y, z, 1
    for (size_t o = 0; o + kFloatsPerObject <= d.objectBounds.size(); o += kFloatsPerObject)
    {
        d.objectBounds[o] += dx;
        d.objectBounds[o + 4] += dx;
    }
}
}  // namespace

bool FillShowcaseWallOcclusion(Object& object, std::string& error)
{
    SceneSettings* settings = dynamic_cast<SceneSettings*>(&object);
    if (settings == nullptr)
    {
        error = "the showcase occlusion filler needs a SceneSettings";
        return false;
    }
    // The move has to come before WriteOcclusionData, because the bytes are made from desc as it
    // stands at that call.
    OcclusionDataDesc desc = WallWithANarrowPortal();
    MoveOcclusionData(desc, kShowcaseOcclusionOffsetX);
    const std::vector<uint8_t> bytes = WriteOcclusionData(desc);
    settings->SetOcclusionDataBytes(bytes.data(), bytes.size());
    // GetOcclusionData serves as the check that the bytes just set can be parsed. A false return
    // here comes after the settings were given those bytes, but before their query mode is
    // changed.
    if (settings->GetOcclusionData() == nullptr)
    {
        error = "the showcase wall's occlusion data did not read back";
        return false;
    }
    settings->SetQueryMode(2);
    return true;
}

bool FillShowcaseLightProbes(Object& object, std::string& error)
{
    LightProbes* probes = dynamic_cast<LightProbes*>(&object);
    if (probes == nullptr)
    {
        error = "the showcase light probe filler needs a LightProbes";
        return false;
    }
    const Vector3f origin(kShowcaseProbeOrigin[0], kShowcaseProbeOrigin[1], kShowcaseProbeOrigin[2]);
    probetest::Baked baked = probetest::MakeSingleTetrahedronWithHull(false, probetest::D3{0, 0, 0}, origin);
    // The constant basis function is 0.2820948: a probe lit evenly by colour c holds c / 0.2820948.
    const float kConstantBasis = 0.2820948f;
    // Each probe has 27 values, with the red, green and blue constant terms first. A channel of 1
    // is stored as about 3.545 and one of 0.2 as about 0.709; zeros elsewhere make the light equal
    // from all directions. The colour table has four rows, so baked must hold at most four probes.
    for (size_t k = 0; k < baked.coefficients.size(); ++k)
        for (int j = 0; j < 27; ++j)
            baked.coefficients[k].sh[j] = j < 3 ? kShowcaseProbeColours[k][j] / kConstantBasis : 0.0f;
    baked.ApplyTo(*probes);
    return true;
}

bool FillShowcaseLightmap(Object& object, std::string& error)
{
    const int side = 32;
    ImageReference image;
    if (!InitSquareRGBA32(object, side, image))
    {
        error = "the showcase lightmap filler needs a Texture2D";
        return false;
    }
    // With side 32 the largest product is 31 * 8 = 248, which still fits a byte; a larger side
    // would wrap. Column 31 of row 2 becomes (248, 16, 64, 32).
    for (int row = 0; row < side; ++row)
        for (int x = 0; x < side; ++x)
        {
            UInt8* pixel = image.GetRowPtr(row) + x * 4;
            pixel[0] = UInt8(x * 8);
            pixel[1] = UInt8(row * 8);
            pixel[2] = 64;
            pixel[3] = 32;
        }
    return true;
}

bool FillShowcaseCubemap(Object& object, std::string& error)
{
    Cubemap* cubemap = dynamic_cast<Cubemap*>(&object);
    const int side = 8;
    // Six images are requested here, one for each face, where the flat textures ask for one.
    if (cubemap == nullptr || !cubemap->InitTexture(side, side, kTexFormatRGBA32, 0, 6))
    {
        error = "the showcase cubemap filler needs a Cubemap";
        return false;
    }
    cubemap->SetIsReadable(true);
    // The face number picks both the image written and the row of kShowcaseFaceColours, so the
    // table must keep the cubemap's face order. Faces filled before a failure stay filled.
    for (int face = 0; face < 6; ++face)
    {
        ImageReference image;
        if (!cubemap->GetWriteImageReference(&image, face))
        {
            error = "the showcase cubemap has no face " + std::to_string(face);
            return false;
        }
        for (int row = 0; row < side; ++row)
            for (int x = 0; x < side; ++x)
            {
                UInt8* pixel = image.GetRowPtr(row) + x * 4;
                for (int c = 0; c < 3; ++c)
                    pixel[c] = kShowcaseFaceColours[face][c];
                pixel[3] = 0xFF;
            }
    }
    return true;
}

bool FillShowcaseFlareAtlas(Object& object, std::string& error)
{
    const int side = 32;
    ImageReference image;
    if (!InitSquareRGBA32(object, side, image))
    {
        error = "the showcase flare atlas filler needs a Texture2D";
        return false;
    }
    // Row 0 is the bottom of the texture, the atlas's lower edge.
    for (int row = 0; row < side; ++row)
        for (int x = 0; x < side; ++x)
        {
            UInt8* pixel = image.GetRowPtr(row) + x * 4;
            // Rows 16 to 31 are upper; below them, columns 0 to 15 are lowerLeft. Red and blue
            // follow upper alone while green follows either flag, which yields white, green or
            // black: texel (3, 5) gets (0, 255, 0).
            const bool upper = row >= side / 2, lowerLeft = !upper && x < side / 2;
            pixel[0] = pixel[2] = upper ? 0xFF : 0;
            pixel[1] = upper || lowerLeft ? 0xFF : 0;
            pixel[3] = 0xFF;
        }
    return true;
}

bool FillShowcaseFlare(Object& object, std::string& error)
{
    Flare* flare = dynamic_cast<Flare*>(&object);
    if (flare == nullptr)
    {
        error = "the showcase flare filler needs a Flare";
        return false;
    }
    // The layout has to agree with the way FillShowcaseFlareAtlas paints its texture, since the
    // image indices below select regions by it.
    flare->SetTextureLayout(0);
    Flare::Elements& elements = flare->GetElements();
    // Replacing the whole list drops earlier elements, so filling the same flare again still
    // leaves two. Element 0 keeps the m_Zoom of a new FlareElement; element 1 alone turns it off.
    elements.assign(2, FlareElement());
    elements[0].m_ImageIndex = 0;
    elements[0].m_Position = 0.0f;
    elements[0].m_Size = kShowcaseFlareSourceSize;
    elements[1].m_ImageIndex = 1;
    elements[1].m_Position = 1.0f;
    elements[1].m_Size = kShowcaseFlareAxisSize;
    elements[1].m_Zoom = false;
    for (FlareElement& e : elements)
        e.m_Color = ColorRGBAf(1, 1, 1, 1);
    return true;
}
