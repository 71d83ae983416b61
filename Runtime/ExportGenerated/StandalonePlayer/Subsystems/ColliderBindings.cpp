// The bodies of the NewDynamics internal calls of the spring joint and the colliders: the
// collider's own material, its single ray, the primitives' sizes, the mesh collider's mesh
// and the wheel's settings and ground hit.
#include <cstddef>
#include <cstring>
#include "NewDynamicsBindings.gen.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/PhysicsScriptingConversions.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// Forwards script calls on joints and colliders to the native objects; most bodies pass a single
// value straight through. A managed bool arrives as a byte that counts as true when it is not 0,
// an assigned object arrives as an instance ID wrapped in a PPtr, and structures cross by
// reference. Three calls do more: the material getter may create and store a material, the
// single-collider ray writes a managed wrapper into its hit, and the wheel hit is copied as raw
// words. That last copy rests on this assertion: sidewaysSlip is word 14, at byte 56, in both
// structures, so the words up to and including it fill 60 bytes.
static_assert(offsetof(ScriptingWheelHit, sidewaysSlip) == 14 * 4 && offsetof(WheelHit, sidewaysSlip) == 14 * 4,
              "the wheel hit's first 15 words cross as they are");

// ---------------------------------------------------------------- SpringJoint

float SpringJoint_get_spring(SpringJoint& self) { return self.GetSpring(); }
void SpringJoint_set_spring(SpringJoint& self, float value) { self.SetSpring(value); }
float SpringJoint_get_damper(SpringJoint& self) { return self.GetDamper(); }
void SpringJoint_set_damper(SpringJoint& self, float value) { self.SetDamper(value); }
float SpringJoint_get_minDistance(SpringJoint& self) { return self.GetMinDistance(); }
void SpringJoint_set_minDistance(SpringJoint& self, float value) { self.SetMinDistance(value); }
float SpringJoint_get_maxDistance(SpringJoint& self) { return self.GetMaxDistance(); }
void SpringJoint_set_maxDistance(SpringJoint& self, float value) { self.SetMaxDistance(value); }

// ---------------------------------------------------------------- Collider

mono_byte Collider_get_enabled(Collider& self) { return self.GetEnabled(); }
void Collider_set_enabled(Collider& self, mono_byte value) { self.SetEnabled(value != 0); }
Rigidbody* Collider_get_attachedRigidbody(Collider& self) { return self.GetRigidbody(); }
mono_byte Collider_get_isTrigger(Collider& self) { return self.GetIsTrigger(); }
void Collider_set_isTrigger(Collider& self, mono_byte value) { self.SetIsTrigger(value != 0); }

// The collider's own material: the one it owns already, else a copy of its material (or a new
// default one) owned by it, which it then keeps.
PhysicMaterial* Collider_get_material(Collider& self)
{
    // May be null when the collider has no material; the call below takes that case too, so there
    // is no early return.
    PhysicMaterial* material = self.GetMaterial();
    // The collider's instance ID names the owner. A material that already belongs to this ID comes
    // back as the same pointer, and that is what the comparison below relies on.
    PhysicMaterial* result = PhysicMaterial::GetInstantiatedMaterial(material, self.GetInstanceID());
    // Stores only when another object came back. The first read of a shared material therefore
    // changes the collider, while a second read finds its own material and neither copies nor
    // stores again. An ID of 0 stands for no material.
    if (result != material)
        self.SetMaterial(PPtr<PhysicMaterial>(result != nullptr ? result->GetInstanceID() : 0));
    return result;
}

// Assigns by ID and makes no copy, exactly like the sharedMaterial setter. A private copy comes
// into being later, when a script reads the material property and the assigned one is not owned by
// this collider.
void Collider_set_material(Collider& self, int32_t value) { self.SetMaterial(PPtr<PhysicMaterial>(value)); }
// Returns the assigned material without making a copy, so reading it never changes the collider,
// unlike Collider_get_material. Changes made through the result reach whatever else uses the same
// material.
PhysicMaterial* Collider_get_sharedMaterial(Collider& self) { return self.GetMaterial(); }
void Collider_set_sharedMaterial(Collider& self, int32_t value) { self.SetMaterial(PPtr<PhysicMaterial>(value)); }

