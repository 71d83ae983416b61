// A small scene (three game objects, their transforms in a chain and a collider) stored object by
// object, then loaded into fresh objects as a level is: every stored link names the fresh objects,
// one object's bytes are damaged (bytes, counts and floats, or a link moved to another object of
// the scene, to itself or to nothing: parent cycles, self-parenting, links of the wrong class),
// every object is read, checked and awoken, the game objects are activated and every world pose
// is asked for. Every damaged scene must load, answer and be destroyed without a crash or a hang.
#include <algorithm>
#include <cstring>
#include <random>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"
#include "Tests/Serialize/StoredBytesMutator.h"

namespace
{
// The positions of stored links (an instance ID of ids followed by a zero path) in bytes.
std::vector<size_t> LinkPositions(const ByteArray& bytes, const std::vector<int>& ids)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4)
    {
        int id, path;
        std::memcpy(&id, &bytes[i], 4);
        std::memcpy(&path, &bytes[i + 4], 4);
        if (path == 0 && std::find(ids.begin(), ids.end(), id) != ids.end())
            at.push_back(i);
    }
    return at;
}

void ReplaceIDs(ByteArray& bytes, const std::vector<int>& from, const std::vector<int>& to)
{
    for (size_t at : LinkPositions(bytes, from))
    {
        int id;
        std::memcpy(&id, &bytes[at], 4);
        const int replaced = to[size_t(std::find(from.begin(), from.end(), id) - from.begin())];
        std::memcpy(&bytes[at], &replaced, 4);
    }
}

// The stored scene: Root <- Arm <- Hand (a box collider on the hand), object by object.
struct StoredScene
{
    std::vector<int> classes;
    std::vector<ByteArray> stored;
    std::vector<int> storedIDs;
};

StoredScene WriteSmallScene()
{
    StoredScene scene;
    Vorna::GameObject& root = CreateGameObject("Root", { "Transform" });
    Vorna::GameObject& arm = CreateGameObject("Arm", { "Transform" });
    Vorna::GameObject& hand = CreateGameObject("Hand", { "Transform", "BoxCollider" });
    EXPECT_TRUE(arm.QueryComponentExactType<Transform>()->SetParent(root.QueryComponentExactType<Transform>(), 0));
    EXPECT_TRUE(hand.QueryComponentExactType<Transform>()->SetParent(arm.QueryComponentExactType<Transform>(), 0));
    arm.QueryComponentExactType<Transform>()->SetLocalPosition(Vector3f(0, 1, 0));
    std::vector<Object*> objects;
    for (Vorna::GameObject* go : { &root, &arm, &hand })
    {
        objects.push_back(go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            objects.push_back(&go->GetComponentAtIndex(i));
    }
    for (Object* object : objects)
    {
        scene.classes.push_back(object->GetClassID());
        scene.storedIDs.push_back(object->GetInstanceID());
        scene.stored.push_back(WriteObject(*object));
    }
    DestroyObjectImmediate(&root);
    return scene;
}

// Fresh objects of the scene's classes, and the scene's bytes with every stored link naming them.
std::vector<Object*> ProduceScene(const StoredScene& scene, std::vector<int>& freshIDs, std::vector<ByteArray>& bytes)
{
    std::vector<Object*> fresh;
    freshIDs.clear();
    for (int classID : scene.classes)
    {
        fresh.push_back(Object::Produce(classID));
        freshIDs.push_back(fresh.back()->GetInstanceID());
    }
    bytes = scene.stored;
    for (ByteArray& object : bytes)
        ReplaceIDs(object, scene.storedIDs, freshIDs);
    return fresh;
}

void DestroyScene(const std::vector<int>& freshIDs)
{
    for (int id : freshIDs)
        if (Vorna::GameObject* go = dynamic_cast<Vorna::GameObject*>(Object::IDToPointer(id)))
            DestroyObjectImmediate(go);
    for (int id : freshIDs)
        if (Object* left = Object::IDToPointer(id))
            DestroySingleObject(left);
}
}  // namespace

TEST(StoredSceneFuzz, DamagedScenesLoadIntoConsistentHierarchies)
{
    InstallSceneClassTransferSlots();
    const StoredScene storedScene = WriteSmallScene();
    ASSERT_EQ(7u, storedScene.stored.size());

    LogCapture quiet;  // damaged scenes log their repairs by design
    StoredBytesMutator mutator(8642);
    std::mt19937 random(1234);
    for (int round = 0; round < 1500; ++round)
    {
        std::vector<int> freshIDs;
        std::vector<ByteArray> scene;
        const std::vector<Object*> fresh = ProduceScene(storedScene, freshIDs, scene);
        ByteArray& damaged = scene[random() % scene.size()];
        if (random() % 2 == 0)
            damaged = mutator.Mutate(damaged);
        else
        {
            const std::vector<size_t> links = LinkPositions(damaged, freshIDs);
            if (!links.empty())
            {
                const size_t choice = random() % (freshIDs.size() + 1);
                const int to = choice < freshIDs.size() ? freshIDs[choice] : 0;
                std::memcpy(&damaged[links[random() % links.size()]], &to, 4);
            }
        }
        for (size_t i = 0; i < fresh.size(); ++i)
            ReadObject(*fresh[i], scene[i]);
        for (Object* object : fresh)
            object->CheckConsistency();
        for (Object* object : fresh)
            object->AwakeFromLoad(kDidLoadFromDisk);
        for (Object* object : fresh)
            if (Vorna::GameObject* go = dynamic_cast<Vorna::GameObject*>(object))
                if (go->IsSelfActive() && !go->IsActive())
                    go->Activate();
        for (int id : freshIDs)
            if (Transform* transform = dynamic_cast<Transform*>(Object::IDToPointer(id)))
            {
                (void)transform->GetPosition();
                (void)transform->GetRoot();
                for (int c = 0; c < transform->GetChildrenCount(); ++c)
                    EXPECT_EQ(transform, transform->GetChild(c).GetParent()) << round;
            }
        DestroyScene(freshIDs);
    }
}

