/*
 * Checks distance-joint descriptors and replaces a joint's stored descriptor as a whole, then
 * passes the change on through Changed().
 */
#include "Platform/PhysX/NxDistanceJoint.h"
#include <cmath>
#include "Platform/PhysX/KitContext.h"

bool NxDistanceJointDesc::isValid() const
{
    if (!NxJointDesc::isValid() || type != NX_JOINT_DISTANCE)
        return false;
    if (!KitFiniteNonNegative(maxDistance) || !KitFiniteNonNegative(minDistance))
        return false;
    const NxU32 bothEnds = NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED;
    // The order matters only when both ends are enabled: with the minimum alone, minDistance 2 and
    // maxDistance 0 pass.
    if ((flags & bothEnds) == bothEnds && minDistance > maxDistance)
        return false;
    return KitFiniteNonNegative(spring.spring) && KitFiniteNonNegative(spring.damper) && std::isfinite(spring.targetValue);
}

void NxDistanceJoint::loadFromDesc(const NxDistanceJointDesc& desc)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxDistanceJoint::loadFromDesc(min %.9g, max %.9g, spring %.9g, damper %.9g, flags %u)", desc.minDistance,
              desc.maxDistance, desc.spring.spring, desc.spring.damper, unsigned(desc.flags));
    // The two actors are fixed for the joint's life, so the descriptor must name the same pair in
    // the same slots.
    if (!desc.isValid() || desc.actor[0] != m_Desc.actor[0] || desc.actor[1] != m_Desc.actor[1])
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxDistanceJoint::loadFromDesc: joint descriptor is invalid");
        return;
    }
    m_Desc = desc;
    Changed();
}
