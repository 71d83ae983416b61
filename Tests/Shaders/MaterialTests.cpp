// Materials: the default shader for a missing one, render-queue rules, setters on saved and
// sheet values, colour-space conversion, the pass cache on a recording and the null device,
// per-owner copies, creation from code and the serialized form.
#include <cmath>
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace MaterialTests
{

namespace
{
// A material holds its values in layers, and these tests check how a change moves through them.
// The saved properties are what gets serialized; the property sheet is built from them in the
// active colour space; the pass cache holds device recordings made while setting a pass. Setters
// write the sheet, reach the saved entry if there is one, and drop the recordings. Recording and
// replaying are observed through the counters of the device that SetUp installs before any shader
// is made. Several tests also change process-wide state, such as the global keywords, the fog
// mode, the colour space and the playing flag.
const char kProperties[] = "_Color (\"Color\", Color) = (1, 1, 1, 1) _Gloss (\"Gloss\", Float) = 0.25 "
                           "_MainTex (\"Tex\", 2D) = \"white\" { }";

// The sRGB curve in double precision.
double ToLinear(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

class MaterialTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        // The fixture takes over the device in UseDevice; this pointer is kept for reading its
        // recording and replay counters.
        device = new ListRecordingGfxDevice();
        UseDevice(device);
    }
    // The pass takes its colour from "_Color", so what it sets depends on the material. "_Gloss"
    // and "_MainTex" are declared but not used by the pass. The tags text goes into the shader
    // source, which is how tests choose a queue.
    Shader* ColoredShader(const char* name = "Colored", const char* tags = "")
    {
        return MakeShader(FixedFunctionShader(name, "Color [_Color]", tags, kProperties));
    }
    ListRecordingGfxDevice* device = nullptr;
};

// Same shader helpers on a device that makes no display lists, for the case where a pass is cached
// without a recording.
class MaterialOnNullDevice : public ShaderAssetTest
{
protected:
    void SetUp() override { UseDevice(new NullGfxDevice()); }
};

const FastPropertyName kColor("_Color");
const FastPropertyName kGloss("_Gloss");
}

TEST_F(MaterialTest, MissingShaderUsesTheDefaultShadersPassesAndQueue)
{
    // Without a shader of its own the material answers with the default one, so callers get a
    // usable shader, queue and pass count instead of null or zero.
    Material* material = MakeMaterial(nullptr);
    EXPECT_EQ(material->GetShader(), GetDefaultShader());
    EXPECT_EQ(material->GetRenderQueue(), 2000);
    EXPECT_EQ(material->GetPassCount(), 1);
    EXPECT_NE(material->SetPass(0, material->GetShader()->GetActiveSubShaderIndex()), nullptr);
    // A dangling pointer falls back the same way.
    Shader* shader = ColoredShader();
    material->SetShader(shader);
    EXPECT_EQ(material->GetShader(), shader);
    material->SetShader(nullptr);
    EXPECT_EQ(material->GetShader(), GetDefaultShader());
}

TEST_F(MaterialTest, ScriptQueueSurvivesAShaderChangeAndAFollowingQueueFollows)
{
    Shader* opaque = ColoredShader("Opaque");
    Shader* transparent = ColoredShader("Transparent", "Tags { \"Queue\" = \"Transparent\" }");
    Material* scripted = MakeMaterial(opaque);
    Material* following = MakeMaterial(opaque);
    scripted->SetRenderQueue(3000);
    scripted->SetShader(opaque);
    // No queue was set on this material, so it takes the new shader's: 3000 for "Transparent", and
    // 2000 again once the opaque shader is back.
    following->SetShader(transparent);
    EXPECT_EQ(following->GetRenderQueue(), 3000);
    // 3100 is neither shader's queue, so a shader change that overwrote it would be noticed.
    scripted->SetRenderQueue(3100);
    scripted->SetShader(transparent);
    scripted->SetShader(opaque);
    EXPECT_EQ(scripted->GetRenderQueue(), 3100);
    following->SetShader(opaque);
    EXPECT_EQ(following->GetRenderQueue(), 2000);
}

