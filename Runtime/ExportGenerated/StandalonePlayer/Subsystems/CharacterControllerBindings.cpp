// The bodies of the NewDynamics internal calls of the character controller, and the managed
// ControllerColliderHit that its moves hand to "OnControllerColliderHit".
#include "NewDynamicsBindings.gen.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/PhysicsScriptingConversions.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Looks the field up by name and skips it silently when the class has none, so a renamed managed
// field shows up as a default value and not as an error. The value follows Mono's rule: the
// address of the data for a value type, the object pointer itself for a reference.
void SetControllerHitField(MonoObject* instance, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(instance, field, value);
}
}

// Builds the managed hit for one contact. The result is null when the managed class was not found
// or the object could not be created, so a caller has to test it before passing it to a script.
MonoObject* ControllerColliderHitToScripting(CharacterController& controller, const ControllerHitRecord& hit)
{
    MonoClass* klass = GetCommonScriptingClasses().controllerColliderHit;
    if (klass == nullptr)
        return nullptr;
    // A new instance without its constructor, filled field by field in the record's order.
    MonoObject* instance = mono_object_new(mono_domain_get(), klass);
    if (instance == nullptr)
        return nullptr;
    // Local copies are needed because the record is const while the field setter takes a plain
    // void pointer. Mono copies the values into the object, so the locals may end with this call.
    Vector3f point = hit.point, normal = hit.normal, direction = hit.moveDirection;
    float length = hit.moveLength;
    int32_t push = 0;
    // The controller and the collider are references, so their managed objects are passed
    // directly. The fields from the point onwards are value types and are passed by address;
    // mixing up the two forms would store garbage in the object.
    SetControllerHitField(instance, klass, "m_Controller", ObjectToScriptingObjectImpl2(&controller));
    SetControllerHitField(instance, klass, "m_Collider", ObjectToScriptingObjectImpl2(hit.collider));
    SetControllerHitField(instance, klass, "m_Point", &point);
    SetControllerHitField(instance, klass, "m_Normal", &normal);
    SetControllerHitField(instance, klass, "m_MoveDirection", &direction);
    SetControllerHitField(instance, klass, "m_MoveLength", &length);
    // Every new hit starts with a push of 0; nothing is read from the record for it.
    SetControllerHitField(instance, klass, "m_Push", &push);
    return instance;
}

// ---------------------------------------------------------------- CharacterController

mono_byte CharacterController_INTERNAL_CALL_SimpleMove(CharacterController& self, const Vector3f& speed)
{
    return self.SimpleMove(speed);
}
int32_t CharacterController_INTERNAL_CALL_Move(CharacterController& self, const Vector3f& motion) { return self.Move(motion); }
mono_byte CharacterController_get_isGrounded(CharacterController& self) { return self.IsGrounded(); }
// The vector goes back through the reference parameter and not as a return value, as with the
// centre below.
void CharacterController_INTERNAL_get_velocity(CharacterController& self, Vector3f& value) { value = self.GetVelocity(); }
int32_t CharacterController_get_collisionFlags(CharacterController& self) { return self.GetCollisionFlags(); }
float CharacterController_get_radius(CharacterController& self) { return self.GetRadius(); }
void CharacterController_set_radius(CharacterController& self, float value) { self.SetRadius(value); }
float CharacterController_get_height(CharacterController& self) { return self.GetHeight(); }
void CharacterController_set_height(CharacterController& self, float value) { self.SetHeight(value); }
void CharacterController_INTERNAL_get_center(CharacterController& self, Vector3f& value) { value = self.GetCenter(); }
void CharacterController_INTERNAL_set_center(CharacterController& self, const Vector3f& value) { self.SetCenter(value); }
float CharacterController_get_slopeLimit(CharacterController& self) { return self.GetSlopeLimit(); }
void CharacterController_set_slopeLimit(CharacterController& self, float value) { self.SetSlopeLimit(value); }
float CharacterController_get_stepOffset(CharacterController& self) { return self.GetStepOffset(); }
void CharacterController_set_stepOffset(CharacterController& self, float value) { self.SetStepOffset(value); }
mono_byte CharacterController_get_detectCollisions(CharacterController& self) { return self.GetDetectCollisions(); }
void CharacterController_set_detectCollisions(CharacterController& self, mono_byte value) { self.SetDetectCollisions(value != 0); }
