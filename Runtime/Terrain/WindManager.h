#pragma once
// WindManager: the process-wide list of the enabled wind zones, in the order they were
// enabled, and the sum of their wind at a box. Made on first use, never freed. Main thread
// (the list is not locked).
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

class WindManager
{
public:
    static WindManager& GetInstance();

    // The component-wise sum of every zone's wind at the bounds, at the time since the level
    // was loaded (0 without a time manager); (0, 0, 0, 0) without zones.
    Vector4f ComputeWindForce(const AABB& bounds) const;
    // The same at a given time.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    List& GetZones() { return m_Zones; }

private:
    WindManager() {}
    List m_Zones;
};
