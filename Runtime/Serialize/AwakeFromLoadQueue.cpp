#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptExecutionOrder.h"
#include "Runtime/Profiler/Profiler.h"

namespace
{

void AwakeItem(const AwakeFromLoadQueue::Item& item, AwakeFromLoadMode mode)
{
    if (item.instanceID == 0)
        return;
    Object* obj = Object::IDToPointer(item.instanceID);
    if (obj == nullptr)
        obj = ReadObjectFromPersistentManager(item.instanceID);
    if (obj != nullptr)
        obj->AwakeFromLoad(mode);
}

void SortByInstanceID(dynamic_array<AwakeFromLoadQueue::Item>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b) {
        return a.instanceID < b.instanceID;
    });
}

// A batch read from a file: its game objects repair their component lists before anything of
// it awakes. Rigid bodies awake before game objects and reach their game object and its other
// components through these links, which a damaged file can leave one-sided (an entry whose
// class ID could not be read, a component whose game-object link could not be read).
void RepairLoadedGameObjects(const dynamic_array<AwakeFromLoadQueue::Item>& items, AwakeFromLoadMode mode)
{
    if ((mode & kDidLoadFromDisk) == 0)
        return;
    for (const AwakeFromLoadQueue::Item& item : items)
        if (item.classID == CLASS_GameObject && item.instanceID != 0)
            if (Vorna::GameObject* go = dynamic_cast<Vorna::GameObject*>(Object::IDToPointer(item.instanceID)))
                go->RepairLoadedComponentList();
}

int ExecutionOrderOf(int instanceID)
{
    Object* obj = Object::IDToPointer(instanceID);
    if (obj == nullptr && instanceID > 0)
        obj = ReadObjectFromPersistentManager(instanceID);
    return obj != nullptr ? GetScriptExecutionOrder(*obj) : 0;
}
}

void AwakeFromLoadQueue::SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction* function)
{
    SetScriptExecutionOrderHook(function);
}

int AwakeFromLoadQueue::DetermineQueueIndex(int classID)
{
    if (classID == 114)
        return 5;
    if (classID == 156)
        return 4;
    if (classID == 54)
        return 2;
    if (classID == 1 || Object::IsDerivedFromClassID(classID, 2))
        return 3;
    if (Object::IsDerivedFromClassID(classID, 9))
        return 0;
    return 1;
}

void AwakeFromLoadQueue::Add(Object& object, const TypeTree*, bool, int)
{
    const int classID = object.GetClassID();
    Item item = {&object, object.GetInstanceID(), classID};
    m_ItemArrays[DetermineQueueIndex(classID)].push_back(item);
}

void AwakeFromLoadQueue::Reserve(unsigned count)
{
    for (auto& items : m_ItemArrays)
        items.reserve(count);
}

void AwakeFromLoadQueue::Clear()
{
    for (int i = 0; i < kMaxQueues; ++i)
        ClearQueue(i);
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    LockObjectCreation();
    for (auto& items : m_ItemArrays)
        for (const Item& item : items)
            Object::RegisterInstanceIDNoLock(item.object);
    UnlockObjectCreation();
}

void AwakeFromLoadQueue::PersistentManagerAwakeSingleQueue(int queue, AwakeFromLoadMode mode)
{
    SortByInstanceID(m_ItemArrays[queue]);
    for (const Item& item : m_ItemArrays[queue])
    {
        PROFILER_AUTO_THREAD_SAFE(gQueueAwakeFromLoad, item.object);
        AwakeItem(item, mode);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode)
{
    RepairLoadedGameObjects(m_ItemArrays[3], mode);
    for (int i = 0; i < kMaxQueues; ++i)
        PersistentManagerAwakeSingleQueue(i, mode);
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode)
{
    dynamic_array<Item>& scripts = m_ItemArrays[5];
    if (!scripts.empty())
    {
        std::vector<std::pair<int, Item>> ordered;
        ordered.reserve(scripts.size());
        for (const Item& item : scripts)
            ordered.emplace_back(ExecutionOrderOf(item.instanceID), item);
        std::stable_sort(ordered.begin(), ordered.end(), [](const std::pair<int, Item>& a, const std::pair<int, Item>& b) {
            return a.first != b.first ? a.first < b.first : a.second.instanceID > b.second.instanceID;
        });
        for (size_t i = 0; i < ordered.size(); ++i)
            scripts[i] = ordered[i].second;
    }
    RepairLoadedGameObjects(m_ItemArrays[3], mode);
    for (auto& items : m_ItemArrays)
        for (const Item& item : items)
            AwakeItem(item, mode);
}
