// Scripts of the Animation and AnimationState binding tests: each takes the component the native
// test made (clips "Walk" of length 2 and "Run" of length 0 attached) and answers with a text.
using System;
using System.Globalization;
using VornaEngine;

namespace VornaTests
{
    public static class AnimationCalls
    {
        internal static float s_Sink;

        static string F(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }

        static string Raised(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + (e.Message.Length > 0 && !(e is NullReferenceException && e.Message.StartsWith("Object reference"))
                                               ? ":" + e.Message : "");
            }
        }

        // Speed, time and their normalised forms of "Walk" (length 2) and of "Run" (length 0).
        public static string StateTimes(Animation animation)
        {
            AnimationState walk = animation["Walk"];
            walk.normalizedSpeed = 0.5f;
            string text = F(walk.length) + " " + F(walk.speed) + " " + F(walk.normalizedSpeed);
            walk.normalizedTime = 0.25f;
            text += " " + F(walk.time) + " " + F(walk.normalizedTime);
            walk.time = 1.5f;
            walk.speed = -2.0f;
            text += " " + F(walk.normalizedTime) + " " + F(walk.normalizedSpeed);
            AnimationState run = animation["Run"];
            run.time = 3.0f;
            return text + " | " + F(run.length) + " " + F(run.normalizedTime) + " " + F(run.normalizedSpeed);
        }

        // The same wrapper by name, index and enumeration; the queued copy's wrapper; the index checks.
        public static string StateLookup(Animation animation)
        {
            AnimationState walk = animation["Walk"];
            bool same = ReferenceEquals(walk, animation.GetState("Walk"));
            bool byIndex = false;
            for (int i = 0; i < animation.GetStateCount(); ++i)
                byIndex |= ReferenceEquals(walk, animation.GetStateAtIndex(i));
            int enumerated = 0;
            foreach (AnimationState s in animation)
                enumerated += s != null ? 1 : 0;
            string text = same + " " + byIndex + " " + enumerated + " " + (animation["Missing"] == null) + " " + walk.name + " " +
                          (walk.clip != null ? walk.clip.name : "none");
            text += " | " + Raised(() => animation.GetStateAtIndex(-1)) + " | " + Raised(() => animation.GetStateAtIndex(animation.GetStateCount()));
            AnimationState queued = animation.PlayQueued("Walk", QueueMode.CompleteOthers);
            text += " | " + (queued != null ? queued.name : "null") + " " + animation.GetStateCount() + " " + (animation.PlayQueued("Missing") == null);
            return text;
        }

        // Playing, stopping and the properties written through to the component and its states.
        public static string PlayAndProperties(Animation animation)
        {
            string text = animation.isPlaying + " " + animation.Play("Walk") + " " + animation.isPlaying + " " +
                          animation.IsPlaying("Walk") + " " + animation.IsPlaying("Run");
            AnimationState walk = animation["Walk"];
            text += " " + walk.enabled + " " + F(walk.weight);
            animation.Stop("Walk");
            text += " " + animation.IsPlaying("Walk") + " " + walk.enabled;
            walk.layer = 3;
            walk.blendMode = AnimationBlendMode.Additive;
            walk.wrapMode = WrapMode.PingPong;
            walk.weight = 0.25f;
            walk.enabled = true;
            walk.name = "Stroll";
            text += " | " + walk.layer + " " + walk.blendMode + " " + walk.wrapMode + " " + F(walk.weight) + " " + walk.enabled + " " +
                    walk.name + " " + (animation["Stroll"] == walk);
            animation.wrapMode = WrapMode.Loop;
            animation.playAutomatically = true;
            animation.animatePhysics = true;
            text += " | " + animation.wrapMode + " " + animation.playAutomatically + " " + animation.animatePhysics + " " +
                    animation.GetClipCount() + " " + (animation.clip != null ? animation.clip.name : "none");
            animation.clip = null;
            text += " " + (animation.clip == null);
            return text;
        }

