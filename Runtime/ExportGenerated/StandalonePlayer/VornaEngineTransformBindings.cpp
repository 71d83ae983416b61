// The bodies of VornaEngine.Transform's internal calls (the position ones are inline, in
// VornaEngineTransformInlineBindings.h): all forward to the Transform, LookAt and DetachChildren
// add logic of their own.
#include "VornaEngineTransformBindings.gen.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

void Transform_INTERNAL_get_localEulerAngles(Transform& self, Vector3f& value) { value = self.GetLocalEulerAngles(); }
void Transform_INTERNAL_set_localEulerAngles(Transform& self, const Vector3f& value) { self.SetLocalEulerAngles(value); }
void Transform_INTERNAL_get_rotation(Transform& self, Quaternionf& value) { value = self.GetRotation(); }
void Transform_INTERNAL_set_rotation(Transform& self, const Quaternionf& value) { self.SetRotationSafe(value); }
void Transform_INTERNAL_get_localRotation(Transform& self, Quaternionf& value) { value = self.GetLocalRotation(); }
void Transform_INTERNAL_set_localRotation(Transform& self, const Quaternionf& value) { self.SetLocalRotationSafe(value); }
void Transform_INTERNAL_get_localScale(Transform& self, Vector3f& value) { value = self.GetLocalScale(); }
void Transform_INTERNAL_set_localScale(Transform& self, const Vector3f& value) { self.SetLocalScale(value); }

Transform* Transform_get_parent(Transform& self) { return self.GetParent(); }

// Null and dead values mean no parent; a refusal of SetParent is not reported.
void Transform_set_parent(Transform& self, Transform* value) { self.SetParent(value, Transform::kWorldPositionStays); }

void Transform_INTERNAL_get_worldToLocalMatrix(Transform& self, Matrix4x4f& value) { value = self.GetWorldToLocalMatrix(); }
void Transform_INTERNAL_get_localToWorldMatrix(Transform& self, Matrix4x4f& value) { value = self.GetLocalToWorldMatrix(); }

// Forward along the direction to the target, up as close to worldUp as possible; when that
// has no answer (direction too short or parallel to up) the shortest turn of +Z onto the
// direction; a target at the transform's own position changes nothing.
void Transform_INTERNAL_CALL_LookAt(Transform& self, const Vector3f& worldPosition, const Vector3f& worldUp)
{
    const Vector3f p = self.GetPosition();
    const Vector3f d(worldPosition.x - p.x, worldPosition.y - p.y, worldPosition.z - p.z);
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    if (LookRotationToQuaternion(d, worldUp, &q))
    {
        self.SetRotationSafe(q);
        return;
    }
    const float length = Magnitude(d);
    if (length > 0.00001f)
    {
        Matrix3x3f m;
        FromToRotationMatrix(Vector3f(0.0f, 0.0f, 1.0f), d / length, m);
        MatrixToQuaternion(m, q);
        self.SetRotationSafe(q);
    }
}

void Transform_INTERNAL_CALL_TransformDirection(Transform& self, const Vector3f& direction, Vector3f& value)
{
    value = self.TransformDirection(direction);
}
void Transform_INTERNAL_CALL_InverseTransformDirection(Transform& self, const Vector3f& direction, Vector3f& value)
{
    value = self.InverseTransformDirection(direction);
}
void Transform_INTERNAL_CALL_TransformPoint(Transform& self, const Vector3f& position, Vector3f& value)
{
    value = self.TransformPoint(position);
}
void Transform_INTERNAL_CALL_InverseTransformPoint(Transform& self, const Vector3f& position, Vector3f& value)
{
    value = self.InverseTransformPoint(position);
}

Transform* Transform_get_root(Transform& self) { return &self.GetRoot(); }
int32_t Transform_get_childCount(Transform& self) { return self.GetChildrenCount(); }

// Detaches the children in their stored order; a child that SetParent refuses stays and the
// loop goes on with the next one, so it always ends.
void Transform_DetachChildren(Transform& self)
{
    int kept = 0;
    while (kept < self.GetChildrenCount())
    {
        Transform* child = self.GetChildPtr(kept);
        if (!child->SetParent(nullptr, Transform::kWorldPositionStays) || child->GetParent() == &self)
            ++kept;
    }
}

Transform* Transform_Find(Transform& self, ICallString name)
{
    return FindRelativeTransformWithPath(self, name.AsUTF8().c_str());
}

void Transform_INTERNAL_get_lossyScale(Transform& self, Vector3f& value) { value = self.GetWorldScaleLossy(); }

// The parent is required.
mono_byte Transform_IsChildOf(Transform& self, Transform* parent)
{
    if (parent == nullptr)
        RaiseNullExceptionObject(nullptr);
    return IsChildOrSameTransform(&self, parent) ? 1 : 0;
}

mono_byte Transform_get_hasChanged(Transform& self) { return self.GetChangedFlag() ? 1 : 0; }
void Transform_set_hasChanged(Transform& self, mono_byte value) { self.SetChangedFlag(value != 0); }

void Transform_INTERNAL_CALL_RotateAround(Transform& self, const Vector3f& axis, float angle) { self.RotateAroundSafe(axis, angle); }
void Transform_INTERNAL_CALL_RotateAroundLocal(Transform& self, const Vector3f& axis, float angle)
{
    self.RotateAroundLocalSafe(axis, angle);
}

Transform* Transform_GetChild(Transform& self, int32_t index)
{
    if (index < 0 || index >= self.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return self.GetChildPtr(index);
}

int32_t Transform_GetChildCount(Transform& self) { return self.GetChildrenCount(); }
