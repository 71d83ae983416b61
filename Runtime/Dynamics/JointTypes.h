#pragma once
// The value types the joints (and the wheel's suspension) store and scripts exchange word by
// word, their conversion to the kit's descriptions, and the angle conversions at the kit's
// boundary (degrees on the engine side, radians on the kit's).
#include <cmath>
#include <limits>
#include "Platform/PhysX/NxJoint.h"

// Degrees to radians and back with pi rounded to float precision, in double arithmetic.
const double kJointPi = 3.1415927410125732;
inline float JointDeg2Rad(float degrees) { return float(double(degrees) / 360.0 * 2.0 * kJointPi); }
inline float JointRad2Deg(float radians) { return float(double(radians) * 0.5 / kJointPi * 360.0); }
// +infinity means "never breaks"; the kit takes the largest finite float for it.
inline float FiniteBreakLimit(float value)
{
    return value == std::numeric_limits<float>::infinity() ? kNxMaxReal : value;
}

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
        transfer.Transfer(targetPosition, "targetPosition");
    }
    bool operator==(const JointSpring& o) const
    {
        return spring == o.spring && damper == o.damper && targetPosition == o.targetPosition;
    }
    bool operator!=(const JointSpring& o) const { return !(*this == o); }
    // The target as an angle (radians on the kit's side).
    NxSpringDesc ToAngular() const
    {
        NxSpringDesc desc;
        desc.spring = spring;
        desc.damper = damper;
        desc.targetValue = JointDeg2Rad(targetPosition);
        return desc;
    }
};

struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity");
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin");
    }
    // The velocity in radians per second.
    NxMotorDesc ToAngular() const
    {
        NxMotorDesc desc;
        desc.velTarget = JointDeg2Rad(targetVelocity);
        desc.maxForce = force;
        desc.freeSpin = NxU32(freeSpin);
        return desc;
    }
};

// The hardness members are not stored in files; only scripts set them.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
    }
};

struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
    // The limit unchanged (linear) or in radians (angular).
    NxJointLimitSoftDesc ToKit(bool angular) const
    {
        NxJointLimitSoftDesc desc;
        desc.value = angular ? JointDeg2Rad(limit) : limit;
        desc.restitution = bounciness;
        desc.spring = spring;
        desc.damping = damper;
        return desc;
    }
};

// Version 2; a version-1 drive of mode 1 had no force limit and gets the largest float.
struct JointDrive
{
    int mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 0.0f;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode");
        transfer.Transfer(positionSpring, "positionSpring");
        transfer.Transfer(positionDamper, "positionDamper");
        transfer.Transfer(maximumForce, "maximumForce");
        if (transfer.IsOldVersion(1) && mode == 1)
            maximumForce = kNxMaxReal;
    }
    NxJointDriveDesc ToKit() const
    {
        NxJointDriveDesc desc;
        desc.driveType = NxU32(mode);
        desc.spring = positionSpring;
        desc.damping = positionDamper;
        desc.forceLimit = maximumForce;
        return desc;
    }
};
