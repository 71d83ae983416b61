/*
 * Applies four stored vectors to the Rigidbody of the same game object on each fixed step, for as
 * long as the node is linked into the fixed-update list.
 */
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(ConstantForce)
INSTANTIATE_TEMPLATE_TRANSFER(ConstantForce)

ConstantForce::ConstantForce(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedUpdateNode(this) {}

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

void ConstantForce::FixedUpdate()
{
    // The body is looked up anew on each step, so no pointer can outlive a removed Rigidbody and
    // one added later is found.
    Vorna::GameObject* go = GetGameObjectPtr();
    Rigidbody* body = go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
    if (body == nullptr)
        return;
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, 0); }
void ConstantForce::RemoveFromManager() { GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode); }
