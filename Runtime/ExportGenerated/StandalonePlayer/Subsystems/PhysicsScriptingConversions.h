#pragma once
// Conversions the physics internal calls share: the query direction test, hit records into
// managed RaycastHit arrays and a contact record into the managed Collision of a script's
// collision message.
#include <cstddef>
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Dynamics/JointTypes.h"
#include "Runtime/Dynamics/RaycastHit.h"

struct Collision;
struct ControllerHitRecord;
class CharacterController;

// The unit direction, when the length (computed in floats) is above 0.00001; false for
// shorter directions and for a NaN length.
bool NormalizeQueryDirection(const Vector3f& direction, Vector3f& out);
// Replaces the hit's native collider pointer by the collider's managed wrapper.
void StoreHitColliderWrapper(RaycastHit& hit);
// A managed RaycastHit array of the records, each collider word replaced by its wrapper; an
// empty list gives an empty array.
MonoArray* ConvertNativeRaycastHitsToManaged(const RaycastHit* hits, size_t count);
// The managed Collision of one delivery of the record (see Collision in PhysicsContactReport.h);
// null when the managed classes are not loaded.
MonoObject* CollisionToScripting(const Collision& record);
// The managed ControllerColliderHit of one hit of the controller's move; null when the class is not loaded.
MonoObject* ControllerColliderHitToScripting(CharacterController& controller, const ControllerHitRecord& hit);

// The managed JointMotor: the third word holds free spin as a 16-bit boolean in its low half.
struct ScriptingJointMotor
{
    float targetVelocity;
    float force;
    int32_t freeSpinWord;
};
// In: the low 16 bits of the word, sign-extended. Out: the native value's low 16 bits, sign-extended.
inline JointMotor JointMotorFromScripting(const ScriptingJointMotor& in)
{
    JointMotor motor;
    motor.targetVelocity = in.targetVelocity;
    motor.force = in.force;
    motor.freeSpin = int16_t(uint16_t(uint32_t(in.freeSpinWord) & 0xFFFFu));
    return motor;
}
inline ScriptingJointMotor JointMotorToScripting(const JointMotor& motor)
{
    return ScriptingJointMotor{motor.targetVelocity, motor.force, int16_t(uint16_t(uint32_t(motor.freeSpin) & 0xFFFFu))};
}
