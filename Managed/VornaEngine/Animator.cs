using System.Runtime.InteropServices;

namespace VornaEngine
{
    // The controller asset an animator plays.
    public partial class RuntimeAnimatorController : Object {}

    // The weights of a target match: per position axis and of the rotation.
    [StructLayout(LayoutKind.Sequential)]
    public struct MatchTargetWeightMask
    {
        private Vector3 m_PositionXYZWeight;
        private float m_RotationWeight;
        public MatchTargetWeightMask(Vector3 positionXYZWeight, float rotationWeight)
        {
            m_PositionXYZWeight = positionXYZWeight;
            m_RotationWeight = rotationWeight;
        }
        public Vector3 positionXYZWeight { get { return m_PositionXYZWeight; } set { m_PositionXYZWeight = value; } }
        public float rotationWeight { get { return m_RotationWeight; } set { m_RotationWeight = value; } }
    }

    // The four IK goals of a human.
    public enum AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 }

    // The body parts a target match or SetTarget can aim at.
    public enum AvatarTarget { Root = 0, Body = 1, LeftFoot = 2, RightFoot = 3, LeftHand = 4, RightHand = 5 }

    // The component that plays a controller through an avatar; its calls are internal, and the
    // members here choose among them: parameter setters and getters by name or hash, the root,
    // body, IK and look-at values passed by reference, and target matching.
    public sealed partial class Animator : Behaviour
    {
        public Vector3 rootPosition
        {
            get { Vector3 value; INTERNAL_get_rootPosition(out value); return value; }
            set { INTERNAL_set_rootPosition(ref value); }
        }
        public Quaternion rootRotation
        {
            get { Quaternion value; INTERNAL_get_rootRotation(out value); return value; }
            set { INTERNAL_set_rootRotation(ref value); }
        }
        public Vector3 bodyPosition
        {
            get { Vector3 value; INTERNAL_get_bodyPosition(out value); return value; }
            set { INTERNAL_set_bodyPosition(ref value); }
        }
        public Quaternion bodyRotation
        {
            get { Quaternion value; INTERNAL_get_bodyRotation(out value); return value; }
            set { INTERNAL_set_bodyRotation(ref value); }
        }
        public Vector3 GetIKPosition(AvatarIKGoal goal) { return GetIKPosition((int)goal); }
        public void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { INTERNAL_CALL_SetIKPosition((int)goal, ref goalPosition); }
        public Quaternion GetIKRotation(AvatarIKGoal goal) { return GetIKRotation((int)goal); }
        public void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation) { INTERNAL_CALL_SetIKRotation((int)goal, ref goalRotation); }
        public float GetIKPositionWeight(AvatarIKGoal goal) { return GetIKPositionWeight((int)goal); }
        public void SetIKPositionWeight(AvatarIKGoal goal, float value) { SetIKPositionWeight((int)goal, value); }
        public float GetIKRotationWeight(AvatarIKGoal goal) { return GetIKRotationWeight((int)goal); }
        public void SetIKRotationWeight(AvatarIKGoal goal, float value) { SetIKRotationWeight((int)goal, value); }
        public void SetLookAtPosition(Vector3 lookAtPosition) { INTERNAL_CALL_SetLookAtPosition(ref lookAtPosition); }
        public void SetLookAtWeight(float weight) { SetLookAtWeight(weight, 0.0f, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight) { SetLookAtWeight(weight, bodyWeight, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, eyesWeight, 0.5f); }
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask,
                                float startNormalizedTime)
        {
            INTERNAL_CALL_MatchTarget(ref matchPosition, ref matchRotation, (int)targetBodyPart, ref weightMask, startNormalizedTime, 1.0f);
        }
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask,
                                float startNormalizedTime, float targetNormalizedTime)
        {
            INTERNAL_CALL_MatchTarget(ref matchPosition, ref matchRotation, (int)targetBodyPart, ref weightMask, startNormalizedTime,
                                      targetNormalizedTime);
        }
        public void SetTarget(AvatarTarget targetIndex, float targetNormalizedTime) { SetTarget((int)targetIndex, targetNormalizedTime); }
        public void SetVector(string name, Vector3 value) { INTERNAL_CALL_SetVectorString(name, ref value); }
        public void SetVector(int id, Vector3 value) { INTERNAL_CALL_SetVectorID(id, ref value); }
        public Vector3 GetVector(string name) { return GetVectorString(name); }
        public Vector3 GetVector(int id) { return GetVectorID(id); }
        public void SetQuaternion(string name, Quaternion value) { INTERNAL_CALL_SetQuaternionString(name, ref value); }
        public void SetQuaternion(int id, Quaternion value) { INTERNAL_CALL_SetQuaternionID(id, ref value); }
        public Quaternion GetQuaternion(string name) { return GetQuaternionString(name); }
        public Quaternion GetQuaternion(int id) { return GetQuaternionID(id); }
        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        public void SetFloat(string name, float value, float dampTime, float deltaTime) { SetFloatStringDamp(name, value, dampTime, deltaTime); }
        public void SetFloat(int id, float value) { SetFloatID(id, value); }
        public float GetFloat(string name) { return GetFloatString(name); }
        public float GetFloat(int id) { return GetFloatID(id); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public void SetBool(int id, bool value) { SetBoolID(id, value); }
        public bool GetBool(string name) { return GetBoolString(name); }
        public bool GetBool(int id) { return GetBoolID(id); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public void SetInteger(int id, int value) { SetIntegerID(id, value); }
        public int GetInteger(string name) { return GetIntegerString(name); }
        public int GetInteger(int id) { return GetIntegerID(id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(id); }
    }
}