Vector3f Collider_INTERNAL_CALL_ClosestPointOnBounds(Collider& self, const Vector3f& position)
{
    // The native method insists on an output for the squared distance. Scripts receive only the
    // point, so the value is dropped.
    float sqrDistance = 0.0f;
    return self.ClosestPointOnBounds(position, sqrDistance);
}

void Collider_INTERNAL_get_bounds(Collider& self, AABB& value) { value = self.GetBounds(); }

// Takes the raw managed object instead of a resolved collider, because the wrapper itself has to
// go into the hit. The price is that this body must resolve the native collider on its own.
mono_byte Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray& ray, RaycastHit& hitInfo, float distance)
{
    // Cleared before anything can fail, so the collider field is null both after a miss and when
    // the lookup on the next line raises.
    hitInfo.collider = nullptr;
    // Raises for a wrapper without a native collider, so the ray below always has an object to
    // work on.
    Collider& collider = GetNativeObjectOrThrow<Collider>(self);
    // The native ray fills the hit record. After a hit, the collider field is overwritten with the
    // bytes of the managed reference, so from then on it must not be read as a native pointer.
    if (!collider.Raycast(ray, distance, hitInfo))
        return false;
    // The calling wrapper itself, not a conversion of the native pointer.
    std::memcpy(&hitInfo.collider, &self, sizeof(self));
    return true;
}

// ---------------------------------------------------------------- primitives

void BoxCollider_INTERNAL_get_center(BoxCollider& self, Vector3f& value) { value = self.GetCenter(); }
void BoxCollider_INTERNAL_set_center(BoxCollider& self, const Vector3f& value) { self.SetCenter(value); }
void BoxCollider_INTERNAL_get_size(BoxCollider& self, Vector3f& value) { value = self.GetSize(); }
void BoxCollider_INTERNAL_set_size(BoxCollider& self, const Vector3f& value) { self.SetSize(value); }

void SphereCollider_INTERNAL_get_center(SphereCollider& self, Vector3f& value) { value = self.GetCenter(); }
void SphereCollider_INTERNAL_set_center(SphereCollider& self, const Vector3f& value) { self.SetCenter(value); }
float SphereCollider_get_radius(SphereCollider& self) { return self.GetRadius(); }
void SphereCollider_set_radius(SphereCollider& self, float value) { self.SetRadius(value); }

Mesh* MeshCollider_get_sharedMesh(MeshCollider& self) { return self.GetSharedMesh(); }
// The mesh comes as an instance ID, and 0 means none, as with the material.
void MeshCollider_set_sharedMesh(MeshCollider& self, int32_t value) { self.SetSharedMesh(PPtr<Mesh>(value)); }
mono_byte MeshCollider_get_convex(MeshCollider& self) { return self.GetConvex(); }
void MeshCollider_set_convex(MeshCollider& self, mono_byte value) { self.SetConvex(value != 0); }
mono_byte MeshCollider_get_smoothSphereCollisions(MeshCollider& self) { return self.GetSmoothSphereCollisions(); }
void MeshCollider_set_smoothSphereCollisions(MeshCollider& self, mono_byte value) { self.SetSmoothSphereCollisions(value != 0); }

void CapsuleCollider_INTERNAL_get_center(CapsuleCollider& self, Vector3f& value) { value = self.GetCenter(); }
void CapsuleCollider_INTERNAL_set_center(CapsuleCollider& self, const Vector3f& value) { self.SetCenter(value); }
float CapsuleCollider_get_radius(CapsuleCollider& self) { return self.GetRadius(); }
void CapsuleCollider_set_radius(CapsuleCollider& self, float value) { self.SetRadius(value); }
float CapsuleCollider_get_height(CapsuleCollider& self) { return self.GetHeight(); }
void CapsuleCollider_set_height(CapsuleCollider& self, float value) { self.SetHeight(value); }
int32_t CapsuleCollider_get_direction(CapsuleCollider& self) { return self.GetDirection(); }
void CapsuleCollider_set_direction(CapsuleCollider& self, int32_t value) { self.SetDirection(value); }

