// The bodies of the NewDynamics internal calls: the physics settings and scene queries, the
// rigid body's and the joints' calls and script-made physic materials, with the shared
// direction test, hit and collider arrays, and the managed Collision of the contact messages.
#include "NewDynamicsBindings.gen.h"
#include <cmath>
#include <cstddef>
#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsContactReport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/PhysicsScriptingConversions.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// The managed RaycastHit receives the record by a plain copy.
static_assert(offsetof(RaycastHit, faceID) == 24 && offsetof(RaycastHit, distance) == 28 &&
                  offsetof(RaycastHit, barycentricCoordinate) == 32 && offsetof(RaycastHit, collider) == 40,
              "RaycastHit must keep the managed struct's layout");

bool NormalizeQueryDirection(const Vector3f& direction, Vector3f& out)
{
    const float squared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    const float length = std::sqrt(squared);
    // A NaN length fails the comparison too.
    if (!(length > 0.00001f))
        return false;
    out = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

void StoreHitColliderWrapper(RaycastHit& hit)
{
    MonoObject* wrapper = ObjectToScriptingObjectImpl2(hit.collider);
    std::memcpy(&hit.collider, &wrapper, sizeof(wrapper));
}

MonoArray* ConvertNativeRaycastHitsToManaged(const RaycastHit* hits, size_t count)
{
    MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().raycastHit, count);
    if (array == nullptr || count == 0)
        return array;
    RaycastHit* elements = GetScriptingArrayData<RaycastHit>(array);
    std::memcpy(static_cast<void*>(elements), hits, count * sizeof(RaycastHit));
    for (size_t i = 0; i < count; ++i)
        StoreScriptingArrayReference(array, &elements[i].collider, ObjectToScriptingObjectImpl2(hits[i].collider));
    return array;
}

namespace
{
MonoArray* EmptyHitArray() { return mono_array_new(mono_domain_get(), GetCommonScriptingClasses().raycastHit, 0); }

MonoArray* ToManaged(const RaycastHits& hits) { return ConvertNativeRaycastHitsToManaged(hits.data(), hits.size()); }

// A managed array of the class registered for class ID 56, one wrapper per collider.
MonoArray* CollidersToManaged(const PhysicsManager::ColliderList& colliders)
{
    MonoClass* klass = GetScriptingManager().ClassIDToScriptingClass(Collider::GetClassIDStatic());
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, colliders.size());
    if (array == nullptr)
        return nullptr;
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
    for (size_t i = 0; i < colliders.size(); ++i)
        StoreScriptingArrayReference(array, &elements[i], ObjectToScriptingObjectImpl2(colliders[i]));
    return array;
}

// The managed ContactPoint as the runtime lays it out.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    MonoObject* thisCollider;
    MonoObject* otherCollider;
};

void SetField(MonoObject* instance, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(instance, field, value);
}
}  // namespace

MonoObject* CollisionToScripting(const Collision& record)
{
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    const bool flipped = record.flipped != 0;
    MonoObject* body = ObjectToScriptingObjectImpl2(flipped ? record.rigidbodyA : record.rigidbodyB);
    MonoObject* collider = ObjectToScriptingObjectImpl2(flipped ? record.colliderA : record.colliderB);
    Vector3f velocity = flipped ? record.relativeVelocity : -record.relativeVelocity;

    MonoArray* contacts = mono_array_new(mono_domain_get(), classes.contactPoint, record.contacts.size());
    if (contacts == nullptr)
        return nullptr;
    ManagedContactPoint* points = GetScriptingArrayData<ManagedContactPoint>(contacts);
    size_t i = 0;
    for (const ContactPoint& native : record.contacts)
    {
        ManagedContactPoint& point = points[i++];
        point.point = native.point;
        point.normal = flipped ? -native.normal : native.normal;
        StoreScriptingArrayReference(contacts, &point.thisCollider,
                                     ObjectToScriptingObjectImpl2(flipped ? native.otherCollider : native.thisCollider));
        StoreScriptingArrayReference(contacts, &point.otherCollider,
                                     ObjectToScriptingObjectImpl2(flipped ? native.thisCollider : native.otherCollider));
    }

    // A new instance without its constructor.
    MonoObject* instance = mono_object_new(mono_domain_get(), classes.collision);
    if (instance == nullptr)
        return nullptr;
    SetField(instance, classes.collision, "m_RelativeVelocity", &velocity);
    SetField(instance, classes.collision, "m_Rigidbody", body);
    SetField(instance, classes.collision, "m_Collider", collider);
    SetField(instance, classes.collision, "m_Contacts", contacts);
    return instance;
}

// ---- VornaEngine.Physics