        // The culling type as the two properties and the local bounds see it.
        public static string Culling(Animation animation)
        {
            animation.animateOnlyIfVisible = true;
            string text = animation.cullingType + " " + animation.animateOnlyIfVisible;
            animation.cullingType = AnimationCullingType.BasedOnClipBounds;
            text += " " + animation.animateOnlyIfVisible;
            animation.animateOnlyIfVisible = false;
            text += " " + animation.cullingType + " " + animation.localBounds.extents.x;
            animation.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 6, 8));
            Bounds b = animation.localBounds;
            return text + " | " + animation.cullingType + " " + F(b.center.y) + " " + F(b.extents.z);
        }

        // Removing a clip destroys its state: the kept wrapper raises; null arguments raise.
        public static string DestroyedStatesAndNullArguments(Animation animation)
        {
            AnimationState walk = animation["Walk"];
            animation.RemoveClip("Walk");
            string text = animation.GetClipCount() + " " + (animation["Walk"] == null) + " " + Raised(() => { s_Sink = walk.time; });
            text += " | " + Raised(() => animation.AddClip(null, "None")) + " | " + Raised(() => animation["Run"].AddMixingTransform(null));
            animation.AddClip(animation["Run"].clip, "Again");
            return text + " | " + animation.GetClipCount() + " " + (animation["Again"] != null);
        }

        // Curves and a script's own events, which any thread may make, use and free.
        public static string CurvesAndEvents()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0, 2, 2), new Keyframe(1, 2, 2, 2));
            curve.AddKey(2, 4);
            AnimationEvent e = new AnimationEvent();
            e.Destroy();
            string text = F(curve.Evaluate(0.5f)) + " " + curve.length;
            curve.Cleanup();
            return text;
        }

        // A call on the wrapper of a destroyed component.
        public static string DeadComponent(Animation animation)
        {
            return Raised(() => animation.Play("Walk")) + " | " + Raised(() => { s_Sink = animation.GetStateCount(); });
        }
    }
}

namespace VornaTests
{
    public static class CurveCalls
    {
        static string F(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }

        static string Raised(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static string KeyText(AnimationCurve curve)
        {
            string text = "";
            foreach (Keyframe k in curve.keys)
                text += (text.Length > 0 ? "," : "") + F(k.time) + ":" + F(k.value);
            return "[" + text + "]";
        }

        // Keys set out of order, added, moved, removed and read back; slopes copied bit for bit.
        public static string Keys()
        {
            AnimationCurve empty = new AnimationCurve();
            string text = (empty.keys != null) + " " + empty.keys.Length + " " + empty.length;
            AnimationCurve curve = new AnimationCurve(new Keyframe(2, 20), new Keyframe(0, 0), new Keyframe(1, 10), new Keyframe(1, 11));
            text += " | " + KeyText(curve);
            curve.keys = new Keyframe[] { new Keyframe(3, 3), new Keyframe(1, 1, 0.5f, float.PositiveInfinity) };
            Keyframe step = curve[0];
            text += " | " + KeyText(curve) + " " + F(step.inTangent) + " " + float.IsPositiveInfinity(step.outTangent);
            text += " | " + curve.AddKey(2, 2) + " " + curve.AddKey(2, 5) + " " + curve.AddKey(new Keyframe(0, 7)) + " " + KeyText(curve);
            text += " | " + curve.MoveKey(0, new Keyframe(4, 4)) + " " + KeyText(curve);
            curve.RemoveKey(1);
            text += " | " + KeyText(curve);
            AnimationCurve one = new AnimationCurve();
            Keyframe first = one[one.AddKey(0.5f, 3)];
            return text + " | " + one.length + " " + F(first.time) + " " + F(first.value) + " " + F(first.inTangent) + " " + F(first.outTangent);
        }

        // Evaluation inside the keys and under the wrap modes outside them.
        public static string Evaluation()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0, 1, 1), new Keyframe(1, 1, 1, 1));
            string text = F(curve.Evaluate(0.25f)) + " " + F(curve.Evaluate(3.0f)) + " " + curve.preWrapMode + " " + curve.postWrapMode;
            curve.postWrapMode = WrapMode.Loop;
            curve.preWrapMode = WrapMode.PingPong;
            text += " " + curve.preWrapMode + " " + curve.postWrapMode + " " + F(curve.Evaluate(2.25f)) + " " + F(curve.Evaluate(-0.25f));
            curve.SmoothTangents(0, 0.0f);
            return text;
        }

        // Index checks before and after the receiver's test; a curve freed twice.
        public static string IndicesAndFreedCurves()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
            string text = Raised(() => curve.RemoveKey(-1)) + " " + Raised(() => curve.RemoveKey(2)) + " " +
                          Raised(() => { Keyframe k = curve[2]; curve.AddKey(k); }) + " " + Raised(() => curve.SmoothTangents(-1, 0)) + " " +
                          Raised(() => curve.MoveKey(5, new Keyframe(3, 3))) + " " + curve.length;
            curve.Cleanup();
            curve.Cleanup();
            text += " | " + Raised(() => curve.RemoveKey(-1)) + " " + Raised(() => curve.RemoveKey(0)) + " " +
                    Raised(() => curve.Evaluate(0)) + " " + Raised(() => { Keyframe[] k = curve.keys; curve.keys = k; });
            return text;
        }
    }
}

