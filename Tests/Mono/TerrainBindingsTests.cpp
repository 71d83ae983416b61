// VornaEngine.TerrainData, WindZone, Tree and TerrainCollider internal calls reached from C#:
// creation, the heightmap with its region checks, delayed level of detail, the refused
// resolution, the main-thread guard, detail layers, prototype and tree-instance conversions,
// alphamaps, wind zone settings, the collider's terrain data and the patch renderer's handle.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/PhysicsBindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace TerrainBindingsTests
{
namespace
{
const char kGuardTail[] =
    "  can only be called from the main thread.\nConstructors and field initializers will be executed from the loading "
    "thread when loading a scene.\nDon't use this function in the constructor or field initializers, instead move "
    "initialization code to the Awake or Start function.";

class TerrainBindingsTest : public PhysicsBindingCallTest
{
protected:
    // Terrain data upload their basemaps and alphamaps to a recording device.
    TerrainBindingsTest() : PhysicsBindingCallTest("TerrainCalls"), m_Scope(&m_Device) {}
    void TearDown() override
    {
        // The alphamaps a script made are assets of their own (unloaded with unused assets in a
        // game): they go with their terrain data here, so later cases find no stray textures.
        for (size_t i = m_Data.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Data[i]))
            {
                TerrainData* data = static_cast<TerrainData*>(object);
                const SplatDatabase& splats = data->GetSplatDatabase();
                for (size_t k = 0; k < splats.GetAlphaTextures().size(); ++k)
                    DestroySingleObject(splats.GetAlphamapTexture(int(k)));
                DestroySingleObject(data);
            }
        PhysicsBindingCallTest::TearDown();
    }
    TerrainData* Terrain(const char* name, int resolution = 33)
    {
        TerrainData* data = CreateObjectFromCode<TerrainData>();
        data->SetName(name);
        data->GetHeightmap().SetResolution(resolution);
        data->GetHeightmap().SetSize(Vector3f(64, 8, 64));
        m_Data.push_back(data->GetInstanceID());
        return data;
    }
    // The wrapper of a terrain data destroyed at once.
    MonoObject* GoneTerrain()
    {
        TerrainData* data = CreateObjectFromCode<TerrainData>();
        MonoObject* wrapper = Wrap(data);
        DestroySingleObject(data);
        return wrapper;
    }
    std::string Call2(const char* name, MonoObject* a, MonoObject* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }

private:
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
    std::vector<int> m_Data;
};

TEST_F(TerrainBindingsTest, AScriptMadeTerrainDataHasTheSmallestHeightmap)
{
    const std::string answer = Call("Create", nullptr);
    ASSERT_EQ(answer.substr(0, 9), "33 33 33 ") << answer;
    Object* made = Object::IDToPointer(std::stoi(answer.substr(9)));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsDerivedFrom(CLASS_TerrainData));
    DestroySingleObject(made);
}

TEST_F(TerrainBindingsTest, HeightRegionsAreCheckedBeforeAnythingIsReadOrWritten)
{
    TerrainData* data = Terrain("Hills");
    const std::string out = "VornaException:Trying to access out-of-bounds terrain height information.";
    // The range test of a negative base comes before the test of the destroyed wrapper.
    EXPECT_EQ(Call2("Heights", Wrap(data), GoneTerrain()),
              "33x33 " + out + " " + out + " NullReferenceException: 5x0 set 0.5,0.5,1 " + out + " " + out + " " + out);
    const Heightmap& h = data->GetHeightmap();
    EXPECT_EQ(h.GetRawHeight(4 * 33 + 6), 16383);
    EXPECT_EQ(h.GetRawHeight(5 * 33 + 7), 32766);
    // The refused writes left the rest of the map as it was.
    int nonZero = 0;
    for (int i = 0; i < 33 * 33; ++i)
        nonZero += h.GetRawHeight(i) != 0;
    EXPECT_EQ(nonZero, 3);
}

TEST_F(TerrainBindingsTest, DelayedLodWritesReturnTheirPatchesOnce)
{
    TerrainData* data = Terrain("Delayed");
    // A 33 x 33 map has level-0 patches 0..3 and the level-1 patch 4; the block touches 0 and 4.
    EXPECT_EQ(Call1("DelayedLod", Wrap(data)), "0,4 / 0");
}