// The stored layout of one class with one name changed by a byte (each field and type name of each
// class of the scene, one at a time): the class's objects go through the safe reader, and every
// object is awoken as a loaded scene is, without the consistency pass (in both orders, since a
// component may awake before or after its game object, and must find its game object's list
// repaired as it awakes). Whatever the reader could not match,
// every link left must hold both ways, every game object must keep a transform and every pose
// must answer: the frame's renderers, scripts and physics reach components through these links.
TEST(StoredSceneFuzz, ADamagedNameInAStoredTypeTreeLeavesNoHalfLinkedComponent)
{
    InstallSceneClassTransferSlots();
    const StoredScene storedScene = WriteSmallScene();
    LogCapture quiet;  // the repairs of half-linked objects are logged by design
    std::vector<int> classes = storedScene.classes;
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    int damages = 0;
    for (int damagedClass : classes)
    {
        TypeTree running;
        {
            Object* model = Object::Produce(damagedClass);
            BuildObjectTree(*model, running);
            DestroySingleObject(model);
        }
        ForEachTypeTreeNameDamage(running, [&](const TypeTree& damaged, const std::string& what) {
            ++damages;
            for (bool reversed : { false, true })
            {
                const std::string where = Object::ClassIDToString(damagedClass).c_str() + std::string(" ") + what +
                                          (reversed ? ", awoken last first" : "");
                std::vector<int> freshIDs;
                std::vector<ByteArray> scene;
                std::vector<Object*> fresh = ProduceScene(storedScene, freshIDs, scene);
                for (size_t i = 0; i < fresh.size(); ++i)
                    ReadDamaged(*fresh[i], storedScene.classes[i] == damagedClass, damaged, scene[i]);
                if (reversed)
                    std::reverse(fresh.begin(), fresh.end());
                for (Object* object : fresh)
                {
                    object->AwakeFromLoad(kDidLoadFromDisk);
                    // A component that awakes before its game object (a rigid body does) finds
                    // its neighbours through the list's class IDs as it awakes.
                    Vorna::Component* component = dynamic_cast<Vorna::Component*>(object);
                    Vorna::GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
                    if (go == nullptr)
                        continue;
                    const int index = go->GetComponentIndex(component);
                    ASSERT_NE(-1, index) << where << ", as a " << component->GetClassName().c_str() << " awoke";
                    EXPECT_EQ(component->GetClassID(), go->GetComponentClassIDAtIndex(index))
                        << where << ", as a " << component->GetClassName().c_str() << " awoke";
                    EXPECT_NE(nullptr, go->QueryComponentExactType<Transform>())
                        << where << ", as a " << component->GetClassName().c_str() << " awoke";
                }
                for (int id : freshIDs)
                    if (Transform* transform = dynamic_cast<Transform*>(Object::IDToPointer(id)))
                        for (int c = 0; c < transform->GetChildrenCount(); ++c)
                        {
                            ASSERT_NE(nullptr, transform->GetChildPtr(c)) << where << ": a child that could not be read";
                            ASSERT_EQ(transform, transform->GetChildPtr(c)->GetParent()) << where;
                        }
                for (int id : freshIDs)
                {
                    Object* object = Object::IDToPointer(id);
                    if (Vorna::Component* component = dynamic_cast<Vorna::Component*>(object))
                    {
                        Vorna::GameObject* go = component->GetGameObjectPtr();
                        if (go == nullptr)
                            continue;
                        const int index = go->GetComponentIndex(component);
                        ASSERT_NE(-1, index) << where << ": a " << component->GetClassName().c_str()
                                             << " names a game object that does not list it";
                        EXPECT_EQ(component->GetClassID(), go->GetComponentClassIDAtIndex(index)) << where;
                    }
                    if (Vorna::GameObject* go = dynamic_cast<Vorna::GameObject*>(object))
                    {
                        ASSERT_NE(nullptr, go->QueryComponentExactType<Transform>()) << where;
                        for (int i = 0; i < go->GetComponentCount(); ++i)
                            ASSERT_EQ(go, go->GetComponentAtIndex(i).GetGameObjectPtr()) << where;
                        Matrix4x4f world;
                        go->QueryComponentExactType<Transform>()->CalculateTransformMatrix(world);
                        (void)go->QueryComponentExactType<Transform>()->GetPosition();
                    }
                }
                DestroyScene(freshIDs);
            }
        });
    }
    // Every name of the game object's, the transform's and the collider's layouts.
    EXPECT_GT(damages, 60);
}
