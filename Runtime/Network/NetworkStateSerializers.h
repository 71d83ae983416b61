#pragma once
// The state serializers of the components a network view can observe. Each reads or writes the
// component's state through the packer and returns the packer's changed flag.
class Animation;
class BitStreamPacker;
class MonoBehaviour;
class Rigidbody;
class Transform;
struct NetworkMessageInfo;

// Local position (threshold 0.00001), local rotation (0.0001) and local scale (0.00001); a read
// sets all three in one step.
bool SerializeTransform(Transform& transform, BitStreamPacker& packer);
// Position, rotation, velocity and angular velocity (thresholds as for the transform).
bool SerializeRigidbody(Rigidbody& body, BitStreamPacker& packer);
// Every animation state in order: enabled, weight (0.01) and time (0.01, sent as a float).
bool SerializeAnimation(Animation& animation, BitStreamPacker& packer);
// The script's "OnSerializeNetworkView"(stream, info) on an active game object's instance, with a
// managed stream that points to the packer for the duration of the call.
bool SerializeMono(MonoBehaviour& behaviour, BitStreamPacker& packer, const NetworkMessageInfo& info);
