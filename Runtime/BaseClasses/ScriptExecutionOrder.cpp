/*
 * Asks an installed hook for the order of a script and sorts by keys computed beforehand, so the
 * hook runs at most once per ID and not at each comparison.
 */
#include "Runtime/BaseClasses/ScriptExecutionOrder.h"

#include <algorithm>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/PPtr.h"

namespace
{
ScriptExecutionOrderFunction* s_ExecutionOrder = nullptr;
}

void SetScriptExecutionOrderHook(ScriptExecutionOrderFunction* function) { s_ExecutionOrder = function; }

int GetScriptExecutionOrder(Object& object)
{
    return s_ExecutionOrder != nullptr && object.IsDerivedFrom(CLASS_MonoBehaviour) ? s_ExecutionOrder(object) : 0;
}

void SortScriptsForAwake(int* instanceIDs, int count)
{
    typedef std::pair<int, int> Key;   // (order, instance ID)
    std::vector<Key, stl_allocator<Key, kMemBaseObjectId> > keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        Object* object = PPtrToObject(instanceIDs[i]);
        keys.emplace_back(object != nullptr ? GetScriptExecutionOrder(*object) : 0, instanceIDs[i]);
    }
    // Keys (5, 10), (0, 3) and (0, 8) give the IDs 8, 3, 10. The values are compared, not
    // subtracted, so extreme orders cannot overflow.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    for (int i = 0; i < count; ++i)
        instanceIDs[i] = keys[size_t(i)].second;
}
