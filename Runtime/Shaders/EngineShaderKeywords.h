#pragma once
// The shader keywords of the rendering pipeline, registered while static initialisers run
// in this order (the keyword registry is made on first use, so link order does not matter).
#include "Runtime/Shaders/ShaderKeywordSet.h"

extern ShaderKeyword gKeywordHDRLightPrepassOn;
extern ShaderKeyword gKeywordEnableLODFade;
extern ShaderKeyword gKeywordSoftParticlesOn;
extern ShaderKeyword gKeywordVertexLightOn;
extern ShaderKeyword gKeywordLightmapOff;
extern ShaderKeyword gKeywordLightmapOn;
extern ShaderKeyword gKeywordDirLightmapOff;
extern ShaderKeyword gKeywordDirLightmapOn;
extern ShaderKeyword gKeywordShadowsOff;
extern ShaderKeyword gKeywordShadowsDepth;
extern ShaderKeyword gKeywordShadowsScreen;
extern ShaderKeyword gKeywordShadowsCube;
extern ShaderKeyword gKeywordShadowsSoft;
extern ShaderKeyword gKeywordShadowsSplitSpheres;
extern ShaderKeyword gKeywordShadowsNative;

enum { kEngineShaderKeywordCount = 15 };

// The names in registration order, and the globals in the same order.
const char* const* GetEngineShaderKeywordNames();
ShaderKeyword* const* GetEngineShaderKeywords();