void RaycastCollider_INTERNAL_get_center(RaycastCollider& self, Vector3f& value) { value = self.GetCenter(); }
void RaycastCollider_INTERNAL_set_center(RaycastCollider& self, const Vector3f& value) { self.SetCenter(value); }
float RaycastCollider_get_length(RaycastCollider& self) { return self.GetLength(); }
void RaycastCollider_set_length(RaycastCollider& self, float value) { self.SetLength(value); }

// ---------------------------------------------------------------- WheelCollider

void WheelCollider_INTERNAL_get_center(WheelCollider& self, Vector3f& value) { value = self.GetCenter(); }
void WheelCollider_INTERNAL_set_center(WheelCollider& self, const Vector3f& value) { self.SetCenter(value); }
float WheelCollider_get_radius(WheelCollider& self) { return self.GetRadius(); }
void WheelCollider_set_radius(WheelCollider& self, float value) { self.SetRadius(value); }
float WheelCollider_get_suspensionDistance(WheelCollider& self) { return self.GetSuspensionDistance(); }
void WheelCollider_set_suspensionDistance(WheelCollider& self, float value) { self.SetSuspensionDistance(value); }
// Copies the whole spring into the caller's structure. A script that changes one member of that
// copy must pass the structure to the setter before the wheel sees it.
void WheelCollider_INTERNAL_get_suspensionSpring(WheelCollider& self, JointSpring& value) { value = self.GetSuspensionSpring(); }
void WheelCollider_INTERNAL_set_suspensionSpring(WheelCollider& self, const JointSpring& value) { self.SetSuspensionSpring(value); }
float WheelCollider_get_mass(WheelCollider& self) { return self.GetMass(); }
void WheelCollider_set_mass(WheelCollider& self, float value) { self.SetMass(value); }
// Both friction curves are copied out whole, like the suspension spring, so a changed curve has to
// be assigned back.
void WheelCollider_INTERNAL_get_forwardFriction(WheelCollider& self, WheelFrictionCurve& value) { value = self.GetForwardFriction(); }
void WheelCollider_INTERNAL_set_forwardFriction(WheelCollider& self, const WheelFrictionCurve& value) { self.SetForwardFriction(value); }
void WheelCollider_INTERNAL_get_sidewaysFriction(WheelCollider& self, WheelFrictionCurve& value) { value = self.GetSidewaysFriction(); }
void WheelCollider_INTERNAL_set_sidewaysFriction(WheelCollider& self, const WheelFrictionCurve& value) { self.SetSidewaysFriction(value); }
float WheelCollider_get_motorTorque(WheelCollider& self) { return self.GetMotorTorque(); }
void WheelCollider_set_motorTorque(WheelCollider& self, float value) { self.SetMotorTorque(value); }
float WheelCollider_get_brakeTorque(WheelCollider& self) { return self.GetBrakeTorque(); }
void WheelCollider_set_brakeTorque(WheelCollider& self, float value) { self.SetBrakeTorque(value); }
float WheelCollider_get_steerAngle(WheelCollider& self) { return self.GetSteerAngle(); }
void WheelCollider_set_steerAngle(WheelCollider& self, float value) { self.SetSteerAngle(value); }
mono_byte WheelCollider_get_isGrounded(WheelCollider& self) { return self.IsGrounded(); }
float WheelCollider_get_rpm(WheelCollider& self) { return self.GetRpm(); }

// Without ground the caller's record is left as it was.
mono_byte WheelCollider_GetGroundHit(WheelCollider& self, ScriptingWheelHit& hit)
{
    // The native call writes into a local record, which keeps the caller's structure untouched
    // until a contact is certain.
    WheelHit record;
    // Clears 48 bytes, the four vectors at the start of the record. The force, the slips and the
    // collider are not cleared here, so their values come from GetGroundHit when it reports a
    // contact.
    std::memset(static_cast<void*>(&record), 0, 12 * 4);
    if (!self.GetGroundHit(record))
        return false;
    // 60 bytes: 48 for the four vectors and 12 for the force and the two slips. The copy stops
    // before the collider, whose native pointer must not land in a managed reference field.
    std::memcpy(static_cast<void*>(&hit), &record, 15 * 4);
    // Set by name rather than by offset, so padding in front of the pointer does not matter.
    hit.collider = ObjectToScriptingObjectImpl2(record.collider);
    return true;
}
