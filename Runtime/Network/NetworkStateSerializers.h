#pragma once
// The state serializers of the components a network view can observe. Each reads or writes the
// component's state through the packer and returns the packer's changed flag.
class BitStreamPacker;
class Rigidbody;
class Transform;

// Local position (threshold 0.00001), local rotation (0.0001) and local scale (0.00001); a read
// sets all three in one step.
bool SerializeTransform(Transform& transform, BitStreamPacker& packer);
// Position, rotation, velocity and angular velocity (thresholds as for the transform).
bool SerializeRigidbody(Rigidbody& body, BitStreamPacker& packer);
