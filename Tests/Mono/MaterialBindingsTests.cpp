// VornaEngine.Shader's, VornaEngine.Material's and VornaEngine.MaterialPropertyBlock's internal
// calls reached from C#: passes and the script pass state, absent properties, queues,
// interpolation, keywords, global properties and the blocks scripts own.
#include <gtest/gtest.h>
#include <cstdio>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptPassState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace MaterialBindingsTests
{

namespace
{
// Shaders are built from the short texts below on a recording device, and scripts then act on them
// through materials, global properties and property blocks. Each test compares the text a script
// call returns, and often reads the native object or the global state behind it as well. Much of
// that state is process-wide, so the fixture saves it, installs its own and puts the old values
// back after the objects that depend on it are gone.
const char kTwoPasses[] = "Shader \"Two\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) _F (\"F\", Float) = 0 _V (\"V\", Vector) = (0,0,0,0) } "
                          "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } Pass { } } "
                          "SubShader { Tags { \"Fallback\" = \"Second\" } Pass { } } }";
// The second pass needs soft vegetation, which no quality level gives here.
const char kVegetation[] = "Shader \"Vegetation\" { SubShader { Pass { } Pass { Tags { \"RequireOptions\" = \"SoftVegetation\" } } } }";
// Differs from the other texts in its queue: Transparent gives 3000, where a shader without a
// Queue tag gives 2000.
const char kQueued[] = "Shader \"Queued\" { SubShader { Tags { \"Queue\" = \"Transparent\" } LOD 200 Pass { } } }";

class MaterialBindingsTest : public BindingCallTest
{
protected:
    // The caps are copied in the initialiser list, before the body overwrites a field, so the
    // destructor can restore the earlier values. The device scope is opened before Prismel starts
    // and before any test makes a shader.
    MaterialBindingsTest() : BindingCallTest("MaterialCalls"), m_SavedCaps(gGraphicsCaps)
    {
        gGraphicsCaps.hasFixedFunction = true;
        m_Scope.reset(new ScopedGfxDevice(&m_Device));
        Prismel::InitPrismel();
        InstallReferencedShaderLookup();
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_SavedPassShader = gScriptPassShader;
        m_SavedPassChannels = gScriptPassChannels;
        // Notes the materials and shaders that exist before the test. Both calls fill one vector,
        // which is then sorted because the destructor looks IDs up by binary search.
        for (int classID : { int(CLASS_Material), int(CLASS_Shader) })
            Object::FindAllDerivedObjects(classID, &m_ObjectsBefore, true);
        std::sort(m_ObjectsBefore.begin(), m_ObjectsBefore.end());
    }
    // The order matters: the test's own objects go first, then what scripts left behind, then the
    // default shader and the shader system, then the script mapper, and the device last. The saved
    // globals are written back at the end, when nothing made here can change them any more.
    ~MaterialBindingsTest() override
    {
        world.DestroyAll();
        // Materials and shaders the scripts made (a material from text brings its own shader) go
        // before the device they were prepared on.
        std::vector<int> now;
        for (int classID : { int(CLASS_Material), int(CLASS_Shader) })
            Object::FindAllDerivedObjects(classID, &now, true);
        // The pointer is looked up again for each ID because destroying one object may already
        // have taken another with it, such as a material's own shader. The default shader is
        // passed over here since it is destroyed by itself just after the loop.
        for (int id : now)
            if (!std::binary_search(m_ObjectsBefore.begin(), m_ObjectsBefore.end(), id) && Object::IDToPointer(id) != nullptr &&
                Object::IDToPointer(id) != GetDefaultShader())
                DestroySingleObject(Object::IDToPointer(id));
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Prismel::SetReferencedShaderLookup(nullptr);
        m_Scope.reset();
        gGraphicsCaps = m_SavedCaps;
        GetGlobalShaderKeywordSet() = m_SavedKeywords;
        gScriptPassShader = m_SavedPassShader;
        gScriptPassChannels = m_SavedPassChannels;
    }

    // The shader belongs to the world's list and is destroyed with it. Registering it with the
    // mapper is what lets a script find it by name; tests that pass the shader directly do not
    // need that.
    Shader* MakeShader(const char* text, bool registered = false)
    {
        Shader* shader = CreateShaderFromText(text, 0);
        world.objects.push_back(shader->GetInstanceID());
        if (registered)
            m_Mapper->AddShader(shader, shader->GetName());
        return shader;
    }
    Material* MakeMaterial(Shader* shader, const char* name)
    {
        // A null shader takes the other path and gives a material with no shader set, which is how
        // the tests get their "Bare" material.
        Material* material = shader != nullptr ? Material::CreateMaterial(*shader, 0) : CreateObjectFromCode<Material>();
        material->SetName(name);
        world.objects.push_back(material->GetInstanceID());
        return material;
    }
    // Objects the scripts made are destroyed with the world's.
    void Adopt(MonoObject* wrapper)
    {
        if (Object* object = GetScriptingObjectCachedPtr(wrapper))
            world.objects.push_back(object->GetInstanceID());
    }
    std::string CallMI(const char* name, Material* material, int value)
    {
        void* arguments[] = { Wrap(material), &value };
        return Call(name, arguments);
    }
    std::string Call2(const char* name, MonoObject* a, MonoObject* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }
    // Null stays a null string reference, so a test can tell a null name from an empty one.
    MonoString* Text(const char* text) { return text != nullptr ? CreateScriptingString(text) : nullptr; }

    // Declared before the scope that points to it, so the device is still alive if the scope is
    // destroyed as a member.
    RecordingGfxDevice m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    ScriptMapper* m_Mapper = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    // Copied by the member initialiser, which runs before the constructor body and so before any
    // test enables a keyword.
    ShaderKeywordSet m_SavedKeywords = GetGlobalShaderKeywordSet();
    int m_SavedPassShader = 0;
    const ShaderChannelBindings* m_SavedPassChannels = nullptr;
    std::vector<int> m_ObjectsBefore;
};

// The cases form a sequence, because the pass state carries over from one to the next. It starts
// at 0, stays 0 through two bad indices, moves to the first shader with pass 1, survives the
// refused vegetation pass and moves on with vegetation pass 0.
TEST_F(MaterialBindingsTest, SetPassChecksTheIndexAndTheQualityLevelBeforeItChangesThePassState)
{
    Material* two = MakeMaterial(MakeShader(kTwoPasses), "M");
    Material* vegetation = MakeMaterial(MakeShader(kVegetation), "Veg");
    // Index 2 is the first one past the end of two passes. An index of -1 is refused as well, but
    // without a message.
    const char kPassText[] = "Trying to access pass 2, but material 'M' subshader (0) has only 2 valid passes.";
    gScriptPassShader = 0;
    struct Case { Material* material; int pass; const char* log; std::string result; int passShader; };
    const Case cases[] = {
        { two, 2, kPassText, "False 2", 0 },
        { two, -1, nullptr, "False 2", 0 },
        { two, 1, nullptr, "True 2", two->GetShaderPPtr().GetInstanceID() },
        // Quality-level refusal: false, silent, the last pass state kept.
        { vegetation, 1, nullptr, "False 2", two->GetShaderPPtr().GetInstanceID() },
        { vegetation, 0, nullptr, "True 2", vegetation->GetShaderPPtr().GetInstanceID() },
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so that an earlier message cannot satisfy or spoil the
        // check for this one.
        LogCapture log;
        EXPECT_EQ(CallMI("SetPass", c.material, c.pass), c.result) << c.pass;
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log)) << log.Text();
        else
            EXPECT_EQ(log.Text(), "") << c.pass;
        EXPECT_EQ(gScriptPassShader, c.passShader) << c.pass;
    }
    EXPECT_NE(gScriptPassChannels, nullptr);
    EXPECT_TRUE(HasScriptPass());
}

