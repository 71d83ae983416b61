#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Misc/ResourceManager/ResourceManagerTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
std::string CouldNotLoad(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}

struct InitializedTable
{
    InitializedTable() { manager.InitializeResources(); }
    BuiltinResourceManager manager;
};
}

TEST(BuiltinResourceManager, TableIsFilledOnceAndReadsTheResourcesFile)
{
    // A table before its start-up knows nothing and says nothing.
    BuiltinResourceManager fresh;
    EXPECT_FALSE(fresh.IsInitialized());
    EXPECT_TRUE(fresh.GetResources().empty());
    {
        LogCapture log;
        EXPECT_EQ(fresh.GetResource(CLASS_Shader, "Internal-Halo.shader"), nullptr);
        EXPECT_EQ(log.Text(), "");
    }
    // The process's instance (started here or by an earlier test) reads the file.
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    manager.InitializeResources();
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_EQ(manager.GetResourcePath(), "Library/vorna default resources");
    EXPECT_EQ(manager.GetResources().size(), 123u);
    Object* halo = manager.GetResource(CLASS_Shader, "Internal-Halo.shader");
    ASSERT_NE(halo, nullptr);
    EXPECT_STREQ(halo->GetName(), "halo");
    manager.InitializeResources();
    EXPECT_EQ(manager.GetResources().size(), 123u) << "a second call registers nothing";
}

TEST(BuiltinResourceManager, TableHoldsEveryAssetOrderedByNameThenClass)
{
    InitializedTable table;
    const BuiltinResourceManager::Resources& resources = table.manager.GetResources();
    std::map<int, int> perClass;
    for (const BuiltinResourceManager::Resource& r : resources)
        ++perClass[r.classID];
    const std::map<int, int> expectedCounts = {{CLASS_Shader, 72}, {CLASS_Texture2D, 32}, {CLASS_Material, 4},
                                               {CLASS_Font, 1},    {CLASS_Mesh, 9},       {CLASS_MonoBehaviour, 1},
                                               {CLASS_MonoScript, 4}};
    EXPECT_EQ(perClass, expectedCounts);

    for (size_t i = 1; i < resources.size(); ++i)
    {
        const int byName = std::strcmp(resources[i - 1].name, resources[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 && resources[i - 1].classID < resources[i].classID))
            << resources[i - 1].name << " / " << resources[i].name;
    }
    // The instance IDs are the persistent manager's for the file, whatever the case of its path.
    for (const BuiltinResourceManager::Resource& r : resources)
        EXPECT_EQ(r.instanceID, GetPersistentManager().GetInstanceIDFromPathAndFileID("library/VORNA default resources", r.fileID))
            << r.name;

    const struct
    {
        const char* name;
        int classID;
        int fileID;
    } samples[] = {
        {"Normal-VertexLit.shader", CLASS_Shader, 6},
        {"TerrainShaders/Splats/AddPass.shader", CLASS_Shader, 10503},
        {"AlphaTest-SoftEdgeUnlit.shader", CLASS_Shader, 10512},
        {"Arial.ttf", CLASS_Font, 10102},
        {"Arial.ttf", CLASS_Texture2D, 10103},
        {"Arial.ttf", CLASS_Material, 10100},
        {"Font.mat", CLASS_Material, 10104},
        {"GameSkin/slidert humb hover.png", CLASS_Texture2D, 11012},
        {"GameSkin/textfield hover.png", CLASS_Texture2D, 11026},
        {"New-Plane.fbx", CLASS_Mesh, 10209},
        {"GameSkin/GameSkin.guiskin", CLASS_MonoBehaviour, 11000},
        {"GUISkin", CLASS_MonoScript, 12001},
    };
    for (const auto& s : samples)
    {
        int found = 0;
        for (const BuiltinResourceManager::Resource& r : resources)
            if (std::strcmp(r.name, s.name) == 0 && r.classID == s.classID)
            {
                EXPECT_EQ(r.fileID, s.fileID) << s.name;
                ++found;
            }
        EXPECT_EQ(found, 1) << s.name << " " << s.classID;
    }
}

