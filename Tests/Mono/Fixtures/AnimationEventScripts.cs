using System;
using System.Globalization;
using System.Reflection;
using VornaEngine;

namespace VornaTests
{
    public partial class AnimationProbe {}

    public enum EventShade { Dark, Mid, Light }

    // Receivers of animation events: every call is logged as "<class>.<method> <argument>".
    public class EventReceiver : MonoBehaviour
    {
        public static AnimationEvent kept;
        public float animatedFloat;
        public bool animatedBool;

        void Log(string text) { ScriptHooks.Log(GetType().Name + "." + text); }
        void Mark(string name) { Log("Mark " + name); }
        void Bare() { Log("Bare"); }
        void OnFloat(float value) { Log("OnFloat " + value.ToString(CultureInfo.InvariantCulture)); }
        void OnInt(int value) { Log("OnInt " + value); }
        void OnEnum(EventShade shade) { Log("OnEnum " + shade); }
        void OnObject(VornaEngine.Object target) { Log("OnObject " + (target == null ? "null" : target.name)); }
        void OnEvent(AnimationEvent e) { kept = e; Log("OnEvent " + (NativeWord(e) != IntPtr.Zero)); }
        void TwoArgs(int a, int b) { Log("TwoArgs"); }
        void OnDouble(double value) { Log("OnDouble"); }
        void Throws() { Log("Throws"); throw new InvalidOperationException("thrown by the receiver"); }
        void Retime(string name) { Log("Retime " + name); AnimationProbe.SetTime(0.3f); }
        void Hold(string name) { Log("Hold " + name); AnimationProbe.SetSpeed(0.0f); }
        void Grow(string name) { Log("Grow " + name); AnimationProbe.AddEvents(40, 0.95f); }
        void StopState(string name) { Log("StopState " + name); AnimationProbe.Stop(); }
        void DropClip(VornaEngine.Object clip) { Log("DropClip"); ScriptHooks.DestroyImmediate(clip); }
        void DropOwner() { Log("DropOwner"); ScriptHooks.DestroyGameObjectOf(this); }
        void OnComponent(string call) { Log("OnComponent " + call); AnimationProbe.ComponentCall(call); }

        static IntPtr NativeWord(AnimationEvent e)
        {
            FieldInfo field = typeof(AnimationEvent).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            return (IntPtr)field.GetValue(e);
        }
        // The kept event's native word after its callback returned.
        public static string KeptWord() { return kept == null ? "none" : (NativeWord(kept) != IntPtr.Zero).ToString(); }
    }
    public class SecondReceiver : MonoBehaviour
    {
        void Mark(string name) { ScriptHooks.Log("SecondReceiver.Mark " + name); }
        void TwoArgs() { ScriptHooks.Log("SecondReceiver.TwoArgs"); }
    }
    public class DerivedReceiver : EventReceiver {}
    public class NoReceiver : MonoBehaviour {}
}
