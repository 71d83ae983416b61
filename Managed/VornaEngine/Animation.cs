// Animation clips, keyframe curves, the legacy Animation component and its animation states. The extern calls come from the
// animation binding description; the overloads here fill in their default arguments.
using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    public enum WrapMode { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 }
    public enum PlayMode { StopSameLayer = 0, StopAll = 4 }
    public enum QueueMode { CompleteOthers = 0, PlayNow = 2 }
    public enum AnimationBlendMode { Blend = 0, Additive = 1 }
    public enum AnimationCullingType { AlwaysAnimate = 0, BasedOnRenderers = 1, BasedOnClipBounds = 2, BasedOnUserBounds = 3 }

    public sealed partial class Animation : IEnumerable
    {
        public void Stop() { INTERNAL_CALL_Stop(); }
        public void Stop(string name) { Internal_StopByName(name); }
        public void Rewind() { INTERNAL_CALL_Rewind(); }
        public void Rewind(string name) { Internal_RewindByName(name); }
        public void Sample() { INTERNAL_CALL_Sample(); }
        public void SyncLayer(int layer) { INTERNAL_CALL_SyncLayer(layer); }

        public bool Play() { return PlayDefaultAnimation(PlayMode.StopSameLayer); }
        public bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
        public bool Play(string animation) { return Play(animation, PlayMode.StopSameLayer); }
        public void CrossFade(string animation) { CrossFade(animation, 0.3f, PlayMode.StopSameLayer); }
        public void CrossFade(string animation, float fadeLength) { CrossFade(animation, fadeLength, PlayMode.StopSameLayer); }
        public void Blend(string animation) { Blend(animation, 1.0f, 0.3f); }
        public void Blend(string animation, float targetWeight) { Blend(animation, targetWeight, 0.3f); }
        public AnimationState CrossFadeQueued(string animation)
        {
            return CrossFadeQueued(animation, 0.3f, QueueMode.CompleteOthers, PlayMode.StopSameLayer);
        }
        public AnimationState CrossFadeQueued(string animation, float fadeLength)
        {
            return CrossFadeQueued(animation, fadeLength, QueueMode.CompleteOthers, PlayMode.StopSameLayer);
        }
        public AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue)
        {
            return CrossFadeQueued(animation, fadeLength, queue, PlayMode.StopSameLayer);
        }
        public AnimationState PlayQueued(string animation) { return PlayQueued(animation, QueueMode.CompleteOthers, PlayMode.StopSameLayer); }
        public AnimationState PlayQueued(string animation, QueueMode queue) { return PlayQueued(animation, queue, PlayMode.StopSameLayer); }

        public void AddClip(AnimationClip clip, string newName) { AddClip(clip, newName, Int32.MinValue, Int32.MaxValue, false); }
        public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
        {
            AddClip(clip, newName, firstFrame, lastFrame, false);
        }
        public void RemoveClip(string clipName) { RemoveClip2(clipName); }

        public AnimationState this[string name] { get { return GetState(name); } }

        public Bounds localBounds
        {
            get { Bounds value; INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }

        public IEnumerator GetEnumerator() { return new Enumerator(this); }

        // Walks the states by index, so states added or removed meanwhile are seen at their index.
        private sealed class Enumerator : IEnumerator
        {
            private readonly Animation m_Outer;
            private int m_CurrentIndex = -1;

            internal Enumerator(Animation outer) { m_Outer = outer; }
            public object Current { get { return m_Outer.GetStateAtIndex(m_CurrentIndex); } }
            public bool MoveNext()
            {
                ++m_CurrentIndex;
                return m_CurrentIndex < m_Outer.GetStateCount();
            }
            public void Reset() { m_CurrentIndex = -1; }
        }
    }

    public sealed partial class AnimationClip
    {
        public AnimationClip() { Internal_CreateAnimationClip(this); }
        public void EnsureQuaternionContinuity() { INTERNAL_CALL_EnsureQuaternionContinuity(); }
        public void ClearCurves() { INTERNAL_CALL_ClearCurves(); }
        public Bounds localBounds
        {
            get { Bounds value; INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }
    }

    public sealed partial class AnimationCurve
    {
        public Keyframe[] keys { get { return GetKeys(); } set { SetKeys(value); } }
        public Keyframe this[int index] { get { return GetKey_Internal(index); } }
        public int AddKey(Keyframe key) { return INTERNAL_CALL_AddKey_Internal(ref key); }
        public int MoveKey(int index, Keyframe key) { return INTERNAL_CALL_MoveKey(index, ref key); }
        public void SmoothTangents(int index) { SmoothTangents(index, 0.0f); }
    }

    // Held by its Animation component, which clears m_Ptr when it destroys the state.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationState
    {
        internal IntPtr m_Ptr;
        private AnimationState() {}

        public void AddMixingTransform(Transform mix) { AddMixingTransform(mix, true); }
    }
}
