// The shader name registry: exact and old names, hidden duplicates, baked look-ups, recorded
// dependencies and the serialized map in both byte orders.
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Tests/Shaders/ShaderAssetTestSupport.h"

namespace
{
// Makes a recording device current before each case body runs. UseDevice also creates the mapper
// and installs the lookup that parsing uses for referenced shaders, so no case may make a shader
// earlier than this.
class ShaderRegistry : public ShaderAssetTest
{
protected:
    // The fixture takes ownership of the raw pointer and frees the device after the shaders and
    // the mapper.
    void SetUp() override { UseDevice(new RecordingGfxDevice()); }
};
}

TEST_F(ShaderRegistry, OldNamesResolveAndLetterCaseCounts)
{
    Shader* transparent = MakeRegisteredShader(FixedFunctionShader("Transparent/Diffuse"));
    EXPECT_EQ(mapper->FindShader("Transparent/Diffuse"), transparent);
    // Nothing was registered under this name, so it can resolve only by way of the old-name table.
    EXPECT_EQ(mapper->FindShader("Alpha/Diffuse"), transparent);
    EXPECT_EQ(mapper->FindShader("transparent/diffuse"), nullptr);
    EXPECT_EQ(mapper->FindShader("Missing"), nullptr);
    EXPECT_EQ(mapper->FindShader(nullptr), nullptr);

    // The leading blank is part of these old names and must not be trimmed; the checks after the
    // loop depend on it.
    const struct { const char* oldName; const char* current; } table[] = {
        { " VertexLit", "VertexLit" }, { " Glossy", "Specular" }, { " Diffuse (fast)", "Legacy Shaders/Diffuse Fast" },
        { "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse" },
        { "Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    };
    for (const auto& row : table)
        EXPECT_STREQ(CurrentShaderNameFor(row.oldName), row.current) << row.oldName;
    EXPECT_EQ(CurrentShaderNameFor("VertexLit"), nullptr);   // a current name is no old name
    EXPECT_EQ(CurrentShaderNameFor("  VertexLit"), nullptr);  // exactly one blank
}

TEST_F(ShaderRegistry, AVisibleShaderWinsOverAHiddenOneOfTheSameName)
{
    // The visible shader is registered between two hidden ones, so neither a first-wins nor a
    // last-wins rule could pass.
    Shader* hiddenFirst = MakeRegisteredShader(FixedFunctionShader("Same"));
    hiddenFirst->SetHideFlags(kHiddenNotSaved);
    Shader* visible = MakeRegisteredShader(FixedFunctionShader("Same"));
    Shader* hiddenLast = MakeRegisteredShader(FixedFunctionShader("Same"));
    hiddenLast->SetHideFlags(kHiddenNotSaved);
    EXPECT_EQ(mapper->FindShader("Same"), visible);

    // All hidden: the first in index order, which is instance-ID order.
    visible->SetHideFlags(kHiddenNotSaved);
    // The lowest ID is worked out here, so the check does not assume that IDs rise in the order of
    // creation.
    Shader* lowest = hiddenFirst;
    for (Shader* shader : { visible, hiddenLast })
        if (shader->GetInstanceID() < lowest->GetInstanceID())
            lowest = shader;
    EXPECT_EQ(mapper->FindShader("Same"), lowest);
}

TEST_F(ShaderRegistry, BakedShadersSearchOnlyTheirDependencies)
{
    Shader* registered = MakeRegisteredShader(FixedFunctionShader("Shared/Base"));
    // Has the same name as the registered shader but is never added to the mapper, so the pointer
    // returned tells which place was searched.
    Shader* own = MakeShader(FixedFunctionShader("Shared/Base"));
    Shader::Dependencies dependencies;
    dependencies.push_back(PPtr<Shader>(own));
    EXPECT_EQ(FindReferencedShader("Shared/Base", dependencies, true), own);
    Shader::Dependencies none;
    // In baked mode an empty list finds nothing, even though the registry knows the name, and the
    // failed search adds nothing to the list.
    EXPECT_EQ(FindReferencedShader("Shared/Base", none, true), nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(FindReferencedShader("Shared/Base", none, false), registered);
}

TEST_F(ShaderRegistry, AShaderFoundTwiceIsRecordedOnce)
{
    Shader* base = MakeRegisteredShader(FixedFunctionShader("Fallback/Base"));
    Shader::Dependencies dependencies;
    EXPECT_EQ(FindReferencedShader("Fallback/Base", dependencies, false), base);
    EXPECT_EQ(FindReferencedShader("Fallback/Base", dependencies, false), base);
    // The list grows on the first find only. The assert stops the case before the index below
    // could run past the end.
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0], PPtr<Shader>(base));
}

TEST_F(ShaderRegistry, ParsingAFallbackRecordsItAndKeepsTheParsedName)
{
    // Must be registered before the next shader is made, since parsing looks up the fallback by
    // name at that moment.
    Shader* base = MakeRegisteredShader(FixedFunctionShader("Fallback/Target"));
    Shader* user = MakeShader("Shader \"User\" { SubShader { Pass { Program \"vp\" { SubProgram \"d3d11 \" { \"vs_4_0 x\" } } } } "
                              "Fallback \"Fallback/Target\" }");
    EXPECT_TRUE(user->IsSupported());
    // Resolving the fallback must not replace the name taken from the shader's own text.
    EXPECT_STREQ(user->GetName(), "User");
    ASSERT_EQ(user->GetDependencies().size(), 1u);
    EXPECT_EQ(user->GetDependencies()[0], PPtr<Shader>(base));
}

TEST_F(ShaderRegistry, TheMapRoundTripsInBothByteOrders)
{
    Shader* a = MakeShader(FixedFunctionShader("A"));
    Shader* b = MakeShader(FixedFunctionShader("B"));
    // The registered names differ from the shaders' own names, A and B, so the look-ups below
    // succeed only if the map's names were written and read back.
    mapper->AddShader(a, "Name/A");
    mapper->AddShader(b, "Name/B");
    for (bool bigEndian : { false, true })
    {
        ByteArray bytes = bigEndian ? WriteObjectBigEndian(*mapper) : WriteObject(*mapper);
        ScriptMapper* copy = Track(CreateObjectFromCode<ScriptMapper>());
        // The read must consume exactly the bytes written; a field skipped or read at the wrong
        // size would show here.
        EXPECT_EQ(ReadObject(*copy, bytes, bigEndian), bytes.size());
        ASSERT_EQ(copy->GetShaders().GetObjectToName().size(), 2u);
        // The name index was rebuilt from the read map.
        EXPECT_EQ(copy->FindShader("Name/A"), a);
        EXPECT_EQ(copy->FindShader("Name/B"), b);
        // As many names as objects, so the rebuilt index has neither lost an entry nor gained an
        // extra one.
        EXPECT_EQ(copy->GetShaders().GetNameToObject().size(), 2u);
    }
}
