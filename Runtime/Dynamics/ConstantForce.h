#pragma once
// ConstantForce (class 75): pushes its game object's Rigidbody with fixed forces and torques
// once per fixed step, from the fixed-update behaviour list. Main thread.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class ConstantForce : public Behaviour
{
    REGISTER_DERIVED_CLASS(ConstantForce, Behaviour)
public:
    ConstantForce(MemLabelId label, ObjectCreationMode mode);

    // All four vectors zero.
    void Reset() override;
    // AddForce (world), AddRelativeForce, AddTorque (world), AddRelativeTorque with force mode 0,
    // every step, zero vectors too; nothing without a Rigidbody.
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Behaviour's fields, then "m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }

private:
    BehaviourListNode m_FixedUpdateNode;
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
};

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}
