/*
 * Builds a shader from inline text, a material on it and a two-texel texture, listing each in
 * objects once it exists, so a null return midway still leaves the earlier ones for the caller to
 * destroy.
 */
#include "Tests/Camera/OpenGL/RemappedStripesMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

Material* MakeRemappedStripesMaterial(std::vector<Object*>& objects)
{
    // The _Dummy stage occupies unit 0 so that _Stripes lands on unit 1; its combine takes the
    // texture alone, replacing the blue.
    Shader* shader = CreateShaderFromText(
        "Shader \"GL/Remapped\" { Properties { _Stripes (\"Stripes\", 2D) = \"white\" { } }\n"
        "SubShader { Pass { Cull Off BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord1 }\n"
        "  SetTexture [_Dummy] { ConstantColor (0, 0, 1, 1) combine constant }\n"
        "  SetTexture [_Stripes] { combine texture } } } }",
        0);
    if (shader == nullptr)
        return nullptr;
    objects.push_back(shader);
    Material* material = Material::CreateMaterial(*shader, 0);
    if (material == nullptr)
        return nullptr;
    objects.push_back(material);
    Texture2D* stripes = CreateObjectFromCode<Texture2D>();
    objects.push_back(stripes);
    if (!stripes->InitTexture(2, 1, kTexFormatRGBA32, 0, 1))
        return nullptr;
    stripes->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    stripes->SetPixel(0, 1, 0, ColorRGBAf(0, 1, 0, 1));
    // Without blending between the two texels the edge is sharp at u = 0.5: 0.49 reads red, 0.51
    // green.
    stripes->SetFilterMode(kTexFilterNearest);
    stripes->SetWrapMode(kTexWrapClamp);
    stripes->Apply(false, false);
    material->SetTexture(FastPropertyName("_Stripes"), stripes);
    return material;
}

