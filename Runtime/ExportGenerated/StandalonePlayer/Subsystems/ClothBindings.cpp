// The bodies of the NewDynamics internal calls of the cloths and the cloth renderer: the
// parameters, the whole vertex and normal buffers, attachments to colliders that may be null and
// the skinning coefficients with their count check.
#include <cstring>
#include "NewDynamicsBindings.gen.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

// RecordsToManaged copies these records byte by byte, and the coefficient setter reads a managed
// array as if it held them. Both need the native and managed sizes to agree, so a field added on
// one side must be added on the other. The assertion checks only the native side.
static_assert(sizeof(ClothConstrainCoefficients) == 16, "one managed ClothSkinningCoefficient per record");

namespace
{
// count records of size bytes as a new managed array (null only when the class is missing).
MonoArray* RecordsToManaged(const void* data, size_t count, size_t size, MonoClass* klass)
{
    // A count of 0 still gives a real, empty array further down, so a script sees null only for a
    // failure and not for a cloth without data.
    if (klass == nullptr)
        return nullptr;
    // Mono takes the element size from the class, while the copy below uses the size argument. The
    // two must be equal, or the copy would run past the array or leave part of it unfilled.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    // The copy is skipped for a count of 0 because the data pointer may then be null, which memcpy
    // does not allow even for zero bytes. For 100 vectors of 12 bytes it moves 1200 bytes.
    if (array != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<char>(array), data, count * size);
    return array;
}

// A whole buffer as a managed Vector3 array; a buffer without storage gives an empty one.
MonoArray* BufferToManaged(const dynamic_array<Vector3f>& buffer)
{
    // The size alone is not trusted: a buffer may report elements while its data pointer is null,
    // and copying that many would read from null.
    const size_t count = buffer.data() != nullptr ? buffer.size() : 0;
    return RecordsToManaged(buffer.data(), count, sizeof(Vector3f), GetCommonScriptingClasses().vector3);
}
}  // namespace

// ---------------------------------------------------------------- Cloth

float Cloth_get_bendingStiffness(Cloth& self) { return self.GetBendingStiffness(); }
void Cloth_set_bendingStiffness(Cloth& self, float value) { self.SetBendingStiffness(value); }
float Cloth_get_stretchingStiffness(Cloth& self) { return self.GetStretchingStiffness(); }
void Cloth_set_stretchingStiffness(Cloth& self, float value) { self.SetStretchingStiffness(value); }
float Cloth_get_damping(Cloth& self) { return self.GetDamping(); }
void Cloth_set_damping(Cloth& self, float value) { self.SetDamping(value); }
float Cloth_get_thickness(Cloth& self) { return self.GetThickness(); }
void Cloth_set_thickness(Cloth& self, float value) { self.SetThickness(value); }
void Cloth_INTERNAL_get_externalAcceleration(Cloth& self, Vector3f& value) { value = self.GetExternalAcceleration(); }
void Cloth_INTERNAL_set_externalAcceleration(Cloth& self, const Vector3f& value) { self.SetExternalAcceleration(value); }
void Cloth_INTERNAL_get_randomAcceleration(Cloth& self, Vector3f& value) { value = self.GetRandomAcceleration(); }
void Cloth_INTERNAL_set_randomAcceleration(Cloth& self, const Vector3f& value) { self.SetRandomAcceleration(value); }
mono_byte Cloth_get_useGravity(Cloth& self) { return self.GetUseGravity(); }
void Cloth_set_useGravity(Cloth& self, mono_byte value) { self.SetUseGravity(value != 0); }
mono_byte Cloth_get_selfCollision(Cloth& self) { return self.GetSelfCollision(); }
void Cloth_set_selfCollision(Cloth& self, mono_byte value) { self.SetSelfCollision(value != 0); }
mono_byte Cloth_get_enabled(Cloth& self) { return self.GetEnabled(); }
// The override of the actual class (Cloth's or SkinnedCloth's).
void Cloth_set_enabled(Cloth& self, mono_byte value) { self.SetEnabled(value != 0); }
// Each read allocates a new array and copies the whole buffer. Scripts should keep the result
// instead of reading the property inside a loop, and changes to the array do not reach the cloth.
MonoArray* Cloth_get_vertices(Cloth& self) { return BufferToManaged(self.GetVertices()); }
MonoArray* Cloth_get_normals(Cloth& self) { return BufferToManaged(self.GetNormals()); }

// ---------------------------------------------------------------- InteractiveCloth

