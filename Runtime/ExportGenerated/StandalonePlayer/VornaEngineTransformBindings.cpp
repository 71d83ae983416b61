// The bodies of VornaEngine.Transform's internal calls.
#include "VornaEngineTransformBindings.gen.h"

void Transform_INTERNAL_get_position(Transform& self, Vector3f& value)
{
    value = self.GetPosition();
}

void Transform_INTERNAL_set_position(Transform& self, const Vector3f& value)
{
    self.SetPosition(value);
}
