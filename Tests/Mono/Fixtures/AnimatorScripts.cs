// Scripts of the Animator binding tests: each takes the animator the native test made and answers
// with a text.
using System;
using System.Globalization;
using VornaEngine;

namespace VornaTests
{
    public static class AnimatorCalls
    {
        internal static float s_Sink;

        static string F(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

        public static string Hashes()
        {
            return Animator.StringToHash(null) + " " + Animator.StringToHash("") + " " + Animator.StringToHash("Go") + " " +
                   Animator.StringToHash("\u00e9");
        }

        // Parameters by name and hash, the state of layer 0 and its clip.
        public static string Drive(Animator animator)
        {
            animator.SetBool("Go", true);
            animator.SetFloat(Animator.StringToHash("Speed"), 2.5f);
            animator.SetFloat("Speed", 0.5f, 1.0f, 1.0f);
            AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
            AnimationInfo[] clips = animator.GetCurrentAnimationClipState(0);
            return animator.GetBool("Go") + " " + F(animator.GetFloat("Speed")) + " " + state.IsName("Idle") + " " +
                   animator.layerCount + " " + animator.GetLayerName(0) + " " + clips.Length + " " +
                   (clips.Length > 0 ? clips[0].clip.name + " " + F(clips[0].weight) : "-") + " " + animator.isHuman + " " +
                   animator.avatar.isValid + " " + animator.IsParameterControlledByCurve(12345);
        }

        public static string LookAt(Animator animator)
        {
            animator.SetLookAtWeight(0.5f, 1.0f, 0.8f, 0.0f, 0.7f);
            return "set";
        }

        // The members that pass values by reference and take the goal and target enums.
        public static string Members(Animator animator)
        {
            animator.rootPosition = new Vector3(1.0f, 2.0f, 3.0f);
            animator.rootRotation = new Quaternion(0.0f, 0.0f, 0.0f, 2.0f);
            animator.SetLookAtWeight(0.9f);
            animator.SetLookAtPosition(new Vector3(4.0f, 5.0f, 6.0f));
            animator.SetIKPosition(AvatarIKGoal.LeftHand, new Vector3(7.0f, 8.0f, 9.0f));
            animator.SetIKPositionWeight(AvatarIKGoal.LeftHand, 0.25f);
            Vector3 root = animator.rootPosition;
            Quaternion turn = animator.rootRotation;
            return F(root.x) + " " + F(root.y) + " " + F(root.z) + " " + F(turn.w) + " " +
                   F(animator.GetIKPosition(AvatarIKGoal.LeftHand).x) + " " +
                   F(animator.GetIKPositionWeight(AvatarIKGoal.LeftHand));
        }

        public static string ControlledNull(Animator animator)
        {
            return CallResults.Raised(() => animator.IsControlled(null)) + " " + animator.IsControlled(animator.transform);
        }

        public static string SetRecorderStart(Animator animator)
        {
            return CallResults.Raised(() => animator.recorderStartTime = 1.0f);
        }

        // A null or other controller leaves the controller; a null avatar clears it.
        public static string Assets(Animator animator)
        {
            RuntimeAnimatorController controller = animator.runtimeAnimatorController;
            animator.runtimeAnimatorController = null;
            bool kept = animator.runtimeAnimatorController == controller;
            animator.avatar = null;
            return kept + " " + (animator.avatar == null) + " " + animator.isInManagerList;
        }

        // The body rotation as read by a script.
        public static string BodyRotation(Animator animator)
        {
            Quaternion q = animator.bodyRotation;
            return F(q.x) + " " + F(q.y) + " " + F(q.z) + " " + F(q.w);
        }
    }
}
