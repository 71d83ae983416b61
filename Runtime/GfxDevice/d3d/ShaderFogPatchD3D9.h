#pragma once
// Text operations that turn a shader-model 3 program's assembly into its fog variant: the vertex
// variant copies clip-space depth into output o9 (declared with the fog usage); the pixel variant
// reads v9.x, keeps the program's colour in r30 and blends it towards the fog colour with the
// constants at registers F (colour) and F + 1 (parameters). Every operation reads only inside
// the text; a text it cannot patch gives false and is left in an unspecified state.
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Utilities/EngineString.h"

enum { kD3D9FogRegister = 9, kD3D9FogColorTemp = 30, kD3D9FogFactorTemp = 31 };

// The highest register number of `letter` among the "dcl_" lines (-1 when there is none).
int FindHighestDeclRegister(const EngineString& text, char letter);
// Inserts "dcl_fog <name>\n" as the second line; false for a text without a second line.
bool InsertFogDeclaration(const char* registerName, EngineString& text);
// One past the highest constant register the list's values, its built-in matrices and the
// text's "def c" lines use (0 when none).
int FindFirstFreeConstantRegister(const GpuProgramParamList& params, const EngineString& text);
// A "vs_3_0" text gets the fog output; any other text is left alone (true).
bool PatchVertexShaderFog(EngineString& text);
// A "ps_3_0" text gets the fog blend of fog mode `fogMode`; any other text is left alone (true).
bool PatchPixelShaderFog(EngineString& text, int fogMode, int colorRegister, int paramsRegister);
