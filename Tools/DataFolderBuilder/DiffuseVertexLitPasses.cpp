/*
 * Returns two fixed pass texts as ShaderLab source, with no state or input, for a caller to splice
 * into a subshader.
 */
#include "Tools/DataFolderBuilder/DiffuseVertexLitPasses.h"

std::string DiffuseVertexLitPasses()
{
    // In the second pass the first SetTexture reads the lightmap, so the mesh's second coordinate
    // set is bound to texcoord0; swapping stages means swapping the bindings. With DOUBLE, a
    // lightmap value of 0.5 leaves the texture's colour unchanged.
    return "  Pass {\n"
           "    Tags { \"LightMode\"=\"Vertex\" }\n"
           "    Material { Diffuse [_Color] Ambient [_Color] }\n"
           "    Lighting On\n"
           "    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }\n"
           "  }\n"
           "  Pass {\n"
           "    Tags { \"LightMode\"=\"VertexLM\" }\n"
           "    BindChannels { Bind \"vertex\", vertex Bind \"normal\", normal Bind \"texcoord1\", texcoord0"
           " Bind \"texcoord\", texcoord1 }\n"
           "    SetTexture [vorna_Lightmap] { matrix [vorna_LightmapMatrix] combine texture }\n"
           "    SetTexture [_MainTex] { combine texture * previous DOUBLE, texture }\n"
           "    SetTexture [_MainTex] { constantColor [_Color] combine previous * constant }\n"
           "  }\n";
}
