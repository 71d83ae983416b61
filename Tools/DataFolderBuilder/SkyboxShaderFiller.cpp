/*
 * Supplies the text of a fixed-function cube-map sky shader and sets it as a Shader's script,
 * refusing objects of other classes.
 */
#include "Tools/DataFolderBuilder/SkyboxShaderFiller.h"
#include "Runtime/Shaders/Shader.h"

const char* GetBuiltinSkyboxCubedShaderText()
{
    // The literal has static storage, so callers may keep the pointer and must not free it.
    return "Shader \"Skybox/Cube Map\" {\n"
           " Properties { _Tex (\"Cube map\", Cube) = \"white\" {} }\n"
           " SubShader {\n"
           "  Tags { \"Queue\"=\"Background\" \"RenderType\"=\"Background\" }\n"
           "  Cull Off ZWrite Off Fog { Mode Off } Lighting Off\n"
           "  Pass { SetTexture [_Tex] { combine texture } }\n"
           " }\n"
           "}\n";
}

bool FillSkyboxCubedShader(Object& object, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the sky shader filler needs a Shader";
        return false;
    }
    shader->SetScript(EngineString(GetBuiltinSkyboxCubedShaderText()));
    return true;
}