TEST_F(MaterialTest, SettersWriteSavedEntriesOnlyWhereTheyExist)
{
    Shader* shader = ColoredShader();
    Material* material = MakeMaterial(shader);
    // SetShader merged the declared defaults into the saved properties.
    ASSERT_EQ(material->GetSavedProperties().m_Floats.count(kGloss), 1u);
    EXPECT_FLOAT_EQ(material->GetSavedProperties().m_Floats.at(kGloss), 0.25f);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.count(FastPropertyName("_MainTex")), 1u);
    // The texture's companions are no colours.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.count(FastPropertyName("_MainTex_ST")), 0u);

    // Removes the entry behind the material's back, leaving a property that the shader declares
    // but that has no saved value. SetFloat must then change the sheet, where GetFloat finds 0.75,
    // without creating the entry again.
    material->GetWritableSavedProperties().m_Floats.erase(kGloss);
    material->SetFloat(kGloss, 0.75f);
    EXPECT_FLOAT_EQ(material->GetFloat(kGloss), 0.75f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(kGloss), 0u);

    material->SetColor(kColor, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    // Here the entry exists, so the setter writes it too.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(kColor), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(material->HasProperty(FastPropertyName("_Undeclared")));
    material->SetFloat(FastPropertyName("_Undeclared"), 2.0f);
    // HasProperty also sees values that live in the sheet alone: the name is known after SetFloat
    // although no saved entry appears.
    EXPECT_TRUE(material->HasProperty(FastPropertyName("_Undeclared")));
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(FastPropertyName("_Undeclared")), 0u);

    float identity[16];
    // A matrix that was not set reads as identity, so the output array is filled in any case.
    // Indices 0 and 15 are on the diagonal, 1 is off it.
    material->GetMatrix(FastPropertyName("_NoMatrix"), identity);
    EXPECT_EQ(identity[0], 1.0f);
    EXPECT_EQ(identity[1], 0.0f);
    EXPECT_EQ(identity[15], 1.0f);
}

TEST_F(MaterialTest, LinearSpaceConvertsTheSheetAndKeepsTheSavedColour)
{
    // Set before the shader and material exist, so no sheet in this test is built under another
    // colour space.
    SetActiveColorSpace(1);
    Shader* shader = ColoredShader();
    Material* material = MakeMaterial(shader);
    material->SetColor(kColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    const float* sheet = material->GetProperties().FindVector(kColor.index);
    ASSERT_NE(sheet, nullptr);
    // By the curve above: (0.5 + 0.055) / 1.055 is about 0.526, and that to the power 2.4 is about
    // 0.214.
    const double expected = ToLinear(0.5); // about 0.214
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(sheet[i], expected, 1e-3) << i;
    EXPECT_NEAR(expected, 0.214, 1e-3);
    // Alpha is not a colour channel and goes into the sheet unconverted.
    EXPECT_FLOAT_EQ(sheet[3], 0.5f);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(kColor), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // The getter undoes the conversion, so callers read back about the 0.5 they set although the
    // sheet holds 0.214.
    const ColorRGBAf back = material->GetColor(kColor);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], 0.5f, 1e-3) << i;

    // Component 3 is alpha and is stored as given, while component 0 goes through the curve like a
    // whole colour does.
    material->SetColorComponent(kColor, 3, 0.25f);
    material->SetColorComponent(kColor, 0, 0.5f);
    // Fetched again after the setters instead of reusing the earlier pointer, which might no
    // longer point at the current values.
    sheet = material->GetProperties().FindVector(kColor.index);
    EXPECT_FLOAT_EQ(sheet[3], 0.25f);
    EXPECT_NEAR(sheet[0], expected, 1e-3);

    // A rebuilt sheet converts the saved colour the same way.
    material->BuildProperties();
    sheet = material->GetProperties().FindVector(kColor.index);
    EXPECT_NEAR(sheet[1], expected, 1e-3);
    // The rebuild starts from the saved colour, so finding 0.25 here shows that SetColorComponent
    // updated the saved entry as well as the sheet.
    EXPECT_FLOAT_EQ(sheet[3], 0.25f);
}