TEST_F(MaterialBindingsTest, AMaterialWithoutShaderReadsTheDefaultShaderAndAbsentPropertiesTheirDefaults)
{
    Material* bare = MakeMaterial(nullptr, "Bare");
    EXPECT_EQ(Call1("ShaderName", Wrap(bare)), std::to_string(GetDefaultShader()->GetInstanceID()));
    Material* two = MakeMaterial(MakeShader(kTwoPasses), "M");
    // Assigning null is allowed and leaves the material in the same state as one made without a
    // shader.
    EXPECT_EQ(Call2("SetShader", Wrap(two), nullptr), "set");
    EXPECT_EQ(Call1("ShaderName", Wrap(two)), std::to_string(GetDefaultShader()->GetInstanceID()));
    const std::string absent = "1 1 1 1 0 0|0|0 0 0 0|1 1|0 0|False";
    for (Material* material : { bare, two })
    {
        void* arguments[] = { Wrap(material), Text("_Missing") };
        EXPECT_EQ(Call("Absent", arguments), absent);
        // A null property name must read the same defaults as an unknown one, and raise nothing.
        void* nullName[] = { Wrap(material), nullptr };
        EXPECT_EQ(Call("Absent", nullName), absent);
    }
    // These values differ from the defaults above, so a material without a shader still holds
    // properties of its own.
    EXPECT_EQ(Call1("Properties", Wrap(bare)), "0.25|2 2 2 1 0.5 0|0.5 0.25|3 4|True");
    EXPECT_EQ(Call1("ShaderName", WrapperOfID("Material", 0)), "NullReferenceException:");
}

