#pragma once
// The data-folder tool's "wallOcclusion" filler: a SceneSettings object takes baked occlusion
// data, written by the project's own occlusion writer, of a scene of two portal tiles
// [0, 10] and [10, 20] x [0, 10]^2, each split at y = 5 into two cells: a wall at y = 5 over
// x 0 ... 9 of the first tile whose gap (x 9 ... 10) is a static portal, and a scene-controlled
// portal into the second tile; objects 0 to 3 (the scene's m_PVSObjectsArray entries 0 to 3)
// are the boxes (4 ... 6, 3 ... 4, 4 ... 6) before the wall, (4 ... 6, 7 ... 8, 4 ... 6) behind
// it, (14 ... 16, 2 ... 3, 4 ... 6) and (10.5 ... 11.5, 7 ... 8, 4 ... 6) in the second tile.
// The query mode becomes 2 (portals, with the depth buffer for dynamic renderers).
#include <string>

class Object;

bool FillWallOcclusionData(Object& object, std::string& error);
