/*
 * Checks how ResourceManager is stored, how its references are remapped, and how it finds and
 * loads assets by path. The transfer tests fill the two public tables directly, run them through a
 * writer, reader or remapper, and compare flattened copies of the tables. The dependency and
 * loading tests write small asset files, enter the returned instance IDs in the tables, and then
 * look at which objects have appeared in memory. The object model set up by the test environment
 * must be running, because managers and assets are produced as real engine objects.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Misc/ResourceManager/ResourceManagerTestEnvironment.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

using ResourceTestClasses::Mesh;

namespace
{
// Owns one manager for the length of a test and destroys it at scope exit, also when a fatal
// assertion leaves the test early.
struct ManagerObject
{
    ResourceManager* object = static_cast<ResourceManager*>(Object::Produce(CLASS_ResourceManager));
    ~ManagerObject() { DestroySingleObject(object); }
    ResourceManager* operator->() { return object; }
};

typedef std::vector<std::pair<std::string, int> > Entries;

// Flattens the container in iteration order, so a comparison with the result checks the key order
// and the order of equal keys as well as the contents.
Entries ContainerEntries(const ResourceManager& manager)
{
    Entries out;
    for (const auto& entry : manager.m_Container)
        out.emplace_back(entry.first.c_str(), entry.second.GetInstanceID());
    return out;
}

// Appends the record as given and does not sort. A test that needs the table in ascending m_Object
// order has to add its records in that order.
void AddDependency(ResourceManager& manager, int object, std::initializer_list<int> dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>(object);
    for (int id : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>(id));
    manager.m_DependentAssets.push_back(record);
}

// (m_Object, its dependencies) in table order.
std::vector<std::vector<int> > DependencyTable(const ResourceManager& manager)
{
    std::vector<std::vector<int> > out;
    for (const ResourceManager_Dependency& record : manager.m_DependentAssets)
    {
        std::vector<int> row = {record.m_Object.GetInstanceID()};
        for (const PPtr<Object>& dependency : record.m_Dependencies)
            row.push_back(dependency.GetInstanceID());
        out.push_back(row);
    }
    return out;
}

// The type test of the scripting host, by native class.
bool IsOfClass(Object& object, const void* classID) { return object.IsDerivedFrom(*static_cast<const int*>(classID)); }

// The type test receives the address of the by-value parameter as its opaque argument. That
// address is valid only until this function returns, which covers the whole lookup.
Object* Load(ResourceManager& manager, const char* path, int classID)
{
    return manager.Load(path, &IsOfClass, &classID);
}

std::vector<Object*> LoadAll(ResourceManager& manager, const char* folder, int classID)
{
    std::vector<Object*> out;
    manager.LoadAll(folder, &IsOfClass, &classID, out);
    return out;
}

// The instance ID of an object that no longer exists.
int DeadInstanceID()
{
    // Producing and destroying a real object yields an ID that was once valid but now resolves to
    // nothing, unlike 0, which is the null reference.
    Object* object = Object::Produce(CLASS_Material);
    const int id = object->GetInstanceID();
    DestroySingleObject(object);
    return id;
}

// Asks only for an object already in memory and does not trigger a load, so it can be used to
// prove that something was not read.
bool IsLoaded(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

// Logs each ID it is asked about and answers with its mirror image around 50. The mapping reverses
// order: 1 becomes 99 and 3 becomes 97, so a table sorted before remapping is unsorted afterwards.
class RecordingIDs : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, int) override
    {
        seen.push_back(oldInstanceID);
        return 100 - oldInstanceID;
    }
    std::vector<int> seen;
};
}

// ---------------------------------------------------------------- transfer

TEST(ResourceManager, StoredBytesInBothByteOrdersAndTheTypeTree)
{
    ManagerObject manager;
    manager->m_Container.insert(std::make_pair(EngineString("a"), PPtr<Object>(10)));
    AddDependency(*manager.object, 20, {30});
    // Container: count, "a" (length, byte, 3 pad), PPtr (10, 0); dependencies: count,
    // m_Object (20, 0), count, PPtr (30, 0).
    const uint32_t words[] = {1, 1, 0x61, 10, 0, 1, 20, 0, 1, 30, 0};
    for (bool bigEndian : {false, true})
    {
        const ByteArray data = WriteObject(*manager.object, bigEndian);
        // Eleven words of four bytes give 44 bytes. The size is checked first because the loop
        // below reads that many bytes from the buffer.
        ASSERT_EQ(data.size(), sizeof(words)) << bigEndian;
        for (size_t i = 0; i < sizeof(words) / 4; ++i)
        {
            unsigned char expected[4];
            const uint32_t w = words[i];
            const bool isText = i == 2;  // the string's byte is not swapped
            // Builds the expected bytes by shifting, independent of the host's byte order. For the
            // word 20, little-endian gives 14 00 00 00 and big-endian 00 00 00 14 in hexadecimal;
            // the text word stays 61 00 00 00 in both.
            for (int b = 0; b < 4; ++b)
                expected[b] = (bigEndian && !isText) ? uint8_t(w >> (24 - 8 * b)) : uint8_t(w >> (8 * b));
            EXPECT_EQ(0, std::memcmp(data.data() + 4 * i, expected, 4)) << "word " << i << (bigEndian ? " big" : " little");
        }
    }

    TypeTree tree;
    BuildObjectTree(*manager.object, tree);
    EXPECT_EQ(tree.m_Type, "ResourceManager");
    // Exactly two children: the object's name and flags are not part of the stored layout, so an
    // extra field would shift the data of existing files.
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Container");
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_DependentAssets");
    const char* const fields[][2] = {
        {"m_Container", "map"},
        {"m_Container.Array.data", "pair"},
        {"m_Container.Array.data.first", "string"},
        {"m_Container.Array.data.second", "PPtr<Object>"},
        {"m_DependentAssets", "vector"},
        {"m_DependentAssets.Array.data", "ResourceManager_Dependency"},
        {"m_DependentAssets.Array.data.m_Object", "PPtr<Object>"},
        {"m_DependentAssets.Array.data.m_Dependencies", "vector"},
        {"m_DependentAssets.Array.data.m_Dependencies.Array.data", "PPtr<Object>"},
    };
    for (const auto& field : fields)
    {
        const TypeTree* node = FindNodeByFieldPath(tree, field[0]);
        // Fatal on purpose, since the next check dereferences the node.
        ASSERT_NE(node, nullptr) << field[0];
        EXPECT_EQ(node->m_Type, field[1]) << field[0];
    }
}

// The source tables are filled out of order and with a repeated key, so the expected results can
// come only from the ordering rules and not from the order of insertion.
TEST(ResourceManager, EveryReaderRestoresTheContainerAndSortsTheDependencies)
{
    ManagerObject source;
    for (const auto& entry : Entries{{"b", -2}, {"a", -4}, {"a", -6}, {"A", -8}})
        source->m_Container.insert(std::make_pair(EngineString(entry.first.c_str()), PPtr<Object>(entry.second)));
    AddDependency(*source.object, -20, {-22, -24});
    AddDependency(*source.object, -30, {});
    AddDependency(*source.object, -10, {-12});
    TypeTree tree;
    BuildObjectTree(*source.object, tree);

    // Byte-wise key order; equal keys in insertion order. Dependencies by m_Object ascending.
    const Entries expectedEntries = {{"A", -8}, {"a", -4}, {"a", -6}, {"b", -2}};
    // Only the records are sorted. The list inside a record keeps its stored order, as -22 before
    // -24 shows.
    const std::vector<std::vector<int> > expectedTable = {{-30}, {-20, -22, -24}, {-10, -12}};
    // The reader number encodes two choices: odd means big-endian, and 2 or 3 means the reader
    // guided by the type tree. Reader 1 is therefore streamed big-endian and reader 2 is
    // tree-guided little-endian.
    for (int reader = 0; reader < 4; ++reader)
    {
        const bool bigEndian = reader % 2 == 1;
        const ByteArray data = WriteObject(*source.object, bigEndian);
        ManagerObject target;
        // An entry already in the target must vanish, which shows that reading replaces the
        // container and does not merge into it.
        target->m_Container.insert(std::make_pair(EngineString("stale"), PPtr<Object>(2)));
        // The streamed reader returns how far it got; equality with the data size means that no
        // byte was left over or read beyond the end.
        if (reader < 2)
            EXPECT_EQ(ReadObject(*target.object, data, bigEndian), data.size()) << reader;
        else
            SafeReadObject(*target.object, tree, data, bigEndian);
        EXPECT_EQ(ContainerEntries(*target.object), expectedEntries) << reader;
        EXPECT_EQ(DependencyTable(*target.object), expectedTable) << reader;
    }
}

TEST(ResourceManager, RemappingVisitsContainerThenEachRecordAndKeepsTheTableSorted)
{
    ManagerObject manager;
    // "x" goes in before "w", but the container sorts its keys. The reference under "w", 7, is
    // therefore visited before the 5 under "x".
    manager->m_Container.insert(std::make_pair(EngineString("x"), PPtr<Object>(5)));
    manager->m_Container.insert(std::make_pair(EngineString("w"), PPtr<Object>(7)));
    AddDependency(*manager.object, 1, {13});
    AddDependency(*manager.object, 3, {9, 11});

    RecordingIDs visit;
    // With false as the second argument the pass only reports references. The generated IDs are
    // thrown away, and the table is checked to be unchanged afterwards.
    RemapPPtrTransfer look(0, false);
    look.SetGenerateIDFunctor(&visit);
    manager.object->VirtualRedirectTransfer(look);
    EXPECT_EQ(visit.seen, (std::vector<int>{7, 5, 1, 13, 3, 9, 11}));
    EXPECT_EQ(DependencyTable(*manager.object), (std::vector<std::vector<int> >{{1, 13}, {3, 9, 11}}));

    // New IDs are 100 - old: the records' order turns round and is sorted again.
    RecordingIDs remap;
    // With true the generated IDs are written back. Record 1 with 13 becomes 99 with 87, record 3
    // with 9 and 11 becomes 97 with 91 and 89, and sorting by m_Object then puts 97 first.
    RemapPPtrTransfer store(0, true);
    store.SetGenerateIDFunctor(&remap);
    manager.object->VirtualRedirectTransfer(store);
    EXPECT_EQ(ContainerEntries(*manager.object), (Entries{{"w", 93}, {"x", 95}}));
    EXPECT_EQ(DependencyTable(*manager.object), (std::vector<std::vector<int> >{{97, 91, 89}, {99, 87}}));
}

TEST(ResourceManager, GlobalManagerOfSlotThirteen)
{
    EXPECT_EQ(GetResourceManagerPtr(), nullptr);
    ManagerObject manager;
    EXPECT_STREQ(manager.object->GetName(), "ResourceManager");
    SetManagerPtrInContext(ManagerContext::kResourceManager, manager.object);
    EXPECT_EQ(GetResourceManagerPtr(), manager.object);
    EXPECT_EQ(&GetResourceManager(), manager.object);
    // The slot holds a plain pointer, so it is emptied before the manager is destroyed at the end
    // of the scope.
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
}

// ---------------------------------------------------------------- dependencies

TEST(ResourceManager, PreloadWalksDependenciesDepthFirstOnceThroughACycle)
{
    TempFolder folder;
    const std::string path = folder.Sub("cycle.assets").c_str();
    std::map<int, Object*> objects;
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i)
        objects[i + 1] = MakeNamedObject(CLASS_Mesh, names[i]);
    std::map<int, int> id = WriteObjectFile(path, objects);
    const int A = id[1], B = id[2], C = id[3], D = id[4], E = id[5];

    // A -> B, C; B -> D, A; C -> B; D has no record.
    ManagerObject manager;
    AddDependency(*manager.object, A, {B, C});
    AddDependency(*manager.object, B, {D, A});
    AddDependency(*manager.object, C, {B});
    // The records were appended in the order A, B, C, so the table is sorted only if the file IDs
    // ascend. These assertions guard that assumption of the test.
    ASSERT_LT(A, B);
    ASSERT_LT(B, C);

    Mesh::AwakeLog().clear();
    // A itself starts out unloaded and is read only because B lists it. Loading an object and
    // expanding its list go together, so D and A awaken before the walk returns to C.
    manager->PreloadDependencies(A);
    // B, then B's list (D, then A through the cycle), then C; C's B is in memory already.
    EXPECT_EQ(Mesh::AwakeLog(), (std::vector<int>{B, D, A, C}));
    // E sits in the same file but no record names it; a preload reads single objects, not the
    // whole file.
    EXPECT_FALSE(IsLoaded(E));

    manager->PreloadDependencies(C);
    EXPECT_EQ(Mesh::AwakeLog().size(), 4u) << "nothing is read twice";
}

TEST(ResourceManager, PreloadPassesOverUnknownIDsAndDependenciesThatCannotBeLoaded)
{
    TempFolder folder;
    const std::string path = folder.Sub("gaps.assets").c_str();
    std::map<int, int> id = WriteObjectFile(path, {{1, MakeNamedObject(CLASS_Mesh, "A")}, {2, MakeNamedObject(CLASS_Mesh, "B")}});
    const int A = id[1], B = id[2];
    // The file has no object with path ID 99, yet an instance ID is assigned for it. Loading that
    // ID then yields nothing.
    const int absent = GetPersistentManager().GetInstanceIDFromPathAndFileID(path.c_str(), 99);

    ManagerObject manager;
    // B stands last, behind a null reference, an ID without stored data and a destroyed object.
    // Its arrival in memory proves that none of the three ends the walk.
    AddDependency(*manager.object, A, {0, absent, DeadInstanceID(), B});
    manager->PreloadDependencies(B);
    EXPECT_FALSE(IsLoaded(A)) << "B has no record of its own";
    manager->PreloadDependencies(A);
    EXPECT_TRUE(IsLoaded(B));
    EXPECT_FALSE(IsLoaded(A)) << "the asset itself is not a dependency";
}

// With 200000 links, a walk that called itself for every record would risk running out of stack,
// so this test requires an iterative one.
TEST(ResourceManager, PreloadFollowsAChainLongerThanTheCallStack)
{
    TempFolder folder;
    const std::string path = folder.Sub("end.assets").c_str();
    const int last = WriteObjectFile(path, {{1, MakeNamedObject(CLASS_Mesh, "end")}})[1];
    // IDs far above every file ID handed out here; none of them resolves.
    const int kLength = 200000;
    // Keys rise by 2 from this value up to 1000399998, which still fits in an int and keeps the
    // appended table sorted. Only the final record points at a real object.
    const int first = 1000000000;
    ManagerObject manager;
    for (int i = 0; i < kLength; ++i)
        AddDependency(*manager.object, first + 2 * i, {i + 1 < kLength ? first + 2 * (i + 1) : last});
    // None of the linked IDs gives an object, so the walk must follow a dependency's record even
    // when the dependency itself cannot be loaded.
    manager->PreloadDependencies(first);
    EXPECT_TRUE(IsLoaded(last));
}

// ---------------------------------------------------------------- Load and LoadAll

TEST(ResourceManager, LoadFindsTheLoweredPathAndAppliesTheTypeRule)
{
    Object* lower = MakeNamedObject(CLASS_Mesh, "lower");
    Object* upper = MakeNamedObject(CLASS_Mesh, "upper");
    Object* material = MakeNamedObject(CLASS_Material, "material");
    Object* sharedMesh = MakeNamedObject(CLASS_Mesh, "shared mesh");
    Object* prefabMaterial = MakeNamedObject(CLASS_Material, "prefab material");
    Vorna::GameObject& prefab = CreateGameObject("prefab", {"Transform"});
    Object* transform = prefab.QueryComponent<Transform>();

    ManagerObject manager;
    // The order within equal keys matters, because the entries are tried in insertion order. A
    // request for a mesh under "shared" meets the material first, fails the type test there and
    // goes on to the mesh.
    const std::pair<const char*, int> entries[] = {
        {"textures/brick", lower->GetInstanceID()},   {"Textures/Brick", upper->GetInstanceID()},
        {"shared", material->GetInstanceID()},        {"shared", sharedMesh->GetInstanceID()},
        {"prefab", DeadInstanceID()},                 {"prefab", prefabMaterial->GetInstanceID()},
        {"prefab", prefab.GetInstanceID()},
    };
    for (const auto& entry : entries)
        manager->m_Container.insert(std::make_pair(EngineString(entry.first), PPtr<Object>(entry.second)));

    const struct
    {
        const char* path;
        int classID;
        Object* expected;
    } cases[] = {
        {"textures/brick", CLASS_Mesh, lower},
        {"Textures/Brick", CLASS_Mesh, lower},  // lowered; the stored capitals are never found
        {"TEXTURES/BRICK", CLASS_Mesh, lower},
        {"shared", CLASS_Material, material},
        {"shared", CLASS_Mesh, sharedMesh},
        {"shared", CLASS_Font, nullptr},
        {"prefab", CLASS_Material, prefabMaterial},  // the dead entry is skipped
        {"prefab", CLASS_GameObject, &prefab},
        {"prefab", CLASS_Transform, transform},      // the game object's component
        {"prefab", CLASS_Mesh, nullptr},
        {"missing", CLASS_Mesh, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(*manager.object, c.path, c.classID), c.expected) << c.path << " " << c.classID;

    // The game object goes through DestroyObjectImmediate, together with its transform; the plain
    // assets are destroyed one by one.
    DestroyObjectImmediate(&prefab);
    for (Object* object : {lower, upper, material, sharedMesh, prefabMaterial})
        DestroySingleObject(object);
}

// A folder matches the key equal to it and keys that continue with a slash, so "ui" takes
// "ui/button" but not "uiframe", and "u" takes nothing. An empty folder takes the whole container.
// Unlike Load, stored capitals are matched too.
TEST(ResourceManager, LoadAllTakesTheFolderWithFoldedCase)
{
    std::vector<Object*> meshes;
    // Each mesh name doubles as its container key. In byte order "UI/Caps" comes before "ui", and
    // "ui/menu/icon" before "uiframe" because the slash sorts below letters.
    for (const char* name : {"ui", "ui/button", "ui/menu/icon", "uiframe", "UI/Caps"})
        meshes.push_back(MakeNamedObject(CLASS_Mesh, name));
    Object* material = MakeNamedObject(CLASS_Material, "other/x");
    Vorna::GameObject& prefab = CreateGameObject("ui/prefab", {"Transform"});
    Object* transform = prefab.QueryComponent<Transform>();

    ManagerObject manager;
    for (Object* mesh : meshes)
        manager->m_Container.insert(std::make_pair(EngineString(mesh->GetName()), PPtr<Object>(mesh)));
    manager->m_Container.insert(std::make_pair(EngineString("other/x"), PPtr<Object>(material)));
    // The dead entry lies within reach of the "other" and empty-folder cases, which must pass over
    // it without adding a null to the results.
    manager->m_Container.insert(std::make_pair(EngineString("other/dead"), PPtr<Object>(DeadInstanceID())));
    manager->m_Container.insert(std::make_pair(EngineString("ui/prefab"), PPtr<Object>(prefab.GetInstanceID())));

    Object* const ui = meshes[0];
    Object* const button = meshes[1];
    Object* const icon = meshes[2];
    Object* const frame = meshes[3];
    Object* const caps = meshes[4];
    const struct
    {
        const char* folder;
        int classID;
        std::vector<Object*> expected;  // in byte-wise key order
    } cases[] = {
        {"ui", CLASS_Mesh, {caps, ui, button, icon}},
        {"UI", CLASS_Mesh, {caps, ui, button, icon}},
        {"ui/menu", CLASS_Mesh, {icon}},
        {"uiframe", CLASS_Mesh, {frame}},
        {"u", CLASS_Mesh, {}},
        {"ui", CLASS_Transform, {transform}},
        {"", CLASS_Mesh, {caps, ui, button, icon, frame}},
        {"", CLASS_Material, {material}},
        {"other", CLASS_Font, {}},
    };
    // Whole vectors are compared, so order, duplicates and unwanted extra objects all count.
    for (const auto& c : cases)
        EXPECT_EQ(LoadAll(*manager.object, c.folder, c.classID), c.expected) << "'" << c.folder << "' " << c.classID;

    DestroyObjectImmediate(&prefab);
    DestroySingleObject(material);
    for (Object* mesh : meshes)
        DestroySingleObject(mesh);
}

TEST(ResourceManager, LoadAndLoadAllReadAssetsAndTheirDependenciesFromTheirFile)
{
    TempFolder folder;
    const std::string path = folder.Sub("resources.assets").c_str();
    std::map<int, int> id = WriteObjectFile(path, {{1, MakeNamedObject(CLASS_Mesh, "P")},
                                                   {2, MakeNamedObject(CLASS_Mesh, "Q")},
                                                   {3, MakeNamedObject(CLASS_Mesh, "R")},
                                                   {4, MakeNamedObject(CLASS_Mesh, "S")}});
    ManagerObject manager;
    // Keys are stored in lower case because Load lowers the requested path: the request "P" below
    // finds "p", while the object keeps its own name "P".
    manager->m_Container.insert(std::make_pair(EngineString("p"), PPtr<Object>(id[1])));
    manager->m_Container.insert(std::make_pair(EngineString("all/r"), PPtr<Object>(id[3])));
    AddDependency(*manager.object, id[1], {id[2]});
    AddDependency(*manager.object, id[3], {id[4]});

    Object* p = Load(*manager.object, "P", CLASS_Mesh);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetInstanceID(), id[1]);
    EXPECT_STREQ(p->GetName(), "P");
    EXPECT_TRUE(IsLoaded(id[2]));
    // R is in the same file and the same container, but the lookup of "p" must not touch it.
    EXPECT_FALSE(IsLoaded(id[3]));

    const std::vector<Object*> all = LoadAll(*manager.object, "all", CLASS_Mesh);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetInstanceID(), id[3]);
    // S has no container entry, so it can have been loaded only through the dependency record of
    // R.
    EXPECT_TRUE(IsLoaded(id[4]));
}