TEST_F(MaterialBindingsTest, AnExplicitRenderQueueSticksAcrossShaderChanges)
{
    Shader* queued = MakeShader(kQueued);
    Material* material = MakeMaterial(queued, "Q");
    void* arguments[] = { Wrap(material), nullptr, Wrap(MakeShader(kTwoPasses)) };
    // The explicit queue equals the one the shader already gives, yet it must count as explicit:
    // after the switch to a shader with queue 2000 the material still answers 3000.
    int queue = 3000;
    arguments[1] = &queue;
    EXPECT_EQ(Call("RenderQueue", arguments), "3000 3000");
    // Without an explicit queue the material follows its shader.
    Material* following = MakeMaterial(MakeShader(kTwoPasses), "F");
    following->SetShader(queued);
    EXPECT_EQ(following->GetRenderQueue(), 3000);
    following->SetShader(MakeShader(kVegetation));
    EXPECT_EQ(following->GetRenderQueue(), 2000);
}

// With _F at 1 and 3, a t of 2 is cut to 1 and gives 3, a t of -1 is raised to 0 and gives 1, and
// 0.5 gives 1 + (3 - 1) * 0.5 = 2. The four components of _V follow the same rule.
TEST_F(MaterialBindingsTest, LerpClampsTAndChecksStartEndThenSelf)
{
    Shader* shader = MakeShader(kTwoPasses);
    Material* self = MakeMaterial(shader, "Self");
    Material* start = MakeMaterial(shader, "Start");
    Material* end = MakeMaterial(shader, "End");
    start->SetFloat(FastPropertyName("_F"), 1.0f);
    end->SetFloat(FastPropertyName("_F"), 3.0f);
    start->SetColor(FastPropertyName("_V"), ColorRGBAf(0, 0, 0, 0));
    end->SetColor(FastPropertyName("_V"), ColorRGBAf(1, 0.5f, 0.25f, 1));
    struct Case { float t; std::string result; };
    const Case cases[] = { { 2.0f, "3|1 0.5 0.25 1" }, { -1.0f, "1|0 0 0 0" }, { 0.5f, "2|0.5 0.25 0.125 0.5" } };
    for (const Case& c : cases)
    {
        // The argument array needs a pointer to a writable float, and the case itself is const.
        float t = c.t;
        void* arguments[] = { Wrap(self), Wrap(start), Wrap(end), &t };
        EXPECT_EQ(Call("Lerp", arguments), c.result) << c.t;
    }
    float t = 1.0f;
    // A wrapper with instance ID 0 is a live C# object with no material behind it. It must raise
    // just as a plain null does.
    MonoObject* none = WrapperOfID("Material", 0);
    void* noStart[] = { Wrap(self), nullptr, Wrap(end), &t };
    EXPECT_EQ(Call("Lerp", noStart), "NullReferenceException:");
    void* noEnd[] = { Wrap(self), Wrap(start), none, &t };
    EXPECT_EQ(Call("Lerp", noEnd), "NullReferenceException:");
    void* noSelf[] = { none, Wrap(start), Wrap(end), &t };
    EXPECT_EQ(Call("Lerp", noSelf), "NullReferenceException:");
    // Start's and end's sheets were built before self was found missing; nothing else changed.
    EXPECT_EQ(self->GetFloat(FastPropertyName("_F")), 2.0f);
}

