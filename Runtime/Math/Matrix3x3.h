#pragma once
// 3x3 float matrix, column-major: element (row r, column c) is stored at r + 3c.
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }
    Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);
    // The upper-left 3x3 block.
    explicit Matrix3x3f(const Matrix4x4f& other);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& scale);
    Matrix3x3f& SetBasisRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Rotation about the unit vector axis by angle radians.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Rotation taking the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    // this = this * rhs.
    Matrix3x3f& operator*=(const Matrix3x3f& rhs);

    // Inverts through the general 4x4 inverse; a singular matrix becomes all zeros and false.
    bool Invert();
    // As Invert, then transposes.
    bool InvertTranspose();
    void Transpose();

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const { return MultiplyPoint3(v); }
};

inline Vector3f operator*(const Matrix3x3f& m, const Vector3f& v) { return m.MultiplyPoint3(v); }

// The rotation taking unit vector from onto unit vector to (half-turn when opposite).
void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// Columns x = up x view, y = view x x, z = view (all unit). Fails with identity when view or
// up x view is shorter than 0.00001, and fails with m unchanged when the basis is not orthonormal.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* m);
// Euler angles (radians, Z then X then Y about fixed axes) of a rotation matrix, each in
// [-0.0001, 2pi - 0.0001]; false at the poles (|m(1,2)| >= 0.999), where z is 0.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);
