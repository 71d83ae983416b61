/*
 * Fills terrain data and small splat pictures in place for the data-folder tool.
 * RegisterTerrainFillers binds filler names to template instances, so shape, side and colour are
 * fixed at compile time behind one plain function signature. A terrain instance writes its
 * heights, then turns the alpha textures already listed on the object into splat prototypes, so
 * the description's fields must be set before the filler runs. Failure comes back as false with a
 * message in the error string.
 */
#include "Tools/DataFolderBuilder/TerrainFiller.h"
#include <cmath>
#include <vector>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
const double kTerrainFillerPi = 3.14159265358979323846;

template<int kShape, int kSide>
bool FillTerrainShape(Object& object, std::string& error)
{
    TerrainData* data = dynamic_cast<TerrainData*>(&object);
    if (data == nullptr)
    {
        error = "the terrain filler needs a TerrainData";
        return false;
    }
    Heightmap& heightmap = data->GetHeightmap();
    heightmap.SetResolution(kSide);
    heightmap.SetSize(Vector3f(128.0f, 8.0f, 128.0f));
    std::vector<float> values(static_cast<size_t>(kSide) * kSide);
    unsigned state = 1;
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
        {
            // For shape 2 this yields the sine value, which the block below replaces.
            float value = TerrainFillerHeight(kShape, kSide, x, z);
            if (kShape == 2)
            {
                // Unsigned arithmetic wraps modulo 2^32, so each run gives the same sequence. The
                // state carries over between samples, so changing the loop order would change the
                // terrain.
                state = state * 1664525u + 1013904223u;
                // Dropping 8 bits leaves 24, which a float holds exactly, so the value stays below
                // 1. The first sample is 1015568748 >> 8 = 3967065, about 0.236.
                value = float(state >> 8) / float(1u << 24);
            }
            values[size_t(z) * size_t(kSide) + size_t(x)] = value;
        }
    heightmap.SetHeights(0, 0, kSide, kSide, values.data(), false);
    SplatDatabase& splats = data->GetSplatDatabase();
    SplatDatabase::SplatPrototypes prototypes;
    for (const PPtr<Texture2D>& texture : splats.GetAlphaTextures())
    {
        SplatPrototype splat;
        splat.texture = texture;
        splat.tileSize = Vector2f(16.0f, 16.0f);
        prototypes.push_back(splat);
    }
    splats.AssignStored(prototypes, SplatDatabase::AlphaTextures());
    return true;
}

template<int kRed, int kGreen, int kBlue>
bool FillSplatTexture(Object& object, std::string& error)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    const int side = 8;
    ImageReference image;
    // The order matters: a null texture ends the chain, and the image is asked for only after
    // InitTexture has succeeded.
    if (texture == nullptr || !texture->InitTexture(side, side, kTexFormatRGBA32, Texture2D::kMipmapMask, 1) ||
        !texture->GetWriteImageReference(&image))
    {
        error = "the splat texture filler needs a Texture2D";
        return false;
    }
    texture->SetIsReadable(true);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // A faint checker so the tiling shows.
            const int shade = ((x + y) & 1) != 0 ? 16 : 0;
            UInt8* pixel = image.GetRowPtr(y) + x * 4;
            // The shade is subtracted before narrowing to a byte, so a colour argument below 16
            // would wrap. The smallest in use is 60, which gives 44.
            pixel[0] = UInt8(kRed - shade);
            pixel[1] = UInt8(kGreen - shade);
            pixel[2] = UInt8(kBlue - shade);
            pixel[3] = 0xFF;
        }
    // The smaller levels derive from the pixels just written, so this has to follow the loops.
    texture->RebuildMipMap();
    return true;
}
}  // namespace

float TerrainFillerHeight(int shape, int side, int x, int z)
{
    // There are side - 1 steps between samples, so the ramp's last one reaches exactly 1: 32 / 32
    // for side 33. A side of 1 would divide by zero.
    const double n = double(side - 1);
    if (shape == 0)
        return float(double(x) / n);
    // The result stays within 0.1 to 0.9.
    return float(0.5 + 0.4 * std::sin(2.0 * kTerrainFillerPi * x / n) * std::cos(2.0 * kTerrainFillerPi * z / n));
}

void RegisterTerrainFillers()
{
    RegisterDataFolderFiller("terrainRamp33", &FillTerrainShape<0, 33>);
    RegisterDataFolderFiller("terrainRamp129", &FillTerrainShape<0, 129>);
    RegisterDataFolderFiller("terrainRamp513", &FillTerrainShape<0, 513>);
    RegisterDataFolderFiller("terrainSine33", &FillTerrainShape<1, 33>);
    RegisterDataFolderFiller("terrainSine129", &FillTerrainShape<1, 129>);
    RegisterDataFolderFiller("terrainSine513", &FillTerrainShape<1, 513>);
    RegisterDataFolderFiller("terrainRandom33", &FillTerrainShape<2, 33>);
    RegisterDataFolderFiller("terrainRandom129", &FillTerrainShape<2, 129>);
    RegisterDataFolderFiller("terrainRandom513", &FillTerrainShape<2, 513>);
    RegisterDataFolderFiller("splatGrass", &FillSplatTexture<90, 160, 60>);
    RegisterDataFolderFiller("splatRock", &FillSplatTexture<150, 140, 130>);
}
