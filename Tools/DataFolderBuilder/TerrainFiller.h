#pragma once
// Terrain fillers of the data-folder tool. "terrain<Shape><Side>" fills a TerrainData with a
// heightmap of 33, 129 or 513 samples over 128 x 8 x 128 world units, the shape one of
//   Ramp:   TerrainFillerHeight rises along x from 0 to 1;
//   Sine:   0.5 + 0.4 sin(2 pi x / (side - 1)) cos(2 pi z / (side - 1));
//   Random: a seeded linear congruential sequence (seed 1), row by row;
// the textures the description listed in "m_SplatDatabase.m_AlphaTextures" (with add) become
// its splats, one each, tiled every 16 units, and the list is emptied, so the player makes
// the alphamaps (the first all splat 0) when it loads the terrain.
// "splatGrass" and "splatRock" fill a Texture2D with an 8 x 8 readable RGBA picture.
#include <string>

class Object;

// The normalized height the shapes give sample (x, z) of a side-sample grid (shape 0 ramp,
// 1 sine, 2 random; the random one is defined by its sequence, not by (x, z) alone).
float TerrainFillerHeight(int shape, int side, int x, int z);
void RegisterTerrainFillers();
