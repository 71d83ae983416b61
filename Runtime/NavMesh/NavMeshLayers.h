#pragma once
// NavMeshLayers (class 126, manager slot 16): the names and traversal costs of the 32
// navigation layers. New agents and position queries copy the costs into their filters.
// Main thread only.
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"
#include "Runtime/Utilities/EngineString.h"

struct NavMeshLayerData
{
    enum { kEditName = 1, kEditCost = 2 };

    EngineString name;
    float cost = 1.0f;
    int editType = kEditName | kEditCost;

    static const char* GetTypeString() { return "NavMeshLayerData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class NavMeshLayers : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NavMeshLayers, GlobalGameManager)
public:
    enum { kLayerCount = kNavMeshLayerCount, kBuiltinLayerCount = 3 };

    NavMeshLayers(MemLabelId label, ObjectCreationMode mode);

    // "Built-in Layer 0-2" then "User Layer 0-28", each a "NavMeshLayerData".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // "Default" 1, "Not Walkable" 1, "Jump" 2, then 29 unnamed layers of cost 1.
    void Reset() override;

    // The layer's cost; a layer outside 0-31 logs "Index out of bounds" and gives 0.
    float GetLayerCost(unsigned int layer) const;
    // Stores the cost and hands it to every crowd agent; a layer outside 0-31 logs
    // "Index out of bounds" and changes nothing.
    void SetLayerCost(unsigned int layer, float cost);
    // The first layer named exactly name, or -1.
    int GetNavMeshLayerFromName(const EngineString& name) const;
    const NavMeshLayerData& GetLayerData(int layer) const { return m_Layers[layer]; }

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

// The manager of slot 16; null while none is loaded.
NavMeshLayers* GetNavMeshLayersPtr();
// Copies the 32 layer costs of the loaded NavMeshLayers into costs (1 each without one).
void GetNavMeshLayerCosts(float (&costs)[kNavMeshLayerCount]);
