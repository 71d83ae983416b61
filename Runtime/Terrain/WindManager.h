#pragma once
// WindManager: the process-wide list of the enabled wind zones, in the order they were
// enabled, and the sum of their wind at a box. Made on first use, never freed. Main thread
// (the list is not locked).
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ExternalForcesModule.h"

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

    // Appends the zones in list order as the particle systems' wind module reads them (their
    // world position, forward axis and settings); installed as the particle systems' wind-zone
    // source. Main thread.
    static void CollectParticleSystemWindZones(dynamic_array<ParticleSystemWindZone>& out);

private:
    WindManager() {}
    List m_Zones;
};