TEST_F(TerrainBindingsTest, AResolutionAboveTheLargestIsRefusedNamingTheCall)
{
    TerrainData* data = Terrain("Sized");
    struct Case
    {
        int value;
        const char* answer;
        bool refused;
    };
    const Case cases[] = { { 65, "65 65 65", false }, { 4097, "4097 4097 4097", false }, { 4098, "4097 4097 4097", true },
                           { 1 << 20, "4097 4097 32769", true } };
    for (const Case& c : cases)
    {
        LogCapture log;
        void* arguments[] = { Wrap(data), const_cast<int*>(&c.value) };
        EXPECT_EQ(Call("Resolution", arguments), c.answer) << c.value;
        EXPECT_EQ(log.Contains("set_heightmapResolution"), c.refused) << c.value << log.Text();
    }
}

TEST_F(TerrainBindingsTest, CallsOffTheMainThreadAreRefusedWithTheirNames)
{
    TerrainData* data = Terrain("Guarded");
    Vorna::GameObject& go = At("Wind", Vector3f(0, 0, 0));
    WindZone& zone = Add<WindZone>(go);
    LogCapture log;
    EXPECT_EQ(Call2("OffMainThread", Wrap(data), Wrap(&zone)),
              std::string("ArgumentException:get_heightmapWidth") + kGuardTail + "|ArgumentException:GetHeights" + kGuardTail +
                  "|ArgumentException:get_windMain" + kGuardTail);
    EXPECT_TRUE(log.Contains((std::string("get_heightmapWidth") + kGuardTail).c_str())) << log.Text();
}

TEST_F(TerrainBindingsTest, DetailLayersAreWrittenReadAndCheckedAgainstTheMap)
{
    TerrainData* data = Terrain("Meadow");
    const std::string out = "VornaException:Trying to access out-of-bounds terrain detail information.";
    // Before any resolution a read reports the zero resolution and answers an empty array.
    LogCapture log;
    EXPECT_EQ(Call1("Details", Wrap(data)), "32 32 32 8 1,0,255,9 1 0 " + out + " " + out + " " + out + " 3 0x0");
    EXPECT_TRUE(log.Contains("Terrain has zero detail resolution")) << log.Text();
    // The element at layer row 1, column 2 is sample (9, 9).
    const DetailDatabase& details = data->GetDetailDatabase();
    const DetailPatch& patch = details.GetPatches()[size_t(1) * 4 + 1];
    ASSERT_EQ(patch.layerIndices.size(), 1u);
    EXPECT_EQ(patch.numberOfObjects[1 * 8 + 1], 9);
}

TEST_F(TerrainBindingsTest, PrototypesRoundTripAndLightmapFactorReturnsToItsDefault)
{
    TerrainData* data = Terrain("Prototypes");
    DetailPrototype detail;
    detail.minWidth = 0.5f;
    detail.renderMode = 1;
    detail.usePrototypeMesh = 0;
    detail.healthyColor = ColorRGBAf(0.1f, 0.75f, 0.3f, 1.0f);
    detail.lightmapFactor = 0.25f;
    data->GetDetailDatabase().GetDetailPrototypes().assign(1, detail);
    TreePrototype tree;
    tree.bendFactor = 0.125f;
    data->GetTreeDatabase().GetTreePrototypes().assign(1, tree);
    SplatPrototype splat;
    splat.tileSize = Vector2f(7.0f, 9.0f);
    data->GetSplatDatabase().SetSplatPrototypes(SplatDatabase::SplatPrototypes(1, splat));
    EXPECT_EQ(Call1("PrototypeRoundTrip", Wrap(data)), "0.5 VertexLit False 0.75 null 0.125 7");
    const DetailPrototype& back = data->GetDetailDatabase().GetDetailPrototypes()[0];
    EXPECT_EQ(back.lightmapFactor, 1.0f);
    EXPECT_EQ(back.minWidth, 0.5f);
    EXPECT_EQ(back.healthyColor, detail.healthyColor);
    EXPECT_EQ(data->GetSplatDatabase().GetSplatPrototypes()[0].tileSize, Vector2f(7.0f, 9.0f));
}

TEST_F(TerrainBindingsTest, NullArraysAndElementsRaiseExceptTreePrototypes)
{
    TerrainData* data = Terrain("Nulls");
    data->GetTreeDatabase().GetTreePrototypes().assign(2, TreePrototype());
    // A bad array is reported before the destroyed terrain data.
    EXPECT_EQ(Call2("NullArrays", Wrap(data), GoneTerrain()),
              "NullReferenceException:(null) NullReferenceException:(null) NullReferenceException:(null) "
              "NullReferenceException:(null) NullReferenceException:(null) NullReferenceException: 0");
    EXPECT_TRUE(data->GetTreeDatabase().GetTreePrototypes().empty());
}