void Physics_INTERNAL_get_gravity(Vector3f& value) { value = GetPhysicsManager().GetGravity(); }
void Physics_INTERNAL_set_gravity(const Vector3f& value) { GetPhysicsManager().SetGravity(value); }
float Physics_get_minPenetrationForPenalty() { return GetPhysicsManager().GetMinPenetrationForPenalty(); }
void Physics_set_minPenetrationForPenalty(float value) { GetPhysicsManager().SetMinPenetrationForPenalty(value); }
float Physics_get_bounceThreshold() { return GetPhysicsManager().GetBounceThreshold(); }
void Physics_set_bounceThreshold(float value) { GetPhysicsManager().SetBounceThreshold(value); }
float Physics_get_sleepVelocity() { return GetPhysicsManager().GetSleepVelocity(); }
void Physics_set_sleepVelocity(float value) { GetPhysicsManager().SetSleepVelocity(value); }
float Physics_get_sleepAngularVelocity() { return GetPhysicsManager().GetSleepAngularVelocity(); }
void Physics_set_sleepAngularVelocity(float value) { GetPhysicsManager().SetSleepAngularVelocity(value); }
float Physics_get_maxAngularVelocity() { return GetPhysicsManager().GetMaxAngularVelocity(); }
void Physics_set_maxAngularVelocity(float value) { GetPhysicsManager().SetMaxAngularVelocity(value); }
int32_t Physics_get_solverIterationCount() { return GetPhysicsManager().GetSolverIterationCount(); }
void Physics_set_solverIterationCount(int32_t value) { GetPhysicsManager().SetSolverIterationCount(value); }
// The kit has no such setting: the value is dropped.
float Physics_get_penetrationPenaltyForce() { return 0.0f; }
void Physics_set_penetrationPenaltyForce(float) {}
void Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, mono_byte ignore)
{
    GetPhysicsManager().IgnoreLayerCollision(layer1, layer2, ignore != 0);
}
mono_byte Physics_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    return GetPhysicsManager().GetIgnoreLayerCollision(layer1, layer2);
}

// Raises before anything changes (nothing with a destructor is alive here).
void Physics_IgnoreCollision(Collider* collider1, Collider* collider2, mono_byte ignore)
{
    if (collider2 == nullptr || collider1 == nullptr)
        RaiseNullExceptionObject(nullptr);
    GetPhysicsManager().IgnoreCollision(*collider1, *collider2, ignore != 0);
}

mono_byte Physics_INTERNAL_CALL_CheckSphere(const Vector3f& position, float radius, int32_t layerMask)
{
    return GetPhysicsManager().SphereTest(position, radius, layerMask);
}

mono_byte Physics_INTERNAL_CALL_CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, int32_t layerMask)
{
    return GetPhysicsManager().CapsuleTest(start, end, radius, layerMask);
}

mono_byte Physics_INTERNAL_CALL_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction, float distance,
                                                     int32_t layerMask)
{
    Vector3f unit;
    if (!NormalizeQueryDirection(direction, unit))
        return false;
    return GetPhysicsManager().RaycastTest(Ray(origin, unit), distance, layerMask);
}

mono_byte Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hitInfo,
                                                 float distance, int32_t layerMask)
{
    hitInfo.collider = nullptr;
    Vector3f unit;
    if (!NormalizeQueryDirection(direction, unit) ||
        !GetPhysicsManager().Raycast(Ray(origin, unit), distance, hitInfo, layerMask))
        return false;
    StoreHitColliderWrapper(hitInfo);
    return true;
}

MonoArray* Physics_INTERNAL_CALL_RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                            int32_t layerMask)
{
    Vector3f unit;
    if (!NormalizeQueryDirection(direction, unit))
        return EmptyHitArray();
    return ToManaged(GetPhysicsManager().RaycastAll(Ray(origin, unit), distance, layerMask));
}

mono_byte Physics_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius,
                                                     const Vector3f& direction, RaycastHit& hitInfo, float distance,
                                                     int32_t layerMask)
{
    hitInfo.collider = nullptr;
    Vector3f unit;
    if (!NormalizeQueryDirection(direction, unit) ||
        !GetPhysicsManager().CapsuleCast(point1, point2, radius, unit, distance, hitInfo, layerMask))
        return false;
    StoreHitColliderWrapper(hitInfo);
    return true;
}

MonoArray* Physics_INTERNAL_CALL_CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                const Vector3f& direction, float distance, int32_t layerMask)
{
    Vector3f unit;
    if (!NormalizeQueryDirection(direction, unit))
        return EmptyHitArray();
    return ToManaged(GetPhysicsManager().CapsuleCastAll(point1, point2, radius, unit, distance, layerMask));
}