Mesh* InteractiveCloth_get_mesh(InteractiveCloth& self) { return self.GetMesh(); }
// The mesh arrives as an integer and is wrapped in a PPtr, so this binding does not resolve it to
// a pointer. The getter, in contrast, returns a Mesh pointer.
void InteractiveCloth_set_mesh(InteractiveCloth& self, int32_t value) { self.SetMesh(PPtr<Mesh>(value)); }
float InteractiveCloth_get_friction(InteractiveCloth& self) { return self.GetFriction(); }
void InteractiveCloth_set_friction(InteractiveCloth& self, float value) { self.SetFriction(value); }
float InteractiveCloth_get_density(InteractiveCloth& self) { return self.GetDensity(); }
void InteractiveCloth_set_density(InteractiveCloth& self, float value) { self.SetDensity(value); }
float InteractiveCloth_get_pressure(InteractiveCloth& self) { return self.GetPressure(); }
void InteractiveCloth_set_pressure(InteractiveCloth& self, float value) { self.SetPressure(value); }
float InteractiveCloth_get_collisionResponse(InteractiveCloth& self) { return self.GetCollisionResponse(); }
void InteractiveCloth_set_collisionResponse(InteractiveCloth& self, float value) { self.SetCollisionResponse(value); }
float InteractiveCloth_get_tearFactor(InteractiveCloth& self) { return self.GetTearFactor(); }
void InteractiveCloth_set_tearFactor(InteractiveCloth& self, float value) { self.SetTearFactor(value); }
float InteractiveCloth_get_attachmentTearFactor(InteractiveCloth& self) { return self.GetAttachmentTearFactor(); }
void InteractiveCloth_set_attachmentTearFactor(InteractiveCloth& self, float value) { self.SetAttachmentTearFactor(value); }
float InteractiveCloth_get_attachmentResponse(InteractiveCloth& self) { return self.GetAttachmentResponse(); }
void InteractiveCloth_set_attachmentResponse(InteractiveCloth& self, float value) { self.SetAttachmentResponse(value); }
mono_byte InteractiveCloth_get_isTeared(InteractiveCloth& self) { return self.GetIsTorn(); }
void InteractiveCloth_INTERNAL_CALL_AddForceAtPosition(InteractiveCloth& self, const Vector3f& force,
                                                        const Vector3f& position, float radius, int32_t mode)
{
    self.AddForceAtPosition(force, position, radius, mode);
}

// The collider is resolved first and may be null; self raises when it does not resolve.
void InteractiveCloth_AttachToCollider(MonoObject* self, Collider* collider, mono_byte tearable, mono_byte twoWayInteraction)
{
    GetNativeObjectOrThrow<InteractiveCloth>(self).AttachToCollider(collider, tearable != 0, twoWayInteraction != 0);
}

// Treats its arguments as the attach call does: a null collider is passed on to the cloth, and
// only a missing cloth raises.
void InteractiveCloth_DetachFromCollider(MonoObject* self, Collider* collider)
{
    GetNativeObjectOrThrow<InteractiveCloth>(self).DetachFromCollider(collider);
}

// ---------------------------------------------------------------- SkinnedCloth

MonoArray* SkinnedCloth_get_coefficients(SkinnedCloth& self)
{
    const SkinnedCloth::CoefficientArray& records = self.GetCoefficients();
    // Uses the same rule as BufferToManaged: records without storage count as none, which gives an
    // empty array.
    const size_t count = records.data() != nullptr ? records.size() : 0;
    // The element class is looked up by name on each read. If it is not found, the property
    // returns null.
    return RecordsToManaged(records.data(), count, sizeof(ClothConstrainCoefficients),
                            GetMonoManager().GetEngineClass("ClothSkinningCoefficient"));
}

// Replaces all coefficients at once or none. A null array counts as 0 entries, so it is accepted
// only by a cloth that has no coefficients.
void SkinnedCloth_set_coefficients(MonoObject* self, MonoArray* value)
{
    const size_t count = value != nullptr ? GetScriptingArraySize(value) : 0;
    // The cloth is resolved before the counts are compared, so a missing native object raises and
    // does not end in the count error.
    SkinnedCloth& cloth = GetNativeObjectOrThrow<SkinnedCloth>(self);
    // SetCoefficients receives a pointer without a length, so this comparison is what ties the
    // array to the cloth's own count. With 100 coefficients in the cloth, an array of 99 logs the
    // error and leaves the old values in place.
    if (count != cloth.GetCoefficients().size())
    {
        ErrorString("Number of coefficients must match number of vertices!");
        return;
    }
    // With a count of 0 the array itself may be null, so its data pointer is not taken and null is
    // passed instead.
    cloth.SetCoefficients(count != 0 ? GetScriptingArrayData<ClothConstrainCoefficients>(value) : nullptr);
}

float SkinnedCloth_get_worldVelocityScale(SkinnedCloth& self) { return self.GetWorldVelocityScale(); }
void SkinnedCloth_set_worldVelocityScale(SkinnedCloth& self, float value) { self.SetWorldVelocityScale(value); }
float SkinnedCloth_get_worldAccelerationScale(SkinnedCloth& self) { return self.GetWorldAccelerationScale(); }
void SkinnedCloth_set_worldAccelerationScale(SkinnedCloth& self, float value) { self.SetWorldAccelerationScale(value); }
void SkinnedCloth_SetEnabledFading(SkinnedCloth& self, mono_byte enabled, float interpolationTime)
{
    self.SetEnabledFading(enabled != 0, interpolationTime);
}

// ---------------------------------------------------------------- ClothRenderer

mono_byte ClothRenderer_get_pauseWhenNotVisible(ClothRenderer& self) { return self.GetPauseWhenNotVisible(); }
void ClothRenderer_set_pauseWhenNotVisible(ClothRenderer& self, mono_byte value) { self.SetPauseWhenNotVisible(value != 0); }
