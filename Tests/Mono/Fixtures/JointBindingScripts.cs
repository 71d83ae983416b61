// Scripts of the joint binding tests: each answers with a text the native test compares,
// exceptions as "<class>:<message>", numbers rounded to three places.
using System;
using System.Globalization;
using System.Reflection;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class JointCalls
    {
        // Shared with the other physics binding scripts.
        internal delegate string Step();

        internal static string Try(Step step)
        {
            try { return step(); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        internal static string Name(Object o) { return (object)o == null ? "null" : o.name; }
        internal static string F(float v) { return (Math.Round((double)v, 3) + 0.0).ToString("0.###", CultureInfo.InvariantCulture); }
        internal static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }

        static readonly FieldInfo s_FreeSpinWord =
            typeof(JointMotor).GetField("m_FreeSpin", BindingFlags.NonPublic | BindingFlags.Instance);

        // A motor whose third word is set whole; the answer shows the word read back.
        public static string Motor(HingeJoint hinge, int freeSpinWord)
        {
            object boxed = new JointMotor();
            s_FreeSpinWord.SetValue(boxed, freeSpinWord);
            JointMotor motor = (JointMotor)boxed;
            motor.targetVelocity = 90.0f;
            motor.force = 5.0f;
            hinge.motor = motor;
            JointMotor back = hinge.motor;
            return F(back.targetVelocity) + " " + F(back.force) + " " + (int)s_FreeSpinWord.GetValue(back) + " " + back.freeSpin;
        }

        public static string Hinge(HingeJoint hinge)
        {
            return Try(() => {
                JointLimits limits = new JointLimits();
                limits.min = 30.0f;
                limits.max = -30.0f;
                limits.maxHardness = 0.5f;
                hinge.limits = limits;
                JointSpring spring = new JointSpring();
                spring.spring = 2.0f;
                spring.targetPosition = 45.0f;
                hinge.spring = spring;
                hinge.useLimits = true;
                hinge.useSpring = true;
                return F(hinge.limits.min) + " " + F(hinge.limits.max) + " " + F(hinge.limits.maxHardness) + " " +
                       F(hinge.spring.targetPosition) + " " + hinge.useLimits + " " + hinge.useSpring + " " + hinge.useMotor +
                       " angle " + F(hinge.angle) + " " + F(hinge.velocity);
            });
        }

        // The members every joint has, on whichever joint class.
        public static string Common(Joint joint, Rigidbody body)
        {
            return Try(() => {
                joint.anchor = new Vector3(0, 2, 0);
                joint.axis = new Vector3(0, 0, 1);
                joint.breakForce = 10.0f;
                joint.breakTorque = float.PositiveInfinity;
                joint.connectedBody = body;
                return V(joint.anchor) + " / " + V(joint.axis) + " / " + F(joint.breakForce) + " " +
                       float.IsPositiveInfinity(joint.breakTorque) + " " + Name(joint.connectedBody);
            });
        }

        public static string ConnectedBody(Joint joint) { return Try(() => Name(joint.connectedBody)); }

        static string Q(Quaternion q) { return F(q.x) + " " + F(q.y) + " " + F(q.z) + " " + F(q.w); }

        public static string Character(CharacterJoint joint)
        {
            return Try(() => {
                joint.targetRotation = new Quaternion(0, 0, 0.6f, 0.8f);
                SoftJointLimit low = joint.lowTwistLimit;
                low.limit = 50.0f;
                low.bounciness = 0.5f;
                joint.lowTwistLimit = low;
                JointDrive drive = joint.rotationDrive;
                drive.maximumForce = 7.0f;
                joint.rotationDrive = drive;
                joint.swingAxis = new Vector3(0, 0, 1);
                return F(joint.lowTwistLimit.limit) + " " + F(joint.lowTwistLimit.bounciness) + " " + F(joint.highTwistLimit.limit) +
                       " " + F(joint.rotationDrive.positionSpring) + " " + F(joint.rotationDrive.maximumForce) + " / " +
                       Q(joint.targetRotation) + " / " + V(joint.swingAxis);
            });
        }

        // Through the base class's axis: the configurable joint's own axis operation runs.
        public static string Configurable(ConfigurableJoint joint)
        {
            return Try(() => {
                joint.configuredInWorldSpace = true;
                ((Joint)joint).axis = new Vector3(0, 0, 1);
                joint.xMotion = ConfigurableJointMotion.Locked;
                joint.angularXMotion = ConfigurableJointMotion.Limited;
                joint.rotationDriveMode = RotationDriveMode.Slerp;
                JointDrive drive = new JointDrive();
                drive.mode = JointDriveMode.Position;
                drive.positionSpring = 3.0f;
                joint.slerpDrive = drive;
                joint.projectionAngle = 10.0f;
                joint.targetPosition = new Vector3(1, 2, 3);
                return joint.xMotion + " " + joint.yMotion + " " + joint.angularXMotion + " " + joint.rotationDriveMode + " " +
                       joint.slerpDrive.mode + " " + F(joint.projectionAngle) + " " + V(joint.targetPosition) + " " +
                       joint.configuredInWorldSpace + " " + joint.swapBodies;
            });
        }
    }
}
