using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // The joints' value types, word for word as the native side stores them.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }

    // The third word holds free spin as a 16-bit boolean in its low half.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointMotor
    {
        private float m_TargetVelocity;
        private float m_Force;
        private int m_FreeSpin;

        public float targetVelocity { get { return m_TargetVelocity; } set { m_TargetVelocity = value; } }
        public float force { get { return m_Force; } set { m_Force = value; } }
        public bool freeSpin { get { return (short)m_FreeSpin != 0; } set { m_FreeSpin = value ? 1 : 0; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointLimits
    {
        private float m_Min;
        private float m_MinBounce;
        private float m_MinHardness;
        private float m_Max;
        private float m_MaxBounce;
        private float m_MaxHardness;

        public float min { get { return m_Min; } set { m_Min = value; } }
        public float minBounce { get { return m_MinBounce; } set { m_MinBounce = value; } }
        public float minHardness { get { return m_MinHardness; } set { m_MinHardness = value; } }
        public float max { get { return m_Max; } set { m_Max = value; } }
        public float maxBounce { get { return m_MaxBounce; } set { m_MaxBounce = value; } }
        public float maxHardness { get { return m_MaxHardness; } set { m_MaxHardness = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct SoftJointLimit
    {
        public float limit;
        public float bounciness;
        public float spring;
        public float damper;
    }

    public enum JointDriveMode { None = 0, Position = 1, Velocity = 2, PositionAndVelocity = 3 }
    public enum ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 }
    public enum RotationDriveMode { XYAndZ = 0, Slerp = 1 }
    public enum JointProjectionMode { None = 0, PositionOnly = 1, PositionAndRotation = 2 }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointDrive
    {
        public JointDriveMode mode;
        public float positionSpring;
        public float positionDamper;
        public float maximumForce;
    }

    public partial class Joint : Component
    {
        public Vector3 axis
        {
            get { Vector3 value; INTERNAL_get_axis(out value); return value; }
            set { INTERNAL_set_axis(ref value); }
        }
        public Vector3 anchor
        {
            get { Vector3 value; INTERNAL_get_anchor(out value); return value; }
            set { INTERNAL_set_anchor(ref value); }
        }
    }

    public sealed partial class HingeJoint : Joint
    {
        public JointMotor motor
        {
            get { JointMotor value; INTERNAL_get_motor(out value); return value; }
            set { INTERNAL_set_motor(ref value); }
        }
        public JointLimits limits
        {
            get { JointLimits value; INTERNAL_get_limits(out value); return value; }
            set { INTERNAL_set_limits(ref value); }
        }
        public JointSpring spring
        {
            get { JointSpring value; INTERNAL_get_spring(out value); return value; }
            set { INTERNAL_set_spring(ref value); }
        }
    }

    public class FixedJoint : Joint {}

    public sealed partial class SpringJoint : Joint {}

    public partial class CharacterJoint : Joint
    {
        public Vector3 swingAxis
        {
            get { Vector3 value; INTERNAL_get_swingAxis(out value); return value; }
            set { INTERNAL_set_swingAxis(ref value); }
        }
        public SoftJointLimit lowTwistLimit
        {
            get { SoftJointLimit value; INTERNAL_get_lowTwistLimit(out value); return value; }
            set { INTERNAL_set_lowTwistLimit(ref value); }
        }
        public SoftJointLimit highTwistLimit
        {
            get { SoftJointLimit value; INTERNAL_get_highTwistLimit(out value); return value; }
            set { INTERNAL_set_highTwistLimit(ref value); }
        }
        public SoftJointLimit swing1Limit
        {
            get { SoftJointLimit value; INTERNAL_get_swing1Limit(out value); return value; }
            set { INTERNAL_set_swing1Limit(ref value); }
        }
        public SoftJointLimit swing2Limit
        {
            get { SoftJointLimit value; INTERNAL_get_swing2Limit(out value); return value; }
            set { INTERNAL_set_swing2Limit(ref value); }
        }
        public Quaternion targetRotation
        {
            get { Quaternion value; INTERNAL_get_targetRotation(out value); return value; }
            set { INTERNAL_set_targetRotation(ref value); }
        }
        public Vector3 targetAngularVelocity
        {
            get { Vector3 value; INTERNAL_get_targetAngularVelocity(out value); return value; }
            set { INTERNAL_set_targetAngularVelocity(ref value); }
        }
        public JointDrive rotationDrive
        {
            get { JointDrive value; INTERNAL_get_rotationDrive(out value); return value; }
            set { INTERNAL_set_rotationDrive(ref value); }
        }
    }

    public partial class ConfigurableJoint : Joint
    {
        public Vector3 secondaryAxis
        {
            get { Vector3 value; INTERNAL_get_secondaryAxis(out value); return value; }
            set { INTERNAL_set_secondaryAxis(ref value); }
        }
        public SoftJointLimit linearLimit
        {
            get { SoftJointLimit value; INTERNAL_get_linearLimit(out value); return value; }
            set { INTERNAL_set_linearLimit(ref value); }
        }
        public SoftJointLimit lowAngularXLimit
        {
            get { SoftJointLimit value; INTERNAL_get_lowAngularXLimit(out value); return value; }
            set { INTERNAL_set_lowAngularXLimit(ref value); }
        }
        public SoftJointLimit highAngularXLimit
        {
            get { SoftJointLimit value; INTERNAL_get_highAngularXLimit(out value); return value; }
            set { INTERNAL_set_highAngularXLimit(ref value); }
        }
        public SoftJointLimit angularYLimit
        {
            get { SoftJointLimit value; INTERNAL_get_angularYLimit(out value); return value; }
            set { INTERNAL_set_angularYLimit(ref value); }
        }
        public SoftJointLimit angularZLimit
        {
            get { SoftJointLimit value; INTERNAL_get_angularZLimit(out value); return value; }
            set { INTERNAL_set_angularZLimit(ref value); }
        }
        public Vector3 targetPosition
        {
            get { Vector3 value; INTERNAL_get_targetPosition(out value); return value; }
            set { INTERNAL_set_targetPosition(ref value); }
        }
        public Vector3 targetVelocity
        {
            get { Vector3 value; INTERNAL_get_targetVelocity(out value); return value; }
            set { INTERNAL_set_targetVelocity(ref value); }
        }
        public JointDrive xDrive
        {
            get { JointDrive value; INTERNAL_get_xDrive(out value); return value; }
            set { INTERNAL_set_xDrive(ref value); }
        }
        public JointDrive yDrive
        {
            get { JointDrive value; INTERNAL_get_yDrive(out value); return value; }
            set { INTERNAL_set_yDrive(ref value); }
        }
        public JointDrive zDrive
        {
            get { JointDrive value; INTERNAL_get_zDrive(out value); return value; }
            set { INTERNAL_set_zDrive(ref value); }
        }
        public Quaternion targetRotation
        {
            get { Quaternion value; INTERNAL_get_targetRotation(out value); return value; }
            set { INTERNAL_set_targetRotation(ref value); }
        }
        public Vector3 targetAngularVelocity
        {
            get { Vector3 value; INTERNAL_get_targetAngularVelocity(out value); return value; }
            set { INTERNAL_set_targetAngularVelocity(ref value); }
        }
        public JointDrive angularXDrive
        {
            get { JointDrive value; INTERNAL_get_angularXDrive(out value); return value; }
            set { INTERNAL_set_angularXDrive(ref value); }
        }
        public JointDrive angularYZDrive
        {
            get { JointDrive value; INTERNAL_get_angularYZDrive(out value); return value; }
            set { INTERNAL_set_angularYZDrive(ref value); }
        }
        public JointDrive slerpDrive
        {
            get { JointDrive value; INTERNAL_get_slerpDrive(out value); return value; }
            set { INTERNAL_set_slerpDrive(ref value); }
        }
    }
}
