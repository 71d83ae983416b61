#include "Platform/PhysX/NxFoundation.h"

NxVec3 NxQuat::rotate(const NxVec3& v) const
{
    // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const NxVec3 u(x, y, z);
    const NxVec3 t = u.cross(v) * 2.0f;
    return v + t * w + u.cross(t);
}

NxVec3 NxQuat::rotateInverse(const NxVec3& v) const
{
    return NxQuat(-x, -y, -z, w).rotate(v);
}

NxQuat NxQuat::operator*(const NxQuat& q) const
{
    return NxQuat(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                  w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z);
}
