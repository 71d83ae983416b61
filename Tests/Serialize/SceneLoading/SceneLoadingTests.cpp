// A scene written with the project's serialized-file writer loads, through the
// persistent manager's loading thread and the awake queue, into active game
// objects with their components and transform hierarchy.
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"

namespace
{
// Builds a small hierarchy in memory, writes it to a temporary file, destroys the originals and
// loads the file again on a second thread. MakeNode and CollectHierarchy supply the source objects
// and the order in which they are written. LoadScene runs on the worker and hands everything back
// through a SceneJob: result code, instance IDs and awake queue. Once the worker has been joined,
// the test thread registers and awakes the queue, then looks objects up by name and compares them
// with what was written.
PersistentManager& PM() { return GetPersistentManager(); }

// Shared by the two threads with no lock of its own. The test thread fills path before Run and
// reads the rest only after WaitForExit, and the job must outlive the thread because LoadScene
// works on a raw pointer to it.
struct SceneJob
{
    EngineString path;
    std::vector<int> instanceIDs;
    AwakeFromLoadQueue queue;
    // Starts at a value other than the expected 0, so a load that never assigns it fails the
    // check.
    int result = -1;
};

void* LoadScene(void* data)
{
    SceneJob& job = *static_cast<SceneJob*>(data);
    // Held across both calls, so no other holder of this lock can get in between the load and the
    // extraction of its queue.
    PM().Lock();
    job.result = PM().LoadFileCompletelyThreaded(job.path, nullptr, &job.instanceIDs, true, nullptr);
    PM().ExtractAwakeFromLoadQueue(job.queue);
    PM().Unlock();
    return nullptr;
}

// The component list must include "Transform", since the query result is dereferenced without a
// test. A null parent makes a root.
Vorna::GameObject& MakeNode(const char* name, Transform* parent, const Vector3f& localPosition,
                            std::initializer_list<const char*> components)
{
    Vorna::GameObject& go = CreateGameObject(name, components);
    Transform& transform = *go.QueryComponentExactType<Transform>();
    transform.SetLocalPosition(localPosition);
    if (parent != nullptr)
    {
        EXPECT_TRUE(transform.SetParent(parent, 0));
    }
    return go;
}

// Every object of the hierarchy under go: the game objects and their components.
void CollectHierarchy(Vorna::GameObject& go, std::vector<Object*>& out)
{
    // Order is the object, its components, then each child's subtree depth first. The test derives
    // file IDs from this order.
    out.push_back(&go);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        out.push_back(&go.GetComponentAtIndex(i));
    Transform& transform = *go.QueryComponentExactType<Transform>();
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(transform.GetChild(i).GetGameObject(), out);
}

// IDs of components fail the cast and are skipped. The first match wins, so names in the scene
// have to be unique; no match gives null.
Vorna::GameObject* FindLoaded(const std::vector<int>& ids, const char* name)
{
    for (int id : ids)
    {
        Vorna::GameObject* go = dynamic_cast<Vorna::GameObject*>(Object::IDToPointer(id));
        if (go != nullptr && strcmp(go->GetName(), name) == 0)
            return go;
    }
    return nullptr;
}
}

