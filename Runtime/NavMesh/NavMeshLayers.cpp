/*
 * Keeps a fixed table of navigation layers, each with a name, a cost and a mask of editable
 * fields, and serializes it as a global manager. The constructor fills the table through Reset, so
 * it holds defaults before any data is read. A cost change is stored in the table first, then
 * passed to the agents through the NavMesh manager.
 */
#include "Runtime/NavMesh/NavMeshLayers.h"
#include <cstdio>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(NavMeshLayers)
INSTANTIATE_TEMPLATE_TRANSFER(NavMeshLayers)

namespace
{
// The type tree marks what the layer's edit type keeps from editing.
enum { kNavMeshLayerNotEditable = 0x10 };
}

template<class TransferFunction>
void NavMeshLayerData::Transfer(TransferFunction& transfer)
{
    // The flags come from editType as it stands before its own transfer below. An editType of 0
    // marks both name and cost as not editable.
    transfer.Transfer(name, "name", (editType & kEditName) != 0 ? 0 : kNavMeshLayerNotEditable);
    transfer.Transfer(cost, "cost", (editType & kEditCost) != 0 ? 0 : kNavMeshLayerNotEditable);
    transfer.TransferWithTypeString(editType, "editType", "int", kMetaHidden);
}

NavMeshLayers::NavMeshLayers(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    Reset();
}

template<class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    char fieldName[32];
    for (int i = 0; i < kLayerCount; ++i)
    {
        // These strings are the serialized field names, so changing them breaks the match with
        // saved data. User numbering restarts at zero: with three built-in layers, index 3 becomes
        // "User Layer 0".
        if (i < kBuiltinLayerCount)
            std::snprintf(fieldName, sizeof(fieldName), "Built-in Layer %d", i);
        else
            std::snprintf(fieldName, sizeof(fieldName), "User Layer %d", i - kBuiltinLayerCount);
        transfer.Transfer(m_Layers[i], fieldName);
    }
}

void NavMeshLayers::Reset()
{
    Super::Reset();
    static const char* const kBuiltinNames[kBuiltinLayerCount] = {"Default", "Not Walkable", "Jump"};
    static const float kBuiltinCosts[kBuiltinLayerCount] = {1.0f, 1.0f, 2.0f};
    static const int kBuiltinEditTypes[kBuiltinLayerCount] = {NavMeshLayerData::kEditCost, 0, NavMeshLayerData::kEditCost};
    for (int i = 0; i < kLayerCount; ++i)
    {
        NavMeshLayerData& layer = m_Layers[i];
        if (i < kBuiltinLayerCount)
        {
            layer.name = kBuiltinNames[i];
            layer.cost = kBuiltinCosts[i];
            layer.editType = kBuiltinEditTypes[i];
        }
        else
        {
            layer.name.clear();
            layer.cost = 1.0f;
            layer.editType = NavMeshLayerData::kEditName | NavMeshLayerData::kEditCost;
        }
    }
}

float NavMeshLayers::GetLayerCost(unsigned int layer) const
{
    // The index is unsigned, so a caller's -1 wraps to a huge value and fails this one test too.
    if (layer >= unsigned(kLayerCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[layer].cost;
}

void NavMeshLayers::SetLayerCost(unsigned int layer, float cost)
{
    if (layer >= unsigned(kLayerCount))
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Layers[layer].cost = cost;
    // Without a manager the new cost still stays in the table.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->SetLayerCostForAllAgents(int(layer), cost);
}

int NavMeshLayers::GetNavMeshLayerFromName(const EngineString& name) const
{
    // When names repeat, the lowest index wins.
    for (int i = 0; i < kLayerCount; ++i)
        if (m_Layers[i].name == name)
            return i;
    return -1;
}

NavMeshLayers* GetNavMeshLayersPtr()
{
    return dynamic_cast<NavMeshLayers*>(GetManagerFromContext(ManagerContext::kNavMeshLayers));
}

// Without a layers manager each cost is 1, even for Jump, which Reset sets to 2.
void GetNavMeshLayerCosts(float (&costs)[kNavMeshLayerCount])
{
    const NavMeshLayers* layers = GetNavMeshLayersPtr();
    for (int i = 0; i < kNavMeshLayerCount; ++i)
        costs[i] = layers != nullptr ? layers->GetLayerData(i).cost : 1.0f;
}