MonoArray* Physics_INTERNAL_CALL_OverlapSphere(const Vector3f& position, float radius, int32_t layerMask)
{
    return CollidersToManaged(GetPhysicsManager().OverlapSphere(position, radius, layerMask));
}

// ---- VornaEngine.Rigidbody

void Rigidbody_INTERNAL_get_velocity(Rigidbody& self, Vector3f& value) { value = self.GetVelocity(); }
void Rigidbody_INTERNAL_set_velocity(Rigidbody& self, const Vector3f& value) { self.SetVelocity(value); }
void Rigidbody_INTERNAL_get_angularVelocity(Rigidbody& self, Vector3f& value) { value = self.GetAngularVelocity(); }
void Rigidbody_INTERNAL_set_angularVelocity(Rigidbody& self, const Vector3f& value) { self.SetAngularVelocity(value); }
float Rigidbody_get_drag(Rigidbody& self) { return self.GetDrag(); }
void Rigidbody_set_drag(Rigidbody& self, float value) { self.SetDrag(value); }
float Rigidbody_get_angularDrag(Rigidbody& self) { return self.GetAngularDrag(); }
void Rigidbody_set_angularDrag(Rigidbody& self, float value) { self.SetAngularDrag(value); }
float Rigidbody_get_mass(Rigidbody& self) { return self.GetMass(); }
void Rigidbody_set_mass(Rigidbody& self, float value) { self.SetMass(value); }
mono_byte Rigidbody_get_useGravity(Rigidbody& self) { return self.GetUseGravity(); }
void Rigidbody_set_useGravity(Rigidbody& self, mono_byte value) { self.SetUseGravity(value != 0); }
mono_byte Rigidbody_get_isKinematic(Rigidbody& self) { return self.GetIsKinematic(); }
void Rigidbody_set_isKinematic(Rigidbody& self, mono_byte value) { self.SetIsKinematic(value != 0); }
mono_byte Rigidbody_get_freezeRotation(Rigidbody& self) { return self.GetFreezeRotation(); }
void Rigidbody_set_freezeRotation(Rigidbody& self, mono_byte value) { self.SetFreezeRotation(value != 0); }
int32_t Rigidbody_get_constraints(Rigidbody& self) { return self.GetConstraints(); }
void Rigidbody_set_constraints(Rigidbody& self, int32_t value) { self.SetConstraints(value); }
int32_t Rigidbody_get_collisionDetectionMode(Rigidbody& self) { return self.GetCollisionDetectionMode(); }
void Rigidbody_set_collisionDetectionMode(Rigidbody& self, int32_t value) { self.SetCollisionDetectionMode(value); }
void Rigidbody_INTERNAL_get_centerOfMass(Rigidbody& self, Vector3f& value) { value = self.GetCenterOfMass(); }
void Rigidbody_INTERNAL_set_centerOfMass(Rigidbody& self, const Vector3f& value) { self.SetCenterOfMass(value); }
void Rigidbody_INTERNAL_get_worldCenterOfMass(Rigidbody& self, Vector3f& value) { value = self.GetWorldCenterOfMass(); }
void Rigidbody_INTERNAL_get_inertiaTensorRotation(Rigidbody& self, Quaternionf& value)
{
    value = self.GetInertiaTensorRotation();
}
void Rigidbody_INTERNAL_set_inertiaTensorRotation(Rigidbody& self, const Quaternionf& value)
{
    self.SetInertiaTensorRotation(value);
}
void Rigidbody_INTERNAL_get_inertiaTensor(Rigidbody& self, Vector3f& value) { value = self.GetInertiaTensor(); }
void Rigidbody_INTERNAL_set_inertiaTensor(Rigidbody& self, const Vector3f& value) { self.SetInertiaTensor(value); }
mono_byte Rigidbody_get_detectCollisions(Rigidbody& self) { return self.GetDetectCollisions(); }
void Rigidbody_set_detectCollisions(Rigidbody& self, mono_byte value) { self.SetDetectCollisions(value != 0); }
mono_byte Rigidbody_get_useConeFriction(Rigidbody& self) { return self.GetUseConeFriction(); }
void Rigidbody_set_useConeFriction(Rigidbody& self, mono_byte value) { self.SetUseConeFriction(value != 0); }
void Rigidbody_INTERNAL_get_position(Rigidbody& self, Vector3f& value) { value = self.GetPosition(); }
void Rigidbody_INTERNAL_set_position(Rigidbody& self, const Vector3f& value) { self.SetPosition(value); }
void Rigidbody_INTERNAL_get_rotation(Rigidbody& self, Quaternionf& value) { value = self.GetRotation(); }
void Rigidbody_INTERNAL_set_rotation(Rigidbody& self, const Quaternionf& value) { self.SetRotation(value); }
int32_t Rigidbody_get_interpolation(Rigidbody& self) { return self.GetInterpolation(); }
void Rigidbody_set_interpolation(Rigidbody& self, int32_t value) { self.SetInterpolation(value); }
int32_t Rigidbody_get_solverIterationCount(Rigidbody& self) { return self.GetSolverIterationCount(); }
void Rigidbody_set_solverIterationCount(Rigidbody& self, int32_t value) { self.SetSolverIterationCount(value); }
float Rigidbody_get_sleepVelocity(Rigidbody& self) { return self.GetSleepVelocity(); }
void Rigidbody_set_sleepVelocity(Rigidbody& self, float value) { self.SetSleepVelocity(value); }
float Rigidbody_get_sleepAngularVelocity(Rigidbody& self) { return self.GetSleepAngularVelocity(); }
void Rigidbody_set_sleepAngularVelocity(Rigidbody& self, float value) { self.SetSleepAngularVelocity(value); }
float Rigidbody_get_maxAngularVelocity(Rigidbody& self) { return self.GetMaxAngularVelocity(); }
void Rigidbody_set_maxAngularVelocity(Rigidbody& self, float value) { self.SetMaxAngularVelocity(value); }
void Rigidbody_INTERNAL_CALL_SetDensity(Rigidbody& self, float density) { self.SetDensity(density); }
void Rigidbody_INTERNAL_CALL_AddForce(Rigidbody& self, const Vector3f& force, int32_t mode) { self.AddForce(force, mode); }
void Rigidbody_INTERNAL_CALL_AddRelativeForce(Rigidbody& self, const Vector3f& force, int32_t mode)
{
    self.AddRelativeForce(force, mode);
}
void Rigidbody_INTERNAL_CALL_AddTorque(Rigidbody& self, const Vector3f& torque, int32_t mode) { self.AddTorque(torque, mode); }
void Rigidbody_INTERNAL_CALL_AddRelativeTorque(Rigidbody& self, const Vector3f& torque, int32_t mode)
{
    self.AddRelativeTorque(torque, mode);
}
void Rigidbody_INTERNAL_CALL_AddForceAtPosition(Rigidbody& self, const Vector3f& force, const Vector3f& position, int32_t mode)
{
    self.AddForceAtPosition(force, position, mode);
}
void Rigidbody_INTERNAL_CALL_AddExplosionForce(Rigidbody& self, float explosionForce, const Vector3f& explosionPosition,
                                               float explosionRadius, float upwardsModifier, int32_t mode)
{
    self.AddExplosionForce(explosionForce, explosionPosition, explosionRadius, upwardsModifier, mode);
}

void Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f& position, Vector3f& value)
{
    value = Vector3f(0.0f, 0.0f, 0.0f);
    Rigidbody& body = GetNativeObjectOrThrow<Rigidbody>(self);
    float squaredDistance;
    value = body.ClosestPointOnBounds(position, squaredDistance);
}

void Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(Rigidbody& self, const Vector3f& relativePoint, Vector3f& value)
{
    value = self.GetRelativePointVelocity(relativePoint);
}
void Rigidbody_INTERNAL_CALL_GetPointVelocity(Rigidbody& self, const Vector3f& worldPoint, Vector3f& value)
{
    value = self.GetPointVelocity(worldPoint);
}
void Rigidbody_INTERNAL_CALL_MovePosition(Rigidbody& self, const Vector3f& position) { self.MovePosition(position); }
void Rigidbody_INTERNAL_CALL_MoveRotation(Rigidbody& self, const Quaternionf& rot) { self.MoveRotation(rot); }
void Rigidbody_INTERNAL_CALL_Sleep(Rigidbody& self) { self.Sleep(); }
mono_byte Rigidbody_INTERNAL_CALL_IsSleeping(Rigidbody& self) { return self.IsSleeping(); }
void Rigidbody_INTERNAL_CALL_WakeUp(Rigidbody& self) { self.WakeUp(); }

mono_byte Rigidbody_INTERNAL_CALL_SweepTest(MonoObject* self, const Vector3f& direction, RaycastHit& hitInfo, float distance)
{
    hitInfo.collider = nullptr;
    Vector3f unit;
    if (!NormalizeQueryDirection(direction, unit))
        return false;
    Rigidbody& body = GetNativeObjectOrThrow<Rigidbody>(self);
    if (!body.SweepTest(unit, distance, hitInfo))
        return false;
    StoreHitColliderWrapper(hitInfo);
    return true;
}

