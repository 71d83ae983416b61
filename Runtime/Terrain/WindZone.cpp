// The wind zone's settings, its place in the manager's list and its wind at a box.
#include "Runtime/Terrain/WindZone.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Terrain/WindManager.h"

IMPLEMENT_CLASS(WindZone)
INSTANTIATE_TEMPLATE_TRANSFER(WindZone)

WindZone::WindZone(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Mode(kDirectional), m_Radius(20.0f), m_WindMain(1.0f), m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f), m_WindPulseFrequency(0.01f), m_Node(this)
{
    // A new wind zone is enabled (a loaded one takes its stored flag); without a game object
    // this only stores the flag.
    Behaviour::SetEnabled(true);
}

WindZone::~WindZone() { m_Node.RemoveFromList(); }

void WindZone::Reset()
{
    Super::Reset();
    m_Mode = kDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AddToManager()
{
    m_Node.RemoveFromList();
    WindManager::GetInstance().GetZones().push_back(m_Node);
}

void WindZone::RemoveFromManager() { m_Node.RemoveFromList(); }

namespace
{
// Squared distance from p to the box, per axis the part outside the extent.
float WindZoneSqrDistanceToBox(const Vector3f& p, const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    float sum = 0.0f;
    const float d[3] = { p.x - c.x, p.y - c.y, p.z - c.z };
    const float ext[3] = { e.x, e.y, e.z };
    for (int i = 0; i < 3; ++i)
    {
        float outside = 0.0f;
        if (d[i] < -ext[i])
            outside = d[i] + ext[i];
        else if (d[i] > ext[i])
            outside = d[i] - ext[i];
        sum += outside * outside;
    }
    return sum;
}
}  // namespace

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    const Vector3f sample(c.x, c.y + 0.5f * e.y, c.z);
    const float kPi = 3.14159265358979323846f;
    const float phase = m_WindPulseFrequency * time * kPi + 0.1f * sample.x + 0.1f * sample.z;
    const float pulse = (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f;
    const float strength = 1.0f + pulse * m_WindPulseMagnitude;

    const Vorna::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    Vector3f direction(0.0f, 0.0f, 0.0f);
    float k = strength;
    if (m_Mode == kDirectional)
    {
        if (transform != nullptr)
            direction = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
        else
            direction = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else
    {
        const Vector3f zone = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        const float a = 1.0f - WindZoneSqrDistanceToBox(zone, bounds) / (m_Radius * m_Radius);
        // Written so that NaN (radius 0) blows nothing too.
        if (!(a > 0.0f))
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        // At the zone's own position the wind has no direction; NormalizeSafe gives zero.
        direction = NormalizeSafe(sample - zone);
        k = a * strength;
    }
    return Vector4f(m_WindMain * direction.x * k, m_WindMain * direction.y * k, m_WindMain * direction.z * k,
                    m_WindTurbulence * k);
}
