#pragma once
// AwakeFromLoadQueue: the objects of one loaded or created batch in six groups
// (0 game managers, 1 assets, 2 rigid bodies, 3 game objects and components,
// 4 terrain data, 5 script behaviours), awakened group by group.
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class TypeTree;

class AwakeFromLoadQueue
{
public:
    enum { kMaxQueues = 6 };
    struct Item
    {
        Object* object;
        int instanceID;
        int classID;
    };

    void Add(Object& object, const TypeTree* oldType = nullptr, bool safeLoaded = false, int extra = 0);
    void Reserve(unsigned count);
    void RegisterObjectInstanceIDs();
    void PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode);
    void PersistentManagerAwakeSingleQueue(int queue, AwakeFromLoadMode mode);
    void AwakeFromLoad(AwakeFromLoadMode mode);
    void ClearQueue(int queue) { m_ItemArrays[queue].clear(); }
    void Clear();

    static int DetermineQueueIndex(int classID);
    const dynamic_array<Item>& GetItems(int queue) const { return m_ItemArrays[queue]; }

    // The execution order of a script behaviour (the scripting layer installs it; null gives 0
    // for every object). The one hook of the object model (ScriptExecutionOrder.h).
    typedef int ScriptExecutionOrderFunction(Object& behaviour);
    static void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction* function);

private:
    dynamic_array<Item> m_ItemArrays[kMaxQueues];
};
