#pragma once
// Shared pieces of the curve tests: values of the three curve types built from one float (the
// components scaled by powers of two, so a vector or rotation curve evaluates to exactly the
// scaled float result), bitwise comparison, and the stand-in object whose stored form holds one
// curve of each type (registered in place of the "TextAsset" placeholder).
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"

inline float CurveTestValue(float v, float*) { return v; }
inline Vector3f CurveTestValue(float v, Vector3f*) { return Vector3f(v, 2.0f * v, -v); }
inline Quaternionf CurveTestValue(float v, Quaternionf*) { return Quaternionf(v, 2.0f * v, -v, 0.5f * v); }
template<class T>
T TestValue(float v)
{
    return CurveTestValue(v, static_cast<T*>(nullptr));
}

template<class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Equal component by component (0 and -0 alike).
template<class T>
bool SameValue(const T& a, const T& b)
{
    return a == b;
}

template<class T>
KeyframeTpl<T> TestKey(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    KeyframeTpl<T> key(time, TestValue<T>(value));
    key.inSlope = TestValue<T>(inSlope);
    key.outSlope = TestValue<T>(outSlope);
    return key;
}

namespace CurveTestClasses
{
// A stand-in asset holding a float, a position and a rotation curve, with a plain int after
// them to show that the fields after a damaged curve stay in step.
class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    AnimationCurve m_Float;
    KeyframeCurveVec3 m_Position;
    KeyframeCurveQuat m_Rotation;
    int m_After = 0;
};
}
