#pragma once
// The distance joint: keeps the distance between the two frames' anchors within a band.
// With the spring switched on, a spring and damper pull the anchors back when the distance
// leaves the band; without it the band's enabled ends are hard limits. Made and released by
// the scene like every joint (NxJoint.h).
#include "Platform/PhysX/NxJoint.h"

enum NxDistanceJointFlag
{
    NX_DJF_MAX_DISTANCE_ENABLED = 1 << 0,
    NX_DJF_MIN_DISTANCE_ENABLED = 1 << 1,
    NX_DJF_SPRING_ENABLED = 1 << 2
};

struct NxDistanceJointDesc : NxJointDesc
{
    NxReal maxDistance = 0.0f;
    NxReal minDistance = 0.0f;
    NxSpringDesc spring;
    NxU32 flags = 0;  // NxDistanceJointFlag

    NxDistanceJointDesc() : NxJointDesc(NX_JOINT_DISTANCE) {}
    // The common checks, finite distances not below 0 (minimum not above maximum when both
    // ends are enabled), a finite spring not below 0.
    bool isValid() const;
};

class NxDistanceJoint : public NxJoint
{
public:
    // Refused with a kit error (the joint keeps its state) for an invalid descriptor.
    void loadFromDesc(const NxDistanceJointDesc& desc);
    void saveToDesc(NxDistanceJointDesc& desc) const { desc = m_Desc; }

    // Kit-internal.
    NxDistanceJoint(NxScene* scene, const NxDistanceJointDesc& desc) : NxJoint(scene, NX_JOINT_DISTANCE), m_Desc(desc) {}
    NxJointDesc& Common() override { return m_Desc; }
    const NxDistanceJointDesc& Desc() const { return m_Desc; }

private:
    NxDistanceJointDesc m_Desc;
};
