#pragma once
// What a controller's moves report, kept in order for the checks.
#include <vector>
#include "Platform/PhysX/NxControllerManager.h"

class HitLog : public NxUserControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        hits.push_back(hit);
        return NX_ACTION_NONE;
    }
    std::vector<NxControllerShapeHit> hits;
};
