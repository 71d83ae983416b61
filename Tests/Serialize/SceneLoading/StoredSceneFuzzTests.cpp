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
}  // namespace

TEST(StoredSceneFuzz, DamagedScenesLoadIntoConsistentHierarchies)
{
    InstallSceneClassTransferSlots();
    // The stored scene: Root <- Arm <- Hand (a box collider on the hand).
    std::vector<int> classes;
    std::vector<ByteArray> stored;
    std::vector<int> storedIDs;
    {
        Vorna::GameObject& root = CreateGameObject("Root", { "Transform" });
        Vorna::GameObject& arm = CreateGameObject("Arm", { "Transform" });
        Vorna::GameObject& hand = CreateGameObject("Hand", { "Transform", "BoxCollider" });
        ASSERT_TRUE(arm.QueryComponentExactType<Transform>()->SetParent(root.QueryComponentExactType<Transform>(), 0));
        ASSERT_TRUE(hand.QueryComponentExactType<Transform>()->SetParent(arm.QueryComponentExactType<Transform>(), 0));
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
            classes.push_back(object->GetClassID());
            storedIDs.push_back(object->GetInstanceID());
            stored.push_back(WriteObject(*object));
        }
        DestroyObjectImmediate(&root);
    }
    ASSERT_EQ(7u, stored.size());

    LogCapture quiet;  // damaged scenes log their repairs by design
    StoredBytesMutator mutator(8642);
    std::mt19937 random(1234);
    for (int round = 0; round < 1500; ++round)
    {
        std::vector<Object*> fresh;
        std::vector<int> freshIDs;
        for (int classID : classes)
        {
            fresh.push_back(Object::Produce(classID));
            freshIDs.push_back(fresh.back()->GetInstanceID());
        }
        std::vector<ByteArray> scene = stored;
        for (ByteArray& bytes : scene)
            ReplaceIDs(bytes, storedIDs, freshIDs);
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
        for (int id : freshIDs)
            if (Vorna::GameObject* go = dynamic_cast<Vorna::GameObject*>(Object::IDToPointer(id)))
                DestroyObjectImmediate(go);
        for (int id : freshIDs)
            if (Object* left = Object::IDToPointer(id))
                DestroySingleObject(left);
    }
}
