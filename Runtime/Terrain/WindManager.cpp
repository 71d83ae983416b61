// The wind manager's list and the sum of the zones' wind.
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

// Walks one shared list of zones, either adding up their wind at a box or copying their settings
// into records for particle systems. Zones link and unlink themselves, so each call sees the list
// as it stands and nothing is cached between calls.
WindManager& WindManager::GetInstance()
{
    // Never destroyed: zones of objects freed at exit still unlink from it.
    static WindManager* instance = new WindManager();
    return *instance;
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds) const
{
    TimeManager* time = GetTimeManagerPtr();
    return ComputeWindForce(bounds, time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f);
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds, float time) const
{
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const ListNode* node = m_Zones.front(); node != m_Zones.end(); node = node->GetNext())
    {
        // The downcast needs every node in the list to be a WindZoneNode. Opposed directional
        // zones with equal settings cancel in xyz, but their turbulence still adds: two with
        // turbulence 1 and pulsed strength k give w = 2k.
        const Vector4f wind = static_cast<const WindZoneNode*>(node)->GetOwner()->ComputeWindForce(bounds, time);
        sum.x += wind.x;
        sum.y += wind.y;
        sum.z += wind.z;
        sum.w += wind.w;
    }
    return sum;
}

void WindManager::CollectParticleSystemWindZones(dynamic_array<ParticleSystemWindZone>& out)
{
    const List& zones = GetInstance().m_Zones;
    for (const ListNode* node = zones.front(); node != zones.end(); node = node->GetNext())
    {
        const WindZone& zone = *static_cast<const WindZoneNode*>(node)->GetOwner();
        const Vorna::GameObject* go = zone.GetGameObjectPtr();
        const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
        ParticleSystemWindZone record;
        record.position = Vector3f(0.0f, 0.0f, 0.0f);
        record.direction = Vector3f(0.0f, 0.0f, 1.0f);
        if (transform != nullptr)
        {
            const Matrix4x4f m = transform->GetLocalToWorldMatrix();
            record.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
            // Column 2 is the local z axis in world space, copied without normalizing, so any
            // scale in the matrix stays in its length.
            record.direction = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
        }
        // Any mode but directional becomes 1, so a stored 7 counts as spherical, as in
        // WindZone::ComputeWindForce.
        record.mode = zone.GetMode() == WindZone::kDirectional ? 0 : 1;
        record.radius = zone.GetRadius();
        record.windMain = zone.GetWindMain();
        record.windPulseMagnitude = zone.GetWindPulseMagnitude();
        record.windPulseFrequency = zone.GetWindPulseFrequency();
        out.push_back(record);
    }
}