TEST_F(TerrainBindingsTest, TreeInstancesRoundTripByteForByte)
{
    TerrainData* data = Terrain("Forest");
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetTreePrototypes().assign(2, TreePrototype());
    TreeInstance a, b;
    a.position = Vector3f(0.25f, 0.5f, 0.75f);
    a.widthScale = 1.5f;
    a.temporaryDistance = 42.5f;
    b.position = Vector3f(0.5f, 0.125f, 0.0625f);
    b.color = PackedColor32(10, 20, 30, 40);
    b.lightmapColor = PackedColor32(1, 2, 3, 4);
    b.index = 1;
    b.temporaryDistance = -7.0f;
    trees.GetInstances().assign({ a, b });
    std::vector<unsigned char> before(2 * sizeof(TreeInstance));
    std::memcpy(before.data(), trees.GetInstances().data(), before.size());
    EXPECT_EQ(Call1("TreeRoundTrip", Wrap(data)), "2 True 1 20");
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    EXPECT_EQ(std::memcmp(before.data(), trees.GetInstances().data(), before.size()), 0);
    // Added on the flat ground, then removed by area; removing a prototype is an editor operation.
    trees.GetInstances().clear();
    LogCapture log;
    EXPECT_EQ(Call1("Trees", Wrap(data)), "1 0");
    EXPECT_TRUE(log.Contains("only implemented in editor"));
}

TEST_F(TerrainBindingsTest, AlphamapRegionsAreCheckedAgainstTheMapAndTheArray)
{
    TerrainData* data = Terrain("Splats");
    data->GetSplatDatabase().SetSplatPrototypes(SplatDatabase::SplatPrototypes(2, SplatPrototype()));
    const std::string out = "VornaException:Trying to access out-of-bounds terrain alphamap information.";
    const int r = data->GetSplatDatabase().GetAlphamapResolution();
    EXPECT_EQ(Call1("Alphamaps", Wrap(data)),
              std::to_string(r) + "x" + std::to_string(r) + "x2 0,1 " + out + " " + out + " True True 1");
}

TEST_F(TerrainBindingsTest, WindZoneSettingsAreStoredUncheckedAndTreeDataIsNotKept)
{
    Vorna::GameObject& go = At("Wind", Vector3f(0, 0, 0));
    WindZone& zone = Add<WindZone>(go);
    Tree& tree = Add<Tree>(go);
    EXPECT_EQ(Call2("Wind", Wrap(&zone), Wrap(&tree)), "7 -3 2.5 0.25 4 0.5 null");
    EXPECT_EQ(zone.GetMode(), 7);
    EXPECT_EQ(zone.GetRadius(), -3.0f);
}

TEST_F(TerrainBindingsTest, TheSameTerrainDataOnAColliderDoesNotRebuildIt)
{
    TerrainData* same = Terrain("Same");
    TerrainData* other = Terrain("Other", 65);
    Vorna::GameObject& go = At("Ground", Vector3f(0, 0, 0));
    TerrainCollider& collider = Add<TerrainCollider>(go);
    collider.SetTerrainData(same);
    ASSERT_NE(collider.GetShapeIfExists(), nullptr);
    struct Case
    {
        TerrainData* value;
        const char* answer;
        bool rebuilt;
    };
    const Case cases[] = { { same, "True Same", false }, { other, "False Other", true } };
    for (const Case& c : cases)
    {
        NxClearRecordedCalls();
        EXPECT_EQ(Call2("Collider", Wrap(&collider), Wrap(c.value)), c.answer);
        EXPECT_EQ(NxGetRecordedCalls()->size() != 0, c.rebuilt) << c.answer;
        EXPECT_EQ(collider.GetTerrainData(), c.value);
        EXPECT_NE(collider.GetShapeIfExists(), nullptr);
    }
}
TEST_F(TerrainBindingsTest, APatchRendererHandleLivesUntilDisposedAndRefusesCallsWhenEmpty)
{
    TerrainData* data = Terrain("Near");
    TerrainData* other = Terrain("Far");
    // Made with lightmap index 300 (kept whole); set_terrainData stores without checking; the
    // empty handle raises for every call that needs its renderer, not for SetLightmapSize or a
    // second Dispose; constructing the handle again gives it a new renderer.
    EXPECT_EQ(Call2("PatchHandle", Wrap(data), Wrap(other)),
              "300 Near / -1 Far / True / NullReferenceException: NullReferenceException: NullReferenceException: "
              "NullReferenceException: / 5 Near");
}