MonoArray* Rigidbody_INTERNAL_CALL_SweepTestAll(MonoObject* self, const Vector3f& direction, float distance)
{
    Vector3f unit;
    if (!NormalizeQueryDirection(direction, unit))
        return EmptyHitArray();
    Rigidbody& body = GetNativeObjectOrThrow<Rigidbody>(self);
    return ToManaged(body.SweepTestAll(unit, distance));
}

// ---- VornaEngine.RaycastHit

void RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Collider* col, const Vector2f& uv, const Vector3f& point,
                                                       int32_t face, int32_t textureChannel, Vector2f& value)
{
    value = RaycastHit::CalculateRaycastTexCoord(col, uv, point, UInt32(face), textureChannel);
}

// ---- VornaEngine.PhysicMaterial

void PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* mat, ICallString name)
{
    // Produced as an allocation root of its own under kMemBaseObject.
    PhysicMaterial* material = static_cast<PhysicMaterial*>(PhysicMaterial::PRODUCE(kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return;
    Object::AllocateAndAssignInstanceID(material);
    material->Reset();
    material->SmartReset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    material->SetName(name.str != nullptr ? name.AsUTF8().c_str() : "");
    ConnectScriptingWrapper(mat, material);
}

// ---------------------------------------------------------------- Joint
Rigidbody* Joint_get_connectedBody(Joint& self) { return self.GetConnectedRigidbody(); }
void Joint_set_connectedBody(Joint& self, int32_t value) { self.SetConnectedBody(PPtr<Rigidbody>(value)); }
void Joint_INTERNAL_get_axis(Joint& self, Vector3f& value) { value = self.GetAxis(); }
void Joint_INTERNAL_set_axis(Joint& self, const Vector3f& value) { self.SetAxis(value); }
void Joint_INTERNAL_get_anchor(Joint& self, Vector3f& value) { value = self.GetAnchor(); }
void Joint_INTERNAL_set_anchor(Joint& self, const Vector3f& value) { self.SetAnchor(value); }
float Joint_get_breakForce(Joint& self) { return self.GetBreakForce(); }
void Joint_set_breakForce(Joint& self, float value) { self.SetBreakForce(value); }
float Joint_get_breakTorque(Joint& self) { return self.GetBreakTorque(); }
void Joint_set_breakTorque(Joint& self, float value) { self.SetBreakTorque(value); }

// ---------------------------------------------------------------- HingeJoint
void HingeJoint_INTERNAL_get_motor(HingeJoint& self, ScriptingJointMotor& value) { value = JointMotorToScripting(self.GetMotor()); }
void HingeJoint_INTERNAL_set_motor(HingeJoint& self, const ScriptingJointMotor& value)
{
    self.SetMotor(JointMotorFromScripting(value));
}
void HingeJoint_INTERNAL_get_limits(HingeJoint& self, JointLimits& value) { value = self.GetLimits(); }
void HingeJoint_INTERNAL_set_limits(HingeJoint& self, const JointLimits& value) { self.SetLimits(value); }
void HingeJoint_INTERNAL_get_spring(HingeJoint& self, JointSpring& value) { value = self.GetSpring(); }
void HingeJoint_INTERNAL_set_spring(HingeJoint& self, const JointSpring& value) { self.SetSpring(value); }
mono_byte HingeJoint_get_useMotor(HingeJoint& self) { return self.GetUseMotor(); }
void HingeJoint_set_useMotor(HingeJoint& self, mono_byte value) { self.SetUseMotor(value != 0); }
mono_byte HingeJoint_get_useLimits(HingeJoint& self) { return self.GetUseLimits(); }
void HingeJoint_set_useLimits(HingeJoint& self, mono_byte value) { self.SetUseLimits(value != 0); }
mono_byte HingeJoint_get_useSpring(HingeJoint& self) { return self.GetUseSpring(); }
void HingeJoint_set_useSpring(HingeJoint& self, mono_byte value) { self.SetUseSpring(value != 0); }
float HingeJoint_get_velocity(HingeJoint& self) { return self.GetVelocity(); }
float HingeJoint_get_angle(HingeJoint& self) { return self.GetAngle(); }

// ---------------------------------------------------------------- CharacterJoint
void CharacterJoint_INTERNAL_get_swingAxis(CharacterJoint& self, Vector3f& value) { value = self.GetSwingAxis(); }
void CharacterJoint_INTERNAL_set_swingAxis(CharacterJoint& self, const Vector3f& value) { self.SetSwingAxis(value); }
void CharacterJoint_INTERNAL_get_lowTwistLimit(CharacterJoint& self, SoftJointLimit& value) { value = self.GetLowTwistLimit(); }
void CharacterJoint_INTERNAL_set_lowTwistLimit(CharacterJoint& self, const SoftJointLimit& value) { self.SetLowTwistLimit(value); }
void CharacterJoint_INTERNAL_get_highTwistLimit(CharacterJoint& self, SoftJointLimit& value) { value = self.GetHighTwistLimit(); }
void CharacterJoint_INTERNAL_set_highTwistLimit(CharacterJoint& self, const SoftJointLimit& value) { self.SetHighTwistLimit(value); }
void CharacterJoint_INTERNAL_get_swing1Limit(CharacterJoint& self, SoftJointLimit& value) { value = self.GetSwing1Limit(); }
void CharacterJoint_INTERNAL_set_swing1Limit(CharacterJoint& self, const SoftJointLimit& value) { self.SetSwing1Limit(value); }
void CharacterJoint_INTERNAL_get_swing2Limit(CharacterJoint& self, SoftJointLimit& value) { value = self.GetSwing2Limit(); }
void CharacterJoint_INTERNAL_set_swing2Limit(CharacterJoint& self, const SoftJointLimit& value) { self.SetSwing2Limit(value); }
void CharacterJoint_INTERNAL_get_targetRotation(CharacterJoint& self, Quaternionf& value) { value = self.GetTargetRotation(); }
void CharacterJoint_INTERNAL_set_targetRotation(CharacterJoint& self, const Quaternionf& value) { self.SetTargetRotation(value); }
void CharacterJoint_INTERNAL_get_targetAngularVelocity(CharacterJoint& self, Vector3f& value) { value = self.GetTargetAngularVelocity(); }
void CharacterJoint_INTERNAL_set_targetAngularVelocity(CharacterJoint& self, const Vector3f& value) { self.SetTargetAngularVelocity(value); }
void CharacterJoint_INTERNAL_get_rotationDrive(CharacterJoint& self, JointDrive& value) { value = self.GetRotationDrive(); }
void CharacterJoint_INTERNAL_set_rotationDrive(CharacterJoint& self, const JointDrive& value) { self.SetRotationDrive(value); }

// ---------------------------------------------------------------- ConfigurableJoint
void ConfigurableJoint_INTERNAL_get_secondaryAxis(ConfigurableJoint& self, Vector3f& value) { value = self.GetSecondaryAxis(); }
void ConfigurableJoint_INTERNAL_set_secondaryAxis(ConfigurableJoint& self, const Vector3f& value) { self.SetSecondaryAxis(value); }
int32_t ConfigurableJoint_get_xMotion(ConfigurableJoint& self) { return self.GetXMotion(); }
void ConfigurableJoint_set_xMotion(ConfigurableJoint& self, int32_t value) { self.SetXMotion(value); }
int32_t ConfigurableJoint_get_yMotion(ConfigurableJoint& self) { return self.GetYMotion(); }
void ConfigurableJoint_set_yMotion(ConfigurableJoint& self, int32_t value) { self.SetYMotion(value); }
int32_t ConfigurableJoint_get_zMotion(ConfigurableJoint& self) { return self.GetZMotion(); }
void ConfigurableJoint_set_zMotion(ConfigurableJoint& self, int32_t value) { self.SetZMotion(value); }
int32_t ConfigurableJoint_get_angularXMotion(ConfigurableJoint& self) { return self.GetAngularXMotion(); }
void ConfigurableJoint_set_angularXMotion(ConfigurableJoint& self, int32_t value) { self.SetAngularXMotion(value); }
int32_t ConfigurableJoint_get_angularYMotion(ConfigurableJoint& self) { return self.GetAngularYMotion(); }
void ConfigurableJoint_set_angularYMotion(ConfigurableJoint& self, int32_t value) { self.SetAngularYMotion(value); }
int32_t ConfigurableJoint_get_angularZMotion(ConfigurableJoint& self) { return self.GetAngularZMotion(); }
void ConfigurableJoint_set_angularZMotion(ConfigurableJoint& self, int32_t value) { self.SetAngularZMotion(value); }
void ConfigurableJoint_INTERNAL_get_linearLimit(ConfigurableJoint& self, SoftJointLimit& value) { value = self.GetLinearLimit(); }
void ConfigurableJoint_INTERNAL_set_linearLimit(ConfigurableJoint& self, const SoftJointLimit& value) { self.SetLinearLimit(value); }
void ConfigurableJoint_INTERNAL_get_lowAngularXLimit(ConfigurableJoint& self, SoftJointLimit& value) { value = self.GetLowAngularXLimit(); }
void ConfigurableJoint_INTERNAL_set_lowAngularXLimit(ConfigurableJoint& self, const SoftJointLimit& value) { self.SetLowAngularXLimit(value); }
void ConfigurableJoint_INTERNAL_get_highAngularXLimit(ConfigurableJoint& self, SoftJointLimit& value) { value = self.GetHighAngularXLimit(); }
void ConfigurableJoint_INTERNAL_set_highAngularXLimit(ConfigurableJoint& self, const SoftJointLimit& value) { self.SetHighAngularXLimit(value); }
void ConfigurableJoint_INTERNAL_get_angularYLimit(ConfigurableJoint& self, SoftJointLimit& value) { value = self.GetAngularYLimit(); }
void ConfigurableJoint_INTERNAL_set_angularYLimit(ConfigurableJoint& self, const SoftJointLimit& value) { self.SetAngularYLimit(value); }
void ConfigurableJoint_INTERNAL_get_angularZLimit(ConfigurableJoint& self, SoftJointLimit& value) { value = self.GetAngularZLimit(); }
void ConfigurableJoint_INTERNAL_set_angularZLimit(ConfigurableJoint& self, const SoftJointLimit& value) { self.SetAngularZLimit(value); }
void ConfigurableJoint_INTERNAL_get_targetPosition(ConfigurableJoint& self, Vector3f& value) { value = self.GetTargetPosition(); }
void ConfigurableJoint_INTERNAL_set_targetPosition(ConfigurableJoint& self, const Vector3f& value) { self.SetTargetPosition(value); }
void ConfigurableJoint_INTERNAL_get_targetVelocity(ConfigurableJoint& self, Vector3f& value) { value = self.GetTargetVelocity(); }
void ConfigurableJoint_INTERNAL_set_targetVelocity(ConfigurableJoint& self, const Vector3f& value) { self.SetTargetVelocity(value); }
void ConfigurableJoint_INTERNAL_get_xDrive(ConfigurableJoint& self, JointDrive& value) { value = self.GetXDrive(); }
void ConfigurableJoint_INTERNAL_set_xDrive(ConfigurableJoint& self, const JointDrive& value) { self.SetXDrive(value); }
void ConfigurableJoint_INTERNAL_get_yDrive(ConfigurableJoint& self, JointDrive& value) { value = self.GetYDrive(); }
void ConfigurableJoint_INTERNAL_set_yDrive(ConfigurableJoint& self, const JointDrive& value) { self.SetYDrive(value); }
void ConfigurableJoint_INTERNAL_get_zDrive(ConfigurableJoint& self, JointDrive& value) { value = self.GetZDrive(); }
void ConfigurableJoint_INTERNAL_set_zDrive(ConfigurableJoint& self, const JointDrive& value) { self.SetZDrive(value); }
void ConfigurableJoint_INTERNAL_get_targetRotation(ConfigurableJoint& self, Quaternionf& value) { value = self.GetTargetRotation(); }
void ConfigurableJoint_INTERNAL_set_targetRotation(ConfigurableJoint& self, const Quaternionf& value) { self.SetTargetRotation(value); }
void ConfigurableJoint_INTERNAL_get_targetAngularVelocity(ConfigurableJoint& self, Vector3f& value) { value = self.GetTargetAngularVelocity(); }
void ConfigurableJoint_INTERNAL_set_targetAngularVelocity(ConfigurableJoint& self, const Vector3f& value) { self.SetTargetAngularVelocity(value); }
int32_t ConfigurableJoint_get_rotationDriveMode(ConfigurableJoint& self) { return self.GetRotationDriveMode(); }
void ConfigurableJoint_set_rotationDriveMode(ConfigurableJoint& self, int32_t value) { self.SetRotationDriveMode(value); }
void ConfigurableJoint_INTERNAL_get_angularXDrive(ConfigurableJoint& self, JointDrive& value) { value = self.GetAngularXDrive(); }
void ConfigurableJoint_INTERNAL_set_angularXDrive(ConfigurableJoint& self, const JointDrive& value) { self.SetAngularXDrive(value); }
void ConfigurableJoint_INTERNAL_get_angularYZDrive(ConfigurableJoint& self, JointDrive& value) { value = self.GetAngularYZDrive(); }
void ConfigurableJoint_INTERNAL_set_angularYZDrive(ConfigurableJoint& self, const JointDrive& value) { self.SetAngularYZDrive(value); }
void ConfigurableJoint_INTERNAL_get_slerpDrive(ConfigurableJoint& self, JointDrive& value) { value = self.GetSlerpDrive(); }
void ConfigurableJoint_INTERNAL_set_slerpDrive(ConfigurableJoint& self, const JointDrive& value) { self.SetSlerpDrive(value); }
int32_t ConfigurableJoint_get_projectionMode(ConfigurableJoint& self) { return self.GetProjectionMode(); }
void ConfigurableJoint_set_projectionMode(ConfigurableJoint& self, int32_t value) { self.SetProjectionMode(value); }
float ConfigurableJoint_get_projectionDistance(ConfigurableJoint& self) { return self.GetProjectionDistance(); }
void ConfigurableJoint_set_projectionDistance(ConfigurableJoint& self, float value) { self.SetProjectionDistance(value); }
float ConfigurableJoint_get_projectionAngle(ConfigurableJoint& self) { return self.GetProjectionAngle(); }
void ConfigurableJoint_set_projectionAngle(ConfigurableJoint& self, float value) { self.SetProjectionAngle(value); }
mono_byte ConfigurableJoint_get_configuredInWorldSpace(ConfigurableJoint& self) { return self.GetConfiguredInWorldSpace(); }
void ConfigurableJoint_set_configuredInWorldSpace(ConfigurableJoint& self, mono_byte value) { self.SetConfiguredInWorldSpace(value != 0); }
mono_byte ConfigurableJoint_get_swapBodies(ConfigurableJoint& self) { return self.GetSwapBodies(); }
void ConfigurableJoint_set_swapBodies(ConfigurableJoint& self, mono_byte value) { self.SetSwapBodies(value != 0); }

// ---------------------------------------------------------------- ConstantForce
void ConstantForce_INTERNAL_get_force(ConstantForce& self, Vector3f& value) { value = self.GetForce(); }
void ConstantForce_INTERNAL_set_force(ConstantForce& self, const Vector3f& value) { self.SetForce(value); }
void ConstantForce_INTERNAL_get_relativeForce(ConstantForce& self, Vector3f& value) { value = self.GetRelativeForce(); }
void ConstantForce_INTERNAL_set_relativeForce(ConstantForce& self, const Vector3f& value) { self.SetRelativeForce(value); }
void ConstantForce_INTERNAL_get_torque(ConstantForce& self, Vector3f& value) { value = self.GetTorque(); }
void ConstantForce_INTERNAL_set_torque(ConstantForce& self, const Vector3f& value) { self.SetTorque(value); }
void ConstantForce_INTERNAL_get_relativeTorque(ConstantForce& self, Vector3f& value) { value = self.GetRelativeTorque(); }
void ConstantForce_INTERNAL_set_relativeTorque(ConstantForce& self, const Vector3f& value) { self.SetRelativeTorque(value); }

// ---------------------------------------------------------------- PhysicMaterial
float PhysicMaterial_get_dynamicFriction(PhysicMaterial& self) { return self.GetDynamicFriction(); }
void PhysicMaterial_set_dynamicFriction(PhysicMaterial& self, float value) { self.SetDynamicFriction(value); }
float PhysicMaterial_get_staticFriction(PhysicMaterial& self) { return self.GetStaticFriction(); }
void PhysicMaterial_set_staticFriction(PhysicMaterial& self, float value) { self.SetStaticFriction(value); }
float PhysicMaterial_get_bounciness(PhysicMaterial& self) { return self.GetBounciness(); }
void PhysicMaterial_set_bounciness(PhysicMaterial& self, float value) { self.SetBounciness(value); }
void PhysicMaterial_INTERNAL_get_frictionDirection2(PhysicMaterial& self, Vector3f& value) { value = self.GetFrictionDirection2(); }
void PhysicMaterial_INTERNAL_set_frictionDirection2(PhysicMaterial& self, const Vector3f& value)
{
    self.SetFrictionDirection2(Vector3f(value.x, value.y, value.z));
}
float PhysicMaterial_get_dynamicFriction2(PhysicMaterial& self) { return self.GetDynamicFriction2(); }
void PhysicMaterial_set_dynamicFriction2(PhysicMaterial& self, float value) { self.SetDynamicFriction2(value); }
float PhysicMaterial_get_staticFriction2(PhysicMaterial& self) { return self.GetStaticFriction2(); }
void PhysicMaterial_set_staticFriction2(PhysicMaterial& self, float value) { self.SetStaticFriction2(value); }
int32_t PhysicMaterial_get_frictionCombine(PhysicMaterial& self) { return self.GetFrictionCombine(); }
void PhysicMaterial_set_frictionCombine(PhysicMaterial& self, int32_t value) { self.SetFrictionCombine(value); }
int32_t PhysicMaterial_get_bounceCombine(PhysicMaterial& self) { return self.GetBounceCombine(); }
void PhysicMaterial_set_bounceCombine(PhysicMaterial& self, int32_t value) { self.SetBounceCombine(value); }
