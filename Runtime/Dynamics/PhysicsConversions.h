#pragma once
// Conversions between the engine's vectors and rotations and the kit's.
#include "Platform/PhysX/NxFoundation.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline NxVec3 ToNx(const Vector3f& v) { return NxVec3(v.x, v.y, v.z); }
inline NxQuat ToNx(const Quaternionf& q) { return NxQuat(q.x, q.y, q.z, q.w); }
inline Vector3f FromNx(const NxVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromNx(const NxQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
