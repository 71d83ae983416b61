// Scripts of the behaviour binding tests: each answers with a text the native test compares,
// exceptions as "<class>:<message>".
using System;
using System.Collections;
using VornaEngine;

namespace VornaTests
{
    public class PlainBehaviour : MonoBehaviour {}

    public static class BehaviourCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
            catch (VornaException e) { return "VornaException:" + e.Message; }
        }

        // A behaviour made with new: its wrapper names no native object.
        public static string MadeWithNew()
        {
            PlainBehaviour made = new PlainBehaviour();
            return made.GetInstanceID() + " " + ((object)made != null) + " " + (made == null);
        }

        public static string StartNull(MonoBehaviour b) { return Try(() => "" + (b.StartCoroutine_Auto(null) == null)); }
        public static string StartNullOnNew() { return StartNull(new PlainBehaviour()); }

        public static string StopNull(MonoBehaviour b) { return Try(() => { b.StopCoroutine(null); return "ok"; }); }

        public static string SetEnabled(Behaviour b, bool value) { return Try(() => { b.enabled = value; return "ok " + b.enabled; }); }
    }
}