TEST_F(MaterialTest, PassCacheRecordsOnceReplaysOnceAndKeysOnKeywordsAndFog)
{
    Shader* shader = ColoredShader();
    Material* material = MakeMaterial(shader);
    // A copy by value, not a reference, so later checks can tell whether SetPass left the global
    // set as it found it.
    const ShaderKeywordSet before = GetGlobalShaderKeywordSet();
    const ShaderChannelBindings* first = material->SetPass(0, 0);
    EXPECT_EQ(GetGlobalShaderKeywordSet(), before);
    const ShaderChannelBindings* second = material->SetPass(0, 0);
    EXPECT_EQ(GetGlobalShaderKeywordSet(), before);
    // The first SetPass found no recording and made one; the second ran that one, giving one
    // recording and one replay.
    EXPECT_EQ(device->recordings, 1);
    EXPECT_EQ(device->replays, 1);
    // A replay has to return the same channel bindings as the recorded pass, since drawing needs
    // them either way.
    EXPECT_EQ(first, second);

    // Changing the global set alters the cache key, so the next SetPass records again even though
    // the material itself is unchanged.
    GetGlobalShaderKeywordSet().Enable(ShaderKeywords::GetKeywordIndex("SOME_GLOBAL_KEYWORD"));
    const ShaderKeywordSet changed = GetGlobalShaderKeywordSet();
    material->SetPass(0, 0);
    EXPECT_EQ(device->recordings, 2);
    EXPECT_EQ(GetGlobalShaderKeywordSet(), changed);

    // The fog mode is part of the key as well: same material, same keywords, yet a third
    // recording.
    Prismel::SetCurrentFogMode(1);
    material->SetPass(0, 0);
    EXPECT_EQ(device->recordings, 3);

    // A material keyword takes part in the key but never leaks into the global set.
    std::vector<EngineString> names = { EngineString("MATERIAL_KEYWORD") };
    material->SetShaderKeywords(names);
    material->SetPass(0, 0);
    EXPECT_EQ(device->recordings, 4);
    EXPECT_EQ(GetGlobalShaderKeywordSet(), changed);
    material->SetPass(0, 0);
    // Nothing changed since the fourth recording, so it is replayed: one replay from the start of
    // the test plus this one.
    EXPECT_EQ(device->replays, 2);

    // Any property change drops the recordings.
    material->SetFloat(kGloss, 1.0f);
    material->SetPass(0, 0);
    EXPECT_EQ(device->recordings, 5);
    // Without the cache nothing is recorded or replayed.
    material->SetPass(0, 0, false);
    EXPECT_EQ(device->recordings, 5);
    EXPECT_EQ(device->replays, 2);
}

TEST_F(MaterialTest, PassIndicesOutsideTheShaderAreRefusedAndLeaveTheCache)
{
    Shader* shader = ColoredShader();
    Material* material = MakeMaterial(shader);
    material->SetName("Refused");
    // One valid call first, so the cache holds exactly one entry that the refused calls could
    // disturb.
    material->SetPass(0, 0);
    ASSERT_EQ(material->GetPassCacheSubShaderCount(), 1u);
    LogCapture log;
    const ShaderKeywordSet before = GetGlobalShaderKeywordSet();
    // The first index past each end, then huge ones that would show up as a grown cache if it were
    // sized before the check, and a negative one.
    const struct { int pass, subShader; } outside[] = { { 1, 0 }, { 0, 1 }, { 1000000, 0 }, { 0, 1000000 }, { -1, 0 } };
    for (const auto& c : outside)
        EXPECT_EQ(material->SetPass(c.pass, c.subShader), nullptr) << c.pass << " " << c.subShader;
    EXPECT_TRUE(log.Contains("Material 'Refused'"));
    EXPECT_EQ(material->GetPassCacheSubShaderCount(), 1u);
    EXPECT_EQ(material->GetPassCacheEntryCount(0), 1u);
    // A refused call must also leave the global keywords as they were.
    EXPECT_EQ(GetGlobalShaderKeywordSet(), before);
    EXPECT_EQ(device->recordings, 1);
}

TEST_F(MaterialOnNullDevice, NothingIsRecorded)
{
    Shader* shader = MakeShader(FixedFunctionShader("Null", "Color [_Color]", "", kProperties));
    Material* material = MakeMaterial(shader);
    material->SetPass(0, 0);
    material->SetPass(0, 0);
    ASSERT_EQ(material->GetPassCacheSubShaderCount(), 1u);
    // The cache entry exists even here, but its display list stays null, so code that reads
    // entries has to allow for that.
    EXPECT_EQ(material->GetCachedPass(0, 0).displayList, nullptr);
}