namespace VornaTests
{
    // A behaviour class no script asset names.
    public class UnscriptedBehaviour : MonoBehaviour {}

    public static class ClipCalls
    {
        static string F(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }

        static string Raised(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // A clip made by a script: its range, curves set and removed, an event, bounds and wrap
        // mode; then played by the component as "Made".
        public static string MadeClip(Animation animation)
        {
            AnimationClip clip = new AnimationClip();
            string text = (clip.GetInstanceID() < 0) + " " + F(clip.length) + " " + F(clip.startTime) + " " + F(clip.frameRate);
            clip.SetCurve("", typeof(Transform), "m_LocalPosition.x", new AnimationCurve(new Keyframe(0.5f, 0), new Keyframe(2, 4)));
            text += " | " + F(clip.startTime) + " " + F(clip.stopTime) + " " + F(clip.length);
            clip.SetCurve("", typeof(UnscriptedBehaviour), "speed", new AnimationCurve(new Keyframe(0, 0), new Keyframe(9, 1)));
            text += " " + F(clip.length);
            text += " | " + Raised(() => clip.SetCurve("", null, "m_LocalPosition.y", new AnimationCurve())) + " " +
                    Raised(() => clip.AddEvent(null));
            AnimationEvent e = new AnimationEvent();
            e.functionName = "Mark";
            e.time = 1.0f;
            clip.AddEvent(e);
            e.Destroy();
            text += " " + Raised(() => clip.AddEvent(e));
            clip.wrapMode = WrapMode.PingPong;
            clip.localBounds = new Bounds(new Vector3(0, 1, 0), new Vector3(2, 2, 2));
            text += " | " + clip.wrapMode + " " + F(clip.localBounds.center.y) + " " + F(clip.localBounds.extents.x);
            animation.AddClip(clip, "Made");
            AnimationState made = animation["Made"];
            text += " | " + F(made.length) + " " + made.clip.name;
            clip.SetCurve("", typeof(Animation), "m_Enabled", new AnimationCurve(new Keyframe(0, 1), new Keyframe(5, 0)));
            text += " | " + F(clip.length);
            clip.SetCurve("", typeof(Animation), "m_Enabled", null);
            text += " " + F(clip.length);
            clip.SetCurve("", typeof(Transform), "m_LocalPosition.x", new AnimationCurve(new Keyframe(0, 0), new Keyframe(3, 1)));
            clip.ClearCurves();
            clip.EnsureQuaternionContinuity();
            return text + " " + F(clip.length);
        }
    }
}