TEST_F(MaterialBindingsTest, TheSixtyFifthKeywordSetsNoBit)
{
    ShaderKeywordSet& global = GetGlobalShaderKeywordSet();
    // Starts from no enabled keywords. The fixture's copy brings the former set back after the
    // test.
    global.Reset();
    int made = 0;
    // Registers just as many names as the table still has room for, since keywords from elsewhere
    // may already take some places. Each new name must turn on its own bit.
    while (ShaderKeywords::GetKeywordCount() < kMaxShaderKeywords)
    {
        const std::string name = "SCRIPT_KEYWORD_" + std::to_string(made++);
        void* arguments[] = { Text(name.c_str()) };
        EXPECT_EQ(Call("EnableKeyword", arguments), "on");
        EXPECT_TRUE(global.IsEnabled(ShaderKeywords::GetKeywordIndex(name.c_str()))) << name;
    }
    const UInt64 full = global.GetMask();
    void* extra[] = { Text("SCRIPT_KEYWORD_BEYOND") };
    // The call itself succeeds for the script. The limit shows only in the unchanged mask and the
    // unchanged keyword count.
    EXPECT_EQ(Call("EnableKeyword", extra), "on");
    EXPECT_EQ(global.GetMask(), full);
    EXPECT_EQ(Call("DisableKeyword", extra), "off");
    EXPECT_EQ(global.GetMask(), full);
    EXPECT_EQ(ShaderKeywords::GetKeywordCount(), kMaxShaderKeywords);
    void* first[] = { Text("SCRIPT_KEYWORD_0") };
    EXPECT_EQ(Call("DisableKeyword", first), "off");
    // A keyword that did get a place is still cleared by name while the table is full.
    EXPECT_FALSE(global.IsEnabled(ShaderKeywords::GetKeywordIndex("SCRIPT_KEYWORD_0")));
}

