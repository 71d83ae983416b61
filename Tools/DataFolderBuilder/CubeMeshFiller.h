#pragma once
// The data-folder tool's "cube" filler: a Mesh becomes a unit cube centred on the origin
// (24 vertices, four per face with the face's normal, tangent and uvs; 12 triangles).
#include <string>

class Object;

bool FillCubeMesh(Object& object, std::string& error);
