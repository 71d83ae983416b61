#pragma once
// SpringJoint (class 145): keeps the own body's anchor within a distance band of the matching
// point on the connected body (or in the world), pulling with a spring and damper outside the
// band, as the kit's distance joint. Only the frames' anchors matter to it. Main thread.
#include "Platform/PhysX/NxDistanceJoint.h"
#include "Runtime/Dynamics/Joint.h"

class SpringJoint : public Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Joint)
public:
    SpringJoint(MemLabelId label, ObjectCreationMode mode);

    // The Joint's reset, then minimum 0, maximum 0.5, spring 2, damper 0.2.
    void Reset() override;
    // The Component part, "m_ConnectedBody", "m_Anchor", "m_Spring", "m_Damper",
    // "m_MinDistance", "m_MaxDistance", "m_BreakForce", "m_BreakTorque".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

    float GetSpring() const { return m_Spring; }
    // Each setter stores; with a kit joint it reloads the kit joint's description with only
    // its own member changed (the kit joint's flags stay).
    void SetSpring(float spring);
    float GetDamper() const { return m_Damper; }
    void SetDamper(float damper);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);

private:
    NxDistanceJoint* Kit() const { return m_Joint != nullptr ? m_Joint->isDistanceJoint() : nullptr; }
    // The smaller of the two distances as the minimum, the larger as the maximum.
    void WriteDistances(NxDistanceJointDesc& desc) const;
    template<class Change>
    void Reload(const Change& change);

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
};

inline NxDistanceJoint* KitJointOfKind(NxJoint* joint, const NxDistanceJointDesc*)
{
    return joint != nullptr ? joint->isDistanceJoint() : nullptr;
}

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    Vorna::Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_Damper, "m_Damper");
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    TransferBreakLimits(transfer);
}