// The source is checked before self: a null source is logged and the call returns even if self has
// no material, while a good source with a missing self raises. The third case wraps a shader's ID
// as a Material, and such a source counts as null.
TEST_F(MaterialBindingsTest, NullArgumentsAreLoggedOrRaisedAsEachCallDefines)
{
    Material* material = MakeMaterial(MakeShader(kTwoPasses), "M");
    material->SetFloat(FastPropertyName("_F"), 7.0f);
    Material* target = MakeMaterial(MakeShader(kTwoPasses), "T");
    const char kCopyNull[] = "Trying to copy properties from null material.";
    struct Case { MonoObject* self; MonoObject* source; bool logs; std::string result; };
    const Case cases[] = {
        { Wrap(target), nullptr, true, "done" },
        { WrapperOfID("Material", 0), nullptr, true, "done" },
        { Wrap(target), WrapperOfID("Material", material->GetShaderPPtr().GetInstanceID()), true, "done" },
        { WrapperOfID("Material", 0), Wrap(material), false, "NullReferenceException:" },
        { Wrap(target), Wrap(material), false, "done" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Call2("CopyFrom", c.self, c.source), c.result);
        EXPECT_EQ(log.Contains(kCopyNull), c.logs) << log.Text();
    }
    // Only the last case copies, so the 7 must come from it.
    EXPECT_EQ(target->GetFloat(FastPropertyName("_F")), 7.0f);

    struct NameCase { const char* property; const char* matrix; const char* log; };
    // The property name is checked before the matrix name, which is why two nulls give the
    // propertyName message. A property with no global texture entry is passed over in silence.
    const NameCase names[] = {
        { "_MainTex", nullptr, "SetGlobalTextureMatrixName: Invalid empty matrixName" },
        { "_MainTex", "", "SetGlobalTextureMatrixName: Invalid empty matrixName" },
        { "", "_Matrix", "SetGlobalTextureMatrixName: Invalid empty propertyName" },
        { nullptr, nullptr, "SetGlobalTextureMatrixName: Invalid empty propertyName" },
        { "_NoGlobalTexture", "_Matrix", nullptr },
    };
    for (const NameCase& c : names)
    {
        LogCapture log;
        void* arguments[] = { Text(c.property), Text(c.matrix) };
        EXPECT_EQ(Call("MatrixName", arguments), "done");
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log)) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
    }
    // A global texture is required, a material's may be null.
    EXPECT_EQ(Call1("GlobalTexture", nullptr), "NullReferenceException:");
    // Here null unbinds the texture and is read back as null.
    EXPECT_EQ(Call2("Texture", Wrap(material), nullptr), "null");
    for (int which : { 0, 1 })
    {
        void* arguments[] = { &which };
        EXPECT_EQ(Call("CreateFromNothing", arguments), "NullReferenceException:") << which;
    }
}

TEST_F(MaterialBindingsTest, GlobalPropertiesReachTheGlobalSheetUnconverted)
{
    Prismel::PropertyValueSheet& global = *Prismel::GetGlobalProperties();
    // Makes sure the entry exists, as naming a matrix for a property without one does nothing. The
    // index kept below then shows that an empty name leaves the entry as it was.
    Prismel::TexEnv& env = global.GetOrCreateTexEnv(FastPropertyName("_GlobalEnvTex"));
    const int before = env.GetMatrixName();
    void* empty[] = { Text("_GlobalEnvTex"), Text("") };
    EXPECT_EQ(Call("MatrixName", empty), "done");
    EXPECT_EQ(env.GetMatrixName(), before);
    void* named[] = { Text("_GlobalEnvTex"), Text("_GlobalEnvMatrix") };
    EXPECT_EQ(Call("MatrixName", named), "done");
    EXPECT_EQ(env.GetMatrixName(), FastPropertyName("_GlobalEnvMatrix").index);

    // Linear colour space: a material converts its colour properties, the global sheet does not.
    const int savedSpace = GetActiveColorSpace();
    SetActiveColorSpace(1);
    EXPECT_EQ(Call("Globals", nullptr), std::to_string(FastPropertyName("_GlobalF").index) + " -1");
    // Restored before the checks, which read the sheet directly and do not depend on the colour
    // space.
    SetActiveColorSpace(savedSpace);
    EXPECT_EQ(global.GetFloat(FastPropertyName("_GlobalF")), 1.5f);
    const float* color = global.GetVector(FastPropertyName("_GlobalC"));
    // A conversion to linear would have turned 0.5 into about 0.214.
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_EQ(color[1], 0.25f);
    EXPECT_EQ(global.GetVector(FastPropertyName("_GlobalV"))[3], 4.0f);
    int count = 0;
    const float* matrix = global.GetMatrix(FastPropertyName("_GlobalM"), &count);
    // The matrix is stored flat, so the count is 4 * 4 = 16 floats. The pointer is read only after
    // this check passes.
    ASSERT_EQ(count, 16);
    EXPECT_EQ(matrix[0], 3.0f);
    EXPECT_EQ(matrix[4], 0.5f);
    EXPECT_EQ(global.GetBuffer(FastPropertyName("_GlobalB")), 0u);
    // Looking up an unknown texture gives null and does not create an entry.
    EXPECT_EQ(global.GetTexEnv(FastPropertyName("_NoSuchTexture")), nullptr);
}

