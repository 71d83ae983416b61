/*
 * Holds the settings of a distance joint and passes them to the kit. Create fills a fresh
 * description from the fields; later changes store the field first and then go through Reload, or
 * ReloadFrames for axis and anchor. Without a kit joint a spring, damper or distance setter only
 * stores, and Create uses the value later.
 */
#include "Runtime/Dynamics/SpringJoint.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(SpringJoint)
INSTANTIATE_TEMPLATE_TRANSFER(SpringJoint)

// The constructor leaves the four values to Reset or to reading; zero keeps them defined.
SpringJoint::SpringJoint(MemLabelId label, ObjectCreationMode mode)
    : Joint(label, mode), m_MinDistance(0.0f), m_MaxDistance(0.0f), m_Spring(0.0f), m_Damper(0.0f)
{
}

void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::WriteDistances(NxDistanceJointDesc& desc) const
{
    // The fields may be in either order and stay as set: a minimum of 3 with a maximum of 1 gives
    // the band 1 to 3.
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
}

void SpringJoint::Create()
{
    NxDistanceJointDesc desc;
    ReadSimulatingDesc(desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    WriteDistances(desc);
    desc.flags |= NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    FinishCreate(desc, false);
}

template<class Change>
void SpringJoint::Reload(const Change& change)
{
    NxDistanceJoint* kit = Kit();
    if (kit == nullptr)
        return;
    NxDistanceJointDesc desc;
    // Starting from the joint's present description keeps everything that the change does not
    // touch.
    kit->saveToDesc(desc);
    change(desc);
    kit->loadFromDesc(desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    Reload([&](NxDistanceJointDesc& desc) { desc.spring.spring = m_Spring; });
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    Reload([&](NxDistanceJointDesc& desc) { desc.spring.damper = m_Damper; });
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    // Both limits are rewritten because one change can swap them: raising the minimum from 0 to
    // 0.8 with a maximum of 0.5 gives the band 0.5 to 0.8.
    Reload([&](NxDistanceJointDesc& desc) { WriteDistances(desc); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    Reload([&](NxDistanceJointDesc& desc) { WriteDistances(desc); });
}

void SpringJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ReloadFrames<NxDistanceJointDesc>(kFrameAxes);
}

void SpringJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ReloadFrames<NxDistanceJointDesc>(kFrameAnchors);
}
