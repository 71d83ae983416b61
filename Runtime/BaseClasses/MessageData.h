#pragma once
// The argument of an engine message: the parameter code, one data word and,
// for controller-collider hits, the managed object prepared for scripts.
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct MonoObject;

// Parameter codes above the class-ID range.
enum MessageParameterCode
{
    kNoMessageParameter = 0,
    kIntMessageParameter = 100000,
    kBoolMessageParameter = 100001,
    kFloatMessageParameter = 100002,
    kControllerColliderHitMessageParameter = 100003,
    kCollisionMessageParameter = 100004,
    kVelocityChangeMessageParameter = 100005,
    kAnimatorMoveBuiltinMessageParameter = 100006
};

struct MessageData
{
    int type = 0;                           // the parameter code set by the sender
    intptr_t data = 0;                      // integer, truth value, float bits or a pointer (pointer-sized)
    MonoObject* scriptParameter = nullptr;  // 100003 only

    void SetInt(int value) { type = kIntMessageParameter; data = value; }
    void SetBool(bool value) { type = kBoolMessageParameter; data = value ? 1 : 0; }
    void SetFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        type = kFloatMessageParameter;
        data = intptr_t(bits);
    }
    // A record or an engine object; code is its parameter code (a class ID for objects).
    void SetPointer(const void* pointer, int code) { type = code; data = reinterpret_cast<intptr_t>(pointer); }

    int GetInt() const { return int(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        const uint32_t bits = uint32_t(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    void* GetPointer() const { return reinterpret_cast<void*>(data); }
};

// The root-motion record an animator sends with kAnimatorMoveBuiltin (parameter type 100006): the
// world delta of the position, the root's rotation, the gravity weight; a receiver that moves the
// body itself sets didApply.
struct AnimatorMoveRecord
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
    bool didApply = false;
};