TEST_F(MaterialBindingsTest, WarmupFromAScriptPreparesTheLoadedShaders)
{
    MakeMaterial(MakeShader(kTwoPasses), "M");
    LogCapture log;
    EXPECT_EQ(Call("Warmup", nullptr), "warmed");
    // The routine's own line; at least the fixture's shader with its two passes counts.
    const std::string text = log.Text();
    // The log may hold other lines, so parsing starts where the summary line begins. Both numbers
    // must be read, hence the 2 from sscanf.
    const size_t at = text.find("Shader warmup: ");
    ASSERT_NE(at, std::string::npos) << text;
    int shaders = 0, combinations = 0;
    ASSERT_EQ(2, std::sscanf(text.c_str() + at, "Shader warmup: %d shaders %d combinations", &shaders, &combinations));
    // Lower bounds rather than exact counts, because other shaders that are loaded are counted
    // too.
    EXPECT_GE(shaders, 1);
    EXPECT_GE(combinations, 2);
}

TEST_F(MaterialBindingsTest, BlocksWithoutANativeBlockRaiseAnEmptyNullReference)
{
    // One answer for each of five calls on a block object that has no native block; all of them
    // have an empty message.
    EXPECT_EQ(Call("BlockWithoutNative", nullptr), "NullReferenceException:|NullReferenceException:|"
                                                   "NullReferenceException:|NullReferenceException:|NullReferenceException:");
    int nameID = FastPropertyName("_BlockValue").index;
    void* arguments[] = { &nameID };
    // Invoke is used instead of Call because the returned object is needed itself: the native
    // block is reached through it. A reference count of 1 means that this C# object is the sole
    // owner.
    MonoObject* owner = Invoke("FilledBlock", arguments);
    ASSERT_NE(owner, nullptr);
    const MaterialPropertyBlock* block = static_cast<const MaterialPropertyBlock*>(ScriptingObjectNativePtr(owner));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetRefCount(), 1);
    // All four values were set under one name, yet four entries exist: adding does not replace an
    // earlier entry of the same name.
    ASSERT_EQ(block->GetPropertyCount(), 4u);
    const MaterialPropertyBlock::Property* p = block->GetPropertiesBegin();
    // Rows and columns in the order the values were added: a float, two sets of four and a 4 by 4
    // matrix.
    const int shapes[4][2] = { { 1, 1 }, { 1, 4 }, { 1, 4 }, { 4, 4 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(p[i].name.index, nameID);
        EXPECT_EQ(p[i].rows, shapes[i][0]);
        EXPECT_EQ(p[i].cols, shapes[i][1]);
    }
    // The colour is stored as given (no colour-space conversion).
    EXPECT_EQ(block->GetBufferBegin()[p[2].offset], 0.5f);
    EXPECT_EQ(block->GetBufferBegin()[p[2].offset + 2], 0.125f);
    EXPECT_EQ(block->GetBufferSize(), 1u + 4u + 4u + 16u);
}

