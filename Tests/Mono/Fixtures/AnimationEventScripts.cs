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
        // Reads the callback's event, tries to change it, and keeps it for KeptEventAfter.
        void InspectEvent(AnimationEvent e)
        {
            kept = e;
            string refused;
            try
            {
                e.intParameter = 9;
                refused = "none";
            }
            catch (Exception x)
            {
                refused = x.GetType().Name + ":" + x.Message;
            }
            Log("InspectEvent " + e.functionName + " " + e.data + " " + e.stringParameter + " " + e.intParameter + " " +
                e.floatParameter.ToString(CultureInfo.InvariantCulture) + " " + e.time.ToString(CultureInfo.InvariantCulture) + " " +
                (e.objectReferenceParameter == null ? "null" : e.objectReferenceParameter.name) + " " +
                (e.animationState != null ? e.animationState.name : "no state") + " | " + refused);
        }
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
        // What the kept event's getter and setter raise after its callback returned.
        public static string KeptEventAfter()
        {
            string text = "";
            try { text += kept.functionName; } catch (Exception x) { text += x.GetType().Name + ":" + x.Message; }
            try { kept.time = 1; } catch (Exception x) { text += " " + x.GetType().Name; }
            return text;
        }
        // A script's own event: every field written and read back; freed twice without harm.
        public static string OwnEvent(VornaEngine.Object target)
        {
            AnimationEvent e = new AnimationEvent();
            string before = e.functionName.Length + " " + e.intParameter + " " + (e.objectReferenceParameter == null) + " " + (e.animationState == null);
            e.functionName = "Go";
            e.stringParameter = "text";
            e.floatParameter = 0.5f;
            e.intParameter = 4;
            e.time = 0.25f;
            e.messageOptions = 1;
            e.objectReferenceParameter = target;
            string text = before + " | " + e.functionName + " " + e.data + " " + e.floatParameter.ToString(CultureInfo.InvariantCulture) + " " +
                          e.intParameter + " " + e.time.ToString(CultureInfo.InvariantCulture) + " " + e.messageOptions + " " +
                          e.objectReferenceParameter.name;
            e.objectReferenceParameter = null;
            text += " " + (e.objectReferenceParameter == null);
            e.Destroy();
            e.Destroy();
            try { text += " " + e.data; } catch (Exception x) { text += " " + x.GetType().Name + ":" + x.Message; }
            return text;
        }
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
