#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"

using namespace PersistentManagerTestClasses;

TEST(AwakeFromLoadQueue, GroupsByClass)
{
    struct
    {
        int classID;
        int group;
    } cases[] = {{114, 5}, {156, 4}, {54, 2}, {CLASS_TimeManager, 0}, {CLASS_Mesh, 1}, {CLASS_Material, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(c.classID), c.group) << c.classID;
}

TEST(AwakeFromLoadQueue, PersistentOrderSortsEachGroupByID)
{
    // Items are added as meshes (group 1) with IDs 30, 10, 20 and one game manager (group 0).
    std::vector<Object*> objects;
    AwakeFromLoadQueue queue;
    std::vector<int> meshIDs;
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(Object::Produce(CLASS_Mesh));
        meshIDs.push_back(objects.back()->GetInstanceID());
    }
    objects.push_back(Object::Produce(CLASS_TimeManager));
    // Runtime IDs are negative and descend in creation order: add the middle, the first, the last.
    queue.Add(*objects[1]);
    queue.Add(*objects[0]);
    queue.Add(*objects[2]);
    queue.Add(*objects[3]);
    EXPECT_EQ(queue.GetItems(0).size(), 1u);
    EXPECT_EQ(queue.GetItems(1).size(), 3u);

    AwakeLog().clear();
    queue.AwakeFromLoad(kDidLoadFromDisk);  // activation order: insertion order within groups
    std::vector<int> order;
    for (const AwakeRecord& r : AwakeLog())
        order.push_back(r.instanceID);
    EXPECT_EQ(order, (std::vector<int>{objects[3]->GetInstanceID(), meshIDs[1], meshIDs[0], meshIDs[2]}));

    AwakeLog().clear();
    queue.PersistentManagerAwakeFromLoad(kDidLoadThreaded);
    order.clear();
    for (const AwakeRecord& r : AwakeLog())
    {
        order.push_back(r.instanceID);
        EXPECT_EQ(r.mode, int(kDidLoadThreaded));
    }
    std::vector<int> ascending = meshIDs;
    std::sort(ascending.begin(), ascending.end());
    EXPECT_EQ(order, (std::vector<int>{objects[3]->GetInstanceID(), ascending[0], ascending[1], ascending[2]}));

    // A destroyed object with a runtime (negative) ID is skipped without error.
    DestroySingleObject(objects[0]);
    AwakeLog().clear();
    queue.ClearQueue(0);
    queue.PersistentManagerAwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(AwakeLog().size(), 2u);
    for (size_t i = 1; i < objects.size(); ++i)
        DestroySingleObject(objects[i]);
}
