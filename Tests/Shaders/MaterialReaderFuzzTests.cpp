// Shaders and materials fed damaged stored forms: each is written from a valid object of the
// case, damaged deterministically (counts, sizes and references included), read back by the
// streamed reader of either byte order and by the safe reader, woken as a loaded object and then
// used the way drawing uses it (every pass set, every property read). Every input must load and be
// used without reading or writing past its blocks; the AddressSanitizer and UBSan runs of CI catch
// any that does.
#include <random>
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char kProperties[] = "_Color (\"Color\", Color) = (1, 1, 1, 1) _Gloss (\"Gloss\", Float) = 0.25 "
                           "_MainTex (\"Tex\", 2D) = \"white\" { }";

class MaterialReaderFuzzTest : public ShaderAssetTest
{
protected:
    // Damaged keyword lists register names of their own: the process-wide registry starts
    // afresh before and after the case, so later cases find room for theirs.
    MaterialReaderFuzzTest() { ShaderKeywords::CleanupKeywords(); }
    ~MaterialReaderFuzzTest() override { ShaderKeywords::CleanupKeywords(); }
    void SetUp() override { UseDevice(new ListRecordingGfxDevice()); }

    // Sets every pass of every sub-shader and reads the properties the drawing code reads.
    static void Use(Material& material)
    {
        Shader* shader = material.GetShader();
        const int subShaders = shader != nullptr && shader->GetShader() != nullptr ? shader->GetShader()->GetSubShaderCount() : 0;
        for (int s = 0; s < subShaders; ++s)
            for (int p = 0; p < material.GetPassCount(); ++p)
                material.SetPass(p, s);
        material.GetTexture(FastPropertyName("_MainTex"));
        material.GetColor(FastPropertyName("_Color"));
        material.GetFloat(FastPropertyName("_Gloss"));
        material.GetRenderQueue();
        material.GetTag("RenderType", false, "");
    }

    template<class T>
    void Probe(Object& original, int rounds, unsigned seed, void (*use)(T&))
    {
        std::mt19937 random(seed);
        TypeTree tree;
        BuildObjectTree(original, tree);
        for (int kind = 0; kind < 3; ++kind)
        {
            const bool bigEndian = kind == 1;
            const ByteArray seedBytes = WriteObject(original, bigEndian);
            ASSERT_GT(seedBytes.size(), 8u);
            for (int round = 0; round <= rounds; ++round)
            {
                const ByteArray bytes = round == 0 ? seedBytes : DamageStoredForm(seedBytes, random);
                T* loaded = CreateObjectFromCode<T>();
                if (kind == 2)
                    SafeReadObject(*loaded, tree, bytes, false);
                else
                    ReadObject(*loaded, bytes, bigEndian);
                loaded->AwakeFromLoad(kDidLoadFromDisk);
                use(*loaded);
                DestroySingleObject(loaded);
            }
        }
    }
};
}  // namespace

TEST_F(MaterialReaderFuzzTest, MaterialsAndShadersSurviveDamagedStoredForms)
{
    LogCapture quiet;  // damaged inputs log by design
    Shader* shader = MakeShader(FixedFunctionShader("Saved", "Color [_Color] SetTexture [_MainTex] { combine texture * primary }",
                                                    "Tags { \"RenderType\"=\"Opaque\" }", kProperties));
    Texture2D* texture = Track(CreateObjectFromCode<Texture2D>());
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    Material* material = MakeMaterial(shader);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    material->SetFloat(FastPropertyName("_Gloss"), 0.5f);
    material->SetTexture(FastPropertyName("_MainTex"), texture);
    material->SetTextureScale(FastPropertyName("_MainTex"), 2.0f, 3.0f);
    material->SetShaderKeywords(std::vector<EngineString>{ EngineString("KEY_A"), EngineString("KEY_B") });
    Probe<Material>(*material, 400, 901, &Use);
    Probe<Shader>(*shader, 150, 902, +[](Shader& loaded) {
        Material* user = CreateObjectFromCode<Material>();
        user->SetShader(&loaded);
        Use(*user);
        DestroySingleObject(user);
    });
}
