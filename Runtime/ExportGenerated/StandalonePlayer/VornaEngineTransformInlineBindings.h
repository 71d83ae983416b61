#pragma once
// The bodies of VornaEngine.Transform's position calls, inline so that each generated entry
// point carries its body: scripts read and write positions every frame.
#include "Runtime/Graphics/Transform.h"

inline void Transform_INTERNAL_get_position(Transform& self, Vector3f& value) { value = self.GetPosition(); }
inline void Transform_INTERNAL_set_position(Transform& self, const Vector3f& value) { self.SetPosition(value); }
inline void Transform_INTERNAL_get_localPosition(Transform& self, Vector3f& value) { value = self.GetLocalPosition(); }
inline void Transform_INTERNAL_set_localPosition(Transform& self, const Vector3f& value)
{
    self.SetLocalPosition(value);
}
