#pragma once
// The data-folder tool's procedural fillers, for the window test of a procedural quad:
// "proceduralQuadPackage": a SubstanceArchive holds a package of one float input (UID 1) and
// one raw output of 1 x 1 pixel (UID 2);
// "proceduralQuadMaterial": a ProceduralMaterial of that package gets the input "tint" (0.25,
// altering the output), a fixed hash, and its first texture (set before with "add m_Textures")
// as "_MainTex".
#include <string>

class Object;

bool FillProceduralQuadPackage(Object& object, std::string& error);
bool FillProceduralQuadMaterial(Object& object, std::string& error);