TEST_F(MaterialTest, InstantiatedMaterialIsOnePerOwnerAndWarnsInEditMode)
{
    Shader* shader = ColoredShader();
    Material* shared = MakeMaterial(shader);
    shared->SetName("Shared");
    // Differs from the shader's own 2000, so the check on the copy shows that a queue set by
    // script is carried over.
    shared->SetRenderQueue(2100);
    Material* owner = MakeMaterial(nullptr); // any object will do as the owner
    Material* copy = Track(Material::GetInstantiatedMaterial(shared, owner, false));
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Shared (Instance)");
    EXPECT_EQ(copy->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(copy->GetShader(), shader);
    EXPECT_EQ(copy->GetRenderQueue(), 2100);
    // A material already instantiated for this owner is returned as it is; otherwise each access
    // would make another copy.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, owner, false), copy);

    LogCapture log;
    SetWorldPlaying(false);
    // Passes the shared material again, because handing in the owner's own copy would return it
    // without instantiating.
    Material* editCopy = Track(Material::GetInstantiatedMaterial(shared, owner, false));
    // Put back right after the call, so the flag does not stay off for later tests.
    SetWorldPlaying(true);
    EXPECT_NE(editCopy, nullptr);
    EXPECT_TRUE(log.Contains("Instantiating material due to calling renderer.material during edit mode. This will leak "
                             "materials into the scene. You most likely want to use renderer.sharedMaterial instead."));
}

TEST_F(MaterialTest, CreatedMaterialsTakeTheShaderAndItsDefaults)
{
    Material* fromText = Material::CreateMaterialFromShaderText(FixedFunctionShader("FromText", "", "", kProperties).c_str(), 0);
    ASSERT_NE(fromText, nullptr);
    // The call made a shader as well as a material, and both need tracking to be destroyed with
    // the fixture.
    Track(fromText->GetShader());
    Track(fromText);
    EXPECT_STREQ(fromText->GetName(), "FromText");
    EXPECT_FLOAT_EQ(fromText->GetFloat(kGloss), 0.25f);
    // Moved away from the declared 0.25, so the copy below has to take the source's value and not
    // the shader's default.
    fromText->SetFloat(kGloss, 0.5f);
    Material* copy = Track(Material::CreateMaterialCopy(*fromText, 0));
    EXPECT_EQ(copy->GetShader(), fromText->GetShader());
    EXPECT_FLOAT_EQ(copy->GetFloat(kGloss), 0.5f);
    Material* fallback = Material::GetHiddenFallbackMaterial();
    Track(fallback);
    // A second request returns the same object: there is one fallback material, not one per
    // caller.
    EXPECT_EQ(fallback, Material::GetHiddenFallbackMaterial());
    EXPECT_EQ(fallback->GetHideFlags(), 13);
    EXPECT_EQ(fallback->GetShader(), GetDefaultShader());
}

TEST_F(MaterialTest, VersionThreeRoundTripsAndAKeyReadTwiceKeepsItsFirstValue)
{
    Shader* shader = ColoredShader();
    Material* source = MakeMaterial(shader);
    source->SetName("Saved");
    source->SetColor(kColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    source->SetTextureScale(FastPropertyName("_MainTex"), 2.0f, 3.0f);
    std::vector<EngineString> keywords = { EngineString("KEY_A"), EngineString("KEY_B") };
    source->SetShaderKeywords(keywords);
    for (bool bigEndian : { false, true })
    {
        const ByteArray bytes = bigEndian ? WriteObjectBigEndian(*source) : WriteObject(*source);
        Material* copy = Track(CreateObjectFromCode<Material>());
        // The return value is the number of bytes consumed; matching the whole size shows that
        // reading and writing agree on the layout in both byte orders.
        EXPECT_EQ(ReadObject(*copy, bytes, bigEndian), bytes.size());
        copy->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_STREQ(copy->GetName(), "Saved");
        EXPECT_EQ(copy->GetShaderPPtr(), PPtr<Shader>(shader));
        EXPECT_EQ(copy->GetShaderKeywords().size(), 2u);
        EXPECT_EQ(copy->GetKeywordSet(), source->GetKeywordSet());
        EXPECT_EQ(copy->GetSavedProperties().m_Colors.at(kColor), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(copy->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale, Vector2f(2.0f, 3.0f));
        // The source did not set "_Gloss" itself. The value is the shader's default, which
        // SetShader had merged into the saved properties and which was therefore stored.
        EXPECT_FLOAT_EQ(copy->GetSavedProperties().m_Floats.at(kGloss), 0.25f);
    }
    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ(tree.m_Version, 3);

    // A stream in which "_Gloss" appears twice: the first value stays.
    const ByteArray once = WriteObject(*source);
    Material* twice = Track(CreateObjectFromCode<Material>());
    // Filled beforehand so the colour check at the end can tell a replaced map from one that was
    // merged into.
    twice->GetWritableSavedProperties() = source->GetSavedProperties();
    // The stream is written by hand because a material's own maps cannot hold a key twice.
    // Streamed data carries no field names, so the fields have to follow the order in which the
    // material reads them, with empty lists for those that do not matter here.
    ByteArray doubled = WriteWith<false>([&](StreamedBinaryWrite<false>& transfer) {
        EngineString name("Twice");
        transfer.Transfer(name, "m_Name");
        PPtr<Shader> pointer(shader);
        transfer.Transfer(pointer, "m_Shader");
        std::vector<EngineString> none;
        transfer.Transfer(none, "m_ShaderKeywords");
        std::vector<std::pair<FastPropertyName, VornaTexEnv> > texEnvs;
        transfer.Transfer(texEnvs, "m_TexEnvs");
        // A list of pairs is stored like a map but allows the repeated key. 0.5 comes first and is
        // kept; 0.9 is read and discarded.
        std::vector<std::pair<FastPropertyName, float> > floats = { { kGloss, 0.5f }, { kGloss, 0.9f } };
        transfer.Transfer(floats, "m_Floats");
        std::vector<std::pair<FastPropertyName, ColorRGBAf> > colors;
        transfer.Transfer(colors, "m_Colors");
    });
    // Consuming exactly the written size confirms that the hand-made layout matches the real one.
    EXPECT_EQ(ReadObject(*twice, doubled), doubled.size());
    ASSERT_EQ(twice->GetSavedProperties().m_Floats.size(), 1u);
    EXPECT_FLOAT_EQ(twice->GetSavedProperties().m_Floats.at(kGloss), 0.5f);
    EXPECT_TRUE(twice->GetSavedProperties().m_Colors.empty()); // reading cleared the old maps
    (void)once;
}

TEST_F(MaterialTest, RuntimeMemoryCountsTheSheetsEntries)
{
    Material* material = MakeMaterial(ColoredShader());
    // Makes sure the sheet exists before the first measurement.
    material->GetProperties();
    const int withSheet = material->GetRuntimeMemorySize();
    // Drops the sheet but keeps the saved properties, so the difference between the two sizes is
    // the sheet alone.
    material->InvalidateRuntimeState();
    const int withoutSheet = material->GetRuntimeMemorySize();
    // One float (_Gloss), one colour id (_Color), one texture (_MainTex) and three vectors
    // (_Color and the texture's _ST and _TexelSize companions): 8 * (16 + 1 + 1 + 0 + 2) + 20 * 3.
    EXPECT_EQ(withSheet - withoutSheet, 220);
}

TEST_F(MaterialTest, PerShaderLODRefreshesTheQueuesOfItsMaterials)
{
    Shader* shader = MakeShader("Shader \"Lod2\" { SubShader { LOD 300 Tags { \"Queue\" = \"Overlay\" } Pass { } } "
                                "SubShader { LOD 100 Pass { } } }");
    Material* following = MakeMaterial(shader);
    EXPECT_EQ(following->GetRenderQueue(), 4000);
    // 300 is over the limit and 100 is within it, so the second subshader becomes active. It has
    // no queue tag, and the material's queue drops from 4000 to 2000 without another SetShader.
    shader->SetMaximumLOD(150);
    EXPECT_EQ(shader->GetMaximumLOD(), 150);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(following->GetRenderQueue(), 2000);
    // Takes the shader's own limit away, which brings back the first subshader and its queue.
    shader->SetMaximumLOD(-1);
    EXPECT_EQ(following->GetRenderQueue(), 4000);
}

TEST_F(MaterialTest, KeptMaterialLivesWhileItsShaderIsTheOneAskedFor)
{
    // Zero means that no material is kept yet. GetKeptMaterial receives the id by reference and
    // writes the new material's id into it, so the caller has to hold on to the variable between
    // calls.
    int id = 0;
    Shader* first = ColoredShader("First");
    Material* kept = Material::GetKeptMaterial(id, first, 13);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(kept->GetInstanceID(), id);
    EXPECT_EQ(first, kept->GetShader());
    EXPECT_EQ(13, kept->GetHideFlags());
    EXPECT_EQ(kept, Material::GetKeptMaterial(id, first, 13)) << "the same shader keeps the material";

    // Another shader under the same name (a reloaded or re-made shader): the old material goes.
    const int firstID = id;
    Shader* second = ColoredShader("Second");
    Material* remade = Material::GetKeptMaterial(id, second, 13);
    ASSERT_NE(nullptr, remade);
    EXPECT_EQ(second, remade->GetShader());
    EXPECT_NE(firstID, id);
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));

    // A kept material destroyed elsewhere is made again.
    DestroySingleObject(remade);
    // The id still names the destroyed object. Looking it up finds nothing, so a new material is
    // made instead of a dead pointer being returned.
    Material* again = Material::GetKeptMaterial(id, second, 13);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(second, again->GetShader());

    // No shader: no material, and the kept one goes.
    const int againID = id;
    // Besides returning null, this destroys the kept material and resets the id to 0, so the test
    // leaves no material behind.
    EXPECT_EQ(nullptr, Material::GetKeptMaterial(id, nullptr, 13));
    EXPECT_EQ(0, id);
    EXPECT_EQ(nullptr, Object::IDToPointer(againID));
}
}  // namespace MaterialTests