TEST(BuiltinResourceManager, BeforeInitializationOnlyTheTwoEarlyShadersAreLookedUp)
{
    BuiltinResourceManager manager;
    manager.RegisterResource(105, "Internal-Halo.shader", "Shader");
    manager.RegisterResource(10103, "Arial.ttf", "Texture2D");
    {
        LogCapture log;
        EXPECT_EQ(manager.GetResource(CLASS_Texture2D, "Arial.ttf"), nullptr);
        EXPECT_EQ(manager.GetResource(CLASS_Shader, "Internal-GUITexture.shader"), nullptr) << "not registered";
        EXPECT_EQ(log.Text(), "");
        // Looked up: the entry was registered before the file path was set, so nothing loads.
        EXPECT_EQ(manager.GetResource(CLASS_Shader, "Internal-Halo.shader"), nullptr);
        EXPECT_TRUE(log.Contains(CouldNotLoad("Internal-Halo.shader").c_str())) << log.Text();
    }
    manager.InitializeResources();
    Object* font = manager.GetResource(CLASS_Font, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "font");
}

TEST(BuiltinResourceManager, EachClassOfOneNameGetsItsOwnAssetFromTheFile)
{
    InitializedTable table;
    const struct
    {
        int classID;
        const char* name;
        const char* objectName;
    } cases[] = {
        {CLASS_Font, "Arial.ttf", "font"},
        {CLASS_Texture2D, "Arial.ttf", "font texture"},
        {CLASS_Material, "Arial.ttf", "font material"},
        {CLASS_Mesh, "Cube.fbx", "cube"},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        Object* object = table.manager.GetResource(c.classID, c.name);
        ASSERT_NE(object, nullptr) << c.name << " " << c.classID;
        EXPECT_EQ(object->GetClassID(), c.classID);
        EXPECT_STREQ(object->GetName(), c.objectName);
        EXPECT_TRUE(object->IsPersistent());
        EXPECT_EQ(object->GetHideFlags(), 0xF) << "built-in resources are hidden and kept";
        EXPECT_EQ(table.manager.GetResource(c.classID, c.name), object);
    }
    EXPECT_EQ(log.Text(), "");
}

TEST(BuiltinResourceManager, LookupMatchesTheRegisteredClassAndNameExactly)
{
    InitializedTable table;
    const struct
    {
        int classID;
        const char* name;
    } cases[] = {
        {CLASS_Texture, "Arial.ttf"},  // the base class of the registered Texture2D
        {CLASS_NamedObject, "Arial.ttf"},
        {CLASS_Shader, "Arial.ttf"},
        {CLASS_Font, "arial.ttf"},
        {CLASS_Font, "Arial"},
        {CLASS_Shader, "NoSuch.shader"},
        {-1, "Arial.ttf"},
    };
    LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(table.manager.GetResource(c.classID, c.name), nullptr) << c.name << " " << c.classID;
    EXPECT_EQ(table.manager.GetResource(CLASS_Font, nullptr), nullptr);
    EXPECT_EQ(log.Text(), "") << "unknown entries are silently null";
}

TEST(BuiltinResourceManager, EntryThatCannotBeLoadedAsItsClassIsAnError)
{
    InitializedTable table;
    const char* const names[] = {
        "Soft.psd",              // the file holds a Material there
        "Default-Particle.psd",  // the file has no such object
        "WarningSign.psd",       // the file's class is abstract
    };
    for (const char* name : names)
    {
        LogCapture log;
        EXPECT_EQ(table.manager.GetResource(CLASS_Texture2D, name), nullptr) << name;
        EXPECT_TRUE(log.Contains(CouldNotLoad(name).c_str())) << name << ": " << log.Text();
    }
}

namespace
{
std::vector<std::string> s_PrimitiveAssets;
}

// With no lookup of its own installed, a primitive takes its mesh and its material
// from the engine's built-in resources.
TEST(BuiltinResourceManager, PrimitivesTakeTheirMeshAndMaterialFromTheTable)
{
    GetBuiltinResourceManager().InitializeResources();
    s_PrimitiveAssets.clear();
    GameObjectUtilityServices services;
    services.setSharedMesh = [](Vorna::Component&, Object* mesh) {
        s_PrimitiveAssets.push_back(mesh != nullptr ? mesh->GetName() : "no mesh");
    };
    services.setMaterial = [](Vorna::Component&, Object* material, int index) {
        s_PrimitiveAssets.push_back((material != nullptr ? material->GetName() : std::string("no material")) + " " +
                                    std::to_string(index));
    };
    SetGameObjectUtilityServices(services);
    LogCapture log;
    Vorna::GameObject* cube = CreatePrimitive(3);
    SetGameObjectUtilityServices(GameObjectUtilityServices());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(s_PrimitiveAssets, (std::vector<std::string>{"cube", "default diffuse 0"}));
    EXPECT_EQ(log.Text(), "");
    DestroyObjectImmediate(cube);
}
