#pragma once
// FixedJoint (class 138): holds two bodies rigidly together, as the kit's six-degree-of-
// freedom joint with every motion locked. Its anchor and axis are not stored in files.
#include "Runtime/Dynamics/Joint.h"

class FixedJoint : public Joint
{
    REGISTER_DERIVED_CLASS(FixedJoint, Joint)
public:
    FixedJoint(MemLabelId label, ObjectCreationMode mode);

    // The Component part, "m_ConnectedBody", "m_BreakForce", "m_BreakTorque".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;
};

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Vorna::Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    TransferBreakLimits(transfer);
}