TEST_F(MaterialBindingsTest, KeywordsTagsCreationAndLookUp)
{
    Shader* two = MakeShader(kTwoPasses, true);
    Material* material = MakeMaterial(two, "M");
    // Element 1 is left unset, and a new Mono array starts out as nulls. The null must come back
    // as an empty keyword that keeps its place, giving "A_ON,,B_ON" with a length of 3.
    MonoArray* names = mono_array_new(mono_domain_get(), mono_get_string_class(), 3);
    MonoString** elements = GetScriptingArrayData<MonoString*>(names);
    StoreScriptingArrayReference(names, &elements[0], reinterpret_cast<MonoObject*>(Text("A_ON")));
    StoreScriptingArrayReference(names, &elements[2], reinterpret_cast<MonoObject*>(Text("B_ON")));
    void* keywords[] = { Wrap(material), names };
    EXPECT_EQ(Call("Keywords", keywords), "A_ON,,B_ON|3");
    ASSERT_EQ(material->GetShaderKeywords().size(), 3u);
    EXPECT_EQ(material->GetShaderKeywords()[2], "B_ON");
    void* none[] = { Wrap(material), nullptr };
    // A null array clears the list and raises nothing.
    EXPECT_EQ(Call("Keywords", none), "|0");
    void* dead[] = { WrapperOfID("Material", 0), names };
    EXPECT_EQ(Call("Keywords", dead), "NullReferenceException:");

    struct TagCase { Material* material; const char* tag; bool fallbacks; std::string result; };
    // The Fallback tag stands just in the second subshader, so it is found only when the search
    // may go past the active one. The material without a shader finds no tag even then.
    const TagCase tags[] = {
        { material, "RenderType", false, "Opaque" },
        { material, "Fallback", false, "none" },
        { material, "Fallback", true, "Second" },
        { MakeMaterial(nullptr, "Bare"), "RenderType", true, "none" },
    };
    for (const TagCase& c : tags)
    {
        // A C# bool argument is read as one byte, so the flag is copied into a type of that size.
        mono_byte fallbacks = c.fallbacks;
        void* arguments[] = { Wrap(c.material), Text(c.tag), &fallbacks };
        EXPECT_EQ(Call("Tag", arguments), c.result) << c.tag << c.fallbacks;
    }

    // A value other than the shader's default of 0, so that the 5 in the answer proves that the
    // copied material took the source's properties.
    material->SetFloat(FastPropertyName("_F"), 5.0f);
    void* create[] = { Text(kQueued), Wrap(two), Wrap(material) };
    const std::string created = Call("Create", create);
    EXPECT_EQ(created, "Queued|Queued|Two|M|5|True");

    // This shader was registered when made, so the name resolves, whereas "Nowhere" was never
    // given to the mapper.
    void* found[] = { Text("Two") };
    EXPECT_EQ(Call("Find", found), "Two True 2000 -1");
    void* missing[] = { Text("Nowhere") };
    EXPECT_EQ(Call("Find", missing), "null");
    Shader* queued = MakeShader(kQueued, true);
    void* queuedName[] = { Text("Queued") };
    EXPECT_EQ(Call("Find", queuedName), "Queued True 3000 -1");
    int lod = 100, global = 150;
    void* lods[] = { Wrap(queued), &lod, &global };
    EXPECT_EQ(Call("Lod", lods), "100 150");
    // Passed by address, so the second call sees the new value. The largest int must cross
    // unchanged.
    global = INT_MAX;
    EXPECT_EQ(Call("Lod", lods), "100 2147483647");
}

TEST_F(MaterialBindingsTest, MaterialColoursConvertWhileTexturesMayBeUnbound)
{
    Material* material = MakeMaterial(MakeShader(kTwoPasses), "M");
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1));
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    world.objects.push_back(texture->GetInstanceID());
    // Only the saved texture entries answer GetTexture.
    material->GetWritableSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")];
    EXPECT_EQ(Call2("Texture", Wrap(material), Wrap(texture)), std::to_string(texture->GetInstanceID()));
    EXPECT_EQ(Call2("Texture", Wrap(material), nullptr), "null");

    const int savedSpace = GetActiveColorSpace();
    SetActiveColorSpace(1);
    ColorRGBAf c(0.5f, 0.25f, 1.0f, 0.5f);
    void* arguments[] = { Wrap(material), Text("_Tint"), &c };
    const std::string back = Call("ColorRoundTrip", arguments);
    // Put back before any check, so a failed assertion cannot leave later tests in linear space.
    SetActiveColorSpace(savedSpace);
    // A colour property converts on the way in and back: the script reads what it wrote.
    EXPECT_EQ(back.substr(back.find('|') + 1), "0.500 0.250 1.000 0.500");
    const float* stored = material->GetProperties().FindVector(FastPropertyName("_Color").index);
    ASSERT_NE(stored, nullptr);
    // The stored red is the linear form of 0.5, about 0.214, although the script reads back 0.5.
    // The tolerance allows for rounding in the conversion.
    EXPECT_NEAR(stored[0], 0.2140f, 1e-3f);
}
}
}  // namespace MaterialBindingsTests