TEST(SceneLoading, WrittenSceneLoadsIntoActiveGameObjectsWithTheirHierarchy)
{
    InstallSceneClassTransferSlots();
    const std::string dir = MakeTempDirectory("scene");
    const EngineString path = (dir + "/level0").c_str();
    {
        Vorna::GameObject& root = MakeNode("Root", nullptr, Vector3f(1, 2, 3), {"Transform", "MeshFilter"});
        root.SetLayer(5);
        Transform* rootTransform = root.QueryComponentExactType<Transform>();
        Vorna::GameObject& arm = MakeNode("Arm", rootTransform, Vector3f(0, 1, 0), {"Transform"});
        MakeNode("Hand", arm.QueryComponentExactType<Transform>(), Vector3f(0, 0, 4), {"Transform", "BoxCollider"});
        MakeNode("Leg", rootTransform, Vector3f(0, -1, 0), {"Transform"});

        std::vector<Object*> objects;
        CollectHierarchy(root, objects);
        // Root gives 3 objects, Arm 2, Hand 3 and Leg 2, each counting the game object itself.
        ASSERT_EQ(objects.size(), 10u);
        SerializedFileWriter writer;
        // File IDs start at 1: Root gets 1, its two components 2 and 3.
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(*objects[i], int(i) + 1);
        ASSERT_TRUE(writer.WriteToFile(path));
        // With the originals gone, the lookups below can only find objects that came from the
        // file.
        DestroyObjectImmediate(&root);
    }

    SceneJob job;
    job.path = path;
    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&LoadScene, &job);
    thread.WaitForExit();
    ASSERT_EQ(job.result, 0);
    ASSERT_EQ(job.instanceIDs.size(), 10u);
    // Registration comes before awaking, and both run here on the test thread, not on the loader.
    job.queue.RegisterObjectInstanceIDs();
    PM().AwakeLoadedQueue(job.queue);

    Vorna::GameObject* root = FindLoaded(job.instanceIDs, "Root");
    Vorna::GameObject* arm = FindLoaded(job.instanceIDs, "Arm");
    Vorna::GameObject* hand = FindLoaded(job.instanceIDs, "Hand");
    Vorna::GameObject* leg = FindLoaded(job.instanceIDs, "Leg");
    // Fatal, because every check below dereferences these pointers.
    ASSERT_TRUE(root && arm && hand && leg);
    EXPECT_EQ(root->GetLayer(), 5);

    // Components, with their back references to the game object.
    struct Expected { Vorna::GameObject* go; std::vector<int> classes; };
    for (const Expected& e : {Expected{root, {CLASS_Transform, CLASS_MeshFilter}}, Expected{arm, {CLASS_Transform}},
                              Expected{hand, {CLASS_Transform, CLASS_BoxCollider}}, Expected{leg, {CLASS_Transform}}})
    {
        // Fatal, so the loop below cannot index past the end of the expected classes.
        ASSERT_EQ(e.go->GetComponentCount(), int(e.classes.size())) << e.go->GetName();
        for (int i = 0; i < e.go->GetComponentCount(); ++i)
        {
            EXPECT_EQ(e.go->GetComponentAtIndex(i).GetClassID(), e.classes[size_t(i)]);
            EXPECT_EQ(e.go->GetComponentAtIndex(i).GetGameObjectPtr(), e.go);
        }
        EXPECT_TRUE(e.go->IsActive()) << e.go->GetName();
    }

    // The hierarchy: parents, children in stored order, world positions.
    Transform& rootT = *root->QueryComponentExactType<Transform>();
    Transform& armT = *arm->QueryComponentExactType<Transform>();
    Transform& handT = *hand->QueryComponentExactType<Transform>();
    Transform& legT = *leg->QueryComponentExactType<Transform>();
    EXPECT_EQ(rootT.GetParent(), nullptr);
    ASSERT_EQ(rootT.GetChildrenCount(), 2);
    EXPECT_EQ(rootT.GetChildPtr(0), &armT);
    EXPECT_EQ(rootT.GetChildPtr(1), &legT);
    EXPECT_EQ(armT.GetParent(), &rootT);
    EXPECT_EQ(handT.GetParent(), &armT);
    // No node sets a rotation or scale, so local positions add up: (1,2,3) + (0,1,0) + (0,0,4) =
    // (1,3,7). Leg's y is 2 - 1 = 1. Small whole numbers are exact in float, which allows plain
    // equality.
    const Vector3f handPosition = handT.GetPosition();
    EXPECT_EQ(handPosition.x, 1.0f);
    EXPECT_EQ(handPosition.y, 3.0f);
    EXPECT_EQ(handPosition.z, 7.0f);
    EXPECT_EQ(legT.GetPosition().y, 1.0f);
    EXPECT_EQ(FindRelativeTransformWithPath(rootT, "Arm/Hand"), &handT);

    // Only the root is destroyed explicitly; all ten loaded IDs must then resolve to null.
    DestroyObjectImmediate(root);
    for (int id : job.instanceIDs)
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << "destroying the root destroys the loaded hierarchy";
    PM().UnloadStream(path);
}
