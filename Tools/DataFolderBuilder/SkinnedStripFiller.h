#pragma once
// The data-folder tool's "skinnedStrip" filler: a Mesh becomes a unit square strip in the z = 0
// plane (corners (0, 0), (1, 0), (0, 1), (1, 1), normals -z, two triangles) skinned to two bones:
// the lower edge wholly to bone 0, bound at the origin, the upper edge wholly to bone 1, bound at
// (0, 1, 0). A skinned renderer whose bone 1 moves by (dx, 0) draws the parallelogram whose upper
// edge moved by dx; scaled bones scale the strip about their own positions.
#include <string>

class Object;

bool FillSkinnedStripMesh(Object& object, std::string& error);
