/*
 * Registers the pipeline's shader keywords during static initialisation and exposes names and
 * globals as two parallel tables. Each global takes its value from the name at its own position,
 * so the name table, the definitions and the pointer table must be changed together.
 */
#include "Runtime/Shaders/EngineShaderKeywords.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Holds only string literals, so it is filled before the dynamic initialisers below read it. Too
// many names fail to compile, but too few would leave null entries at the end.
const char* const kKeywordNames[kEngineShaderKeywordCount] = {
    "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "SOFTPARTICLES_ON", "VERTEXLIGHT_ON", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
};
}

// Defined in the names' order: objects of one file are initialised in definition order.
ShaderKeyword gKeywordHDRLightPrepassOn = ShaderKeywords::GetKeywordIndex(kKeywordNames[0]);
ShaderKeyword gKeywordEnableLODFade = ShaderKeywords::GetKeywordIndex(kKeywordNames[1]);
ShaderKeyword gKeywordSoftParticlesOn = ShaderKeywords::GetKeywordIndex(kKeywordNames[2]);
ShaderKeyword gKeywordVertexLightOn = ShaderKeywords::GetKeywordIndex(kKeywordNames[3]);
ShaderKeyword gKeywordLightmapOff = ShaderKeywords::GetKeywordIndex(kKeywordNames[4]);
ShaderKeyword gKeywordLightmapOn = ShaderKeywords::GetKeywordIndex(kKeywordNames[5]);
ShaderKeyword gKeywordDirLightmapOff = ShaderKeywords::GetKeywordIndex(kKeywordNames[6]);
ShaderKeyword gKeywordDirLightmapOn = ShaderKeywords::GetKeywordIndex(kKeywordNames[7]);
ShaderKeyword gKeywordShadowsOff = ShaderKeywords::GetKeywordIndex(kKeywordNames[8]);
ShaderKeyword gKeywordShadowsDepth = ShaderKeywords::GetKeywordIndex(kKeywordNames[9]);
ShaderKeyword gKeywordShadowsScreen = ShaderKeywords::GetKeywordIndex(kKeywordNames[10]);
ShaderKeyword gKeywordShadowsCube = ShaderKeywords::GetKeywordIndex(kKeywordNames[11]);
ShaderKeyword gKeywordShadowsSoft = ShaderKeywords::GetKeywordIndex(kKeywordNames[12]);
ShaderKeyword gKeywordShadowsSplitSpheres = ShaderKeywords::GetKeywordIndex(kKeywordNames[13]);
ShaderKeyword gKeywordShadowsNative = ShaderKeywords::GetKeywordIndex(kKeywordNames[14]);

const char* const* GetEngineShaderKeywordNames() { return kKeywordNames; }

ShaderKeyword* const* GetEngineShaderKeywords()
{
    // Entry i must be the global initialised from kKeywordNames[i]: entry 9, for example, is
    // gKeywordShadowsDepth, beside "SHADOWS_DEPTH". The compiler checks only that there are not
    // too many entries, not their order.
    static ShaderKeyword* const s_Keywords[kEngineShaderKeywordCount] = {
        &gKeywordHDRLightPrepassOn, &gKeywordEnableLODFade, &gKeywordSoftParticlesOn, &gKeywordVertexLightOn,
        &gKeywordLightmapOff, &gKeywordLightmapOn, &gKeywordDirLightmapOff, &gKeywordDirLightmapOn,
        &gKeywordShadowsOff, &gKeywordShadowsDepth, &gKeywordShadowsScreen, &gKeywordShadowsCube,
        &gKeywordShadowsSoft, &gKeywordShadowsSplitSpheres, &gKeywordShadowsNative,
    };
    return s_Keywords;
}
