// The wind manager's list and the sum of the zones' wind.
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Terrain/WindZone.h"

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
        const Vector4f wind = static_cast<const WindZoneNode*>(node)->GetOwner()->ComputeWindForce(bounds, time);
        sum.x += wind.x;
        sum.y += wind.y;
        sum.z += wind.z;
        sum.w += wind.w;
    }
    return sum;
}