TEST_F(TerrainBindingsTest, ADisposedPatchRendererIsUnlinkedFromTheNeighbourThatNamedIt)
{
    TerrainData* data = Terrain("Pair");
    void* arguments[] = { Wrap(data) };
    MonoObject* handle = Invoke("LinkedThenDisposed", arguments);
    ASSERT_NE(handle, nullptr);
    TerrainRenderer* left = static_cast<TerrainRenderer*>(ScriptingObjectNativePtr(handle));
    ASSERT_NE(left, nullptr);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(left->GetNeighbor(side), nullptr) << side;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(mono_object_get_class(handle), "Dispose", 0), handle, nullptr,
                        &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ScriptingObjectNativePtr(handle), nullptr);
}
TEST_F(TerrainBindingsTest, ADetailRendererHandleKeepsTheLowByteOfItsLightmapIndex)
{
    // 300 reads 44 and -1 reads 255; rendering with or without a camera and the reloads work on
    // a live handle; an empty one raises.
    TerrainData* data = Terrain("Grass");
    EXPECT_EQ(Call2("DetailHandle", Wrap(data), nullptr), "44 255 NullReferenceException: NullReferenceException:");
}

TEST_F(TerrainBindingsTest, ATreeRendererHandleNeedsTerrainDataAndACamera)
{
    TerrainData* data = Terrain("Forest");
    EngineString error;
    Vorna::GameObject* holder = world.MakeGameObject("Tree Camera");
    Object* camera = AddComponentUnchecked(*holder, CLASS_Camera, nullptr, &error);
    ASSERT_NE(camera, nullptr) << error;
    EXPECT_EQ(Call2("TreeHandle", Wrap(data), Wrap(camera)),
              "NullReferenceException: 300 NullReferenceException: rendered NullReferenceException:");
}

// The built-in "Terrain" script (the engine assembly's VornaEngine.Terrain) in memory under the ID
// the resource table gives it, where level loading looks for terrains.
MonoScript* BuiltinTerrainScript(ScriptWorld& world)
{
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.InitializeResources();
    for (const BuiltinResourceManager::Resource& resource : builtins.GetResources())
        if (std::string(resource.name) == "Terrain" && resource.classID == CLASS_MonoScript)
        {
            if (Object* object = Object::IDToPointer(resource.instanceID))
                return static_cast<MonoScript*>(object);
            MonoScript* script = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript, resource.instanceID));
            script->Reset();
            script->SetName("Terrain");
            script->SetNames("Terrain", "VornaEngine", "VornaEngine.dll");
            world.manager->RegisterScript(PPtr<MonoScript>(script));
            script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            world.objects.push_back(resource.instanceID);
            return script;
        }
    return nullptr;
}

// An additive load hands "ShiftLightmapIndex" to the behaviours of the built-in "Terrain" script
// it brought, with the number of lightmaps already current: a lit terrain moves past them, an
// unlit one (-1) stays unlit, and nothing moves while no lightmap is current.
TEST_F(TerrainBindingsTest, AnAdditiveLoadMovesALitTerrainsLightmapIndexPastTheCurrentLightmaps)
{
    // Built-in resources take their instance IDs from the persistent manager's file mapping.
    PlayerPersistentManager persistence(2);
    MonoScript* script = BuiltinTerrainScript(world);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->GetInstanceID(), 0);
    MonoBehaviour* lit = world.AddBehaviour(*world.MakeGameObject("Lit Terrain"), script, true);
    MonoBehaviour* unlit = world.AddBehaviour(*world.MakeGameObject("Unlit Terrain"), script, true);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(unlit, nullptr);
    ASSERT_NE(lit->GetInstance(), nullptr);
    int index = 2;
    void* arguments[] = { Wrap(lit), Wrap(Terrain("Lit")), &index };
    ASSERT_EQ(Call("LitTerrain", arguments), "2");

    const LevelLoadingServices services = GetLevelLoadingServices();
    Object* const previous = GetManagerFromContext(ManagerContext::kLightmapSettings);
    InstallLightmapSettingsLevelLoadingServices();
    LightmapSettings* settings = CreateObjectFromCode<LightmapSettings>();
    world.objects.push_back(settings->GetInstanceID());
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    AwakeFromLoadQueue loaded;
    loaded.Add(*lit);
    loaded.Add(*unlit);
    ShiftLightmapIndices(loaded);
    const std::string none = Call1("LightmapIndexOf", Wrap(lit));
    const LightmapData three[3] = {};
    settings->SetLightmaps(three, 3);
    ShiftLightmapIndices(loaded);
    const std::string moved = Call1("LightmapIndexOf", Wrap(lit)) + " " + Call1("LightmapIndexOf", Wrap(unlit));
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, previous);
    SetLevelLoadingServices(services);
    EXPECT_EQ(none, "2");
    EXPECT_EQ(moved, "5 -1");
}
}  // namespace
}  // namespace TerrainBindingsTests
