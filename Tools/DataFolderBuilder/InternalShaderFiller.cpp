#include "Tools/DataFolderBuilder/InternalShaderFiller.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
bool FillShaderWith(Object& object, const char* text, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the internal shader fillers need a Shader";
        return false;
    }
    shader->SetScript(EngineString(text));
    return true;
}
}  // namespace

const char* GetBuiltinBlitCopyShaderText()
{
    return "Shader \"Hidden/BlitCopy\" {\n"
           "Properties { _MainTex (\"\", 2D) = \"white\" { } }\n"
           "SubShader {\n"
           "  Pass {\n"
           "    ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
           "    SetTexture [_MainTex] { combine texture }\n"
           "  }\n"
           "}\n"
           "Fallback Off\n"
           "}\n";
}

bool FillBlitCopyShader(Object& object, std::string& error) { return FillShaderWith(object, GetBuiltinBlitCopyShaderText(), error); }
