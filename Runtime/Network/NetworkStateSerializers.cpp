#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/BitStreamPacker.h"

namespace
{
const float kStatePositionDelta = 0.00001f;
const float kStateRotationDelta = 0.0001f;
}  // namespace

bool SerializeTransform(Transform& transform, BitStreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kStatePositionDelta);
    packer.Serialize(rotation, kStateRotationDelta);
    packer.Serialize(scale, kStatePositionDelta);
    if (packer.IsReading())
        transform.SetLocalTRS(position, rotation, scale);
    return packer.HasChanged();
}

bool SerializeRigidbody(Rigidbody& body, BitStreamPacker& packer)
{
    // A value the stream lacks keeps the body's current one.
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, kStatePositionDelta);
    packer.Serialize(rotation, kStateRotationDelta);
    packer.Serialize(velocity, kStatePositionDelta);
    packer.Serialize(angularVelocity, kStatePositionDelta);
    if (packer.IsReading())
    {
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angularVelocity);
    }
    return packer.HasChanged();
}
