/*
 * Looks up the entries for the three GUI shaders in the built-in resource table and produces a
 * Shader under each one's instance ID, all given the same shader text.
 */
#include "Tests/IMGUI/IMGUITestSupport.h"
#include <cstring>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/EngineString.h"

namespace
{
const char kTexturedShaderText[] =
    "Shader \"Hidden/Internal-GUITexture\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } SubShader { Pass "
    "{ ZTest Always ZWrite Off Cull Off BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind "
    "\"texcoord\", texcoord } SetTexture [_MainTex] { combine primary * texture } } } }";
}

void IMGUITestSupport::MakeBuiltinGUIShaders()
{
    static bool s_Made = false;
    if (s_Made)
        return;
    // Set before the work starts, so that later calls return at once and no instance ID is
    // produced twice.
    s_Made = true;
    Prismel::InitPrismel();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    manager.InitializeResources();
    const char* const names[] = {"Internal-GUITexture.shader", "Internal-GUITextureClip.shader",
                                 "Internal-GUITextureClipText.shader"};
    // Names are compared exactly; a table entry matching none of the three is passed over, and a
    // name the table lacks gives no shader and no message.
    for (const BuiltinResourceManager::Resource& resource : manager.GetResources())
        for (const char* name : names)
            if (std::strcmp(resource.name, name) == 0)
            {
                Shader* shader = static_cast<Shader*>(Object::Produce(CLASS_Shader, resource.instanceID));
                shader->Reset();
                shader->SetScriptDontDirty(EngineString(kTexturedShaderText));
                shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            }
}
