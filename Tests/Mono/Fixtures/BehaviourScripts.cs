using System;
using System.Collections;
using VornaEngine;

namespace VornaTests
{
    public partial class ScriptHooks {}

    // ---- method cache fixtures
    public class CoroutineStart : MonoBehaviour { IEnumerator Start() { yield break; } }
    public class PlainStart : MonoBehaviour { void Start() {} }
    public class CoroutineUpdate : MonoBehaviour { IEnumerator Update() { ScriptHooks.Log("CoroutineUpdate.Update"); yield break; } }
    public class TextureImage : MonoBehaviour { void OnRenderImage(Texture source, Texture destination) {} }
    public class SingleImage : MonoBehaviour { void OnRenderImage(RenderTexture source) {} }
    public class WrongImage : MonoBehaviour { void OnRenderImage(RenderTexture source, string destination) {} }
    public class PrivateUpdateBase : MonoBehaviour { private void Update() {} }
    public class PrivateUpdateDerived : PrivateUpdateBase {}
    public class StaticUpdate : MonoBehaviour { static void Update() {} }
    public class ParameterAwake : MonoBehaviour { void Awake(int x) {} }
    public class VisibleWithParameter : MonoBehaviour { void OnBecameVisible(int x) {} }
    // Its field initializer calls a guarded binding: refused on a loading thread.
    public class GuardedInitializer : MonoBehaviour { public int length = ConventionProbe.NameLength("abc"); }
    public class LevelLoaded : MonoBehaviour { void OnLevelWasLoaded(int level) { ScriptHooks.Log("OnLevelWasLoaded " + level); } }
    public class LevelLoadedFloat : MonoBehaviour { void OnLevelWasLoaded(float level) {} }
    public class TwoParameterMessage : MonoBehaviour { void OnLevelWasLoaded(int a, int b) {} }
    public abstract class AbstractScript : MonoBehaviour {}
    public class GenericScript<T> : MonoBehaviour {}
    public class NotAScript { void Update() {} }
    public class SettingsAsset : ScriptableObject {}

    // ---- lifecycle fixtures: every call is logged as "<class>.<method>"
    public class Recorder : MonoBehaviour
    {
        protected void Record(string method) { ScriptHooks.Log(GetType().Name + "." + method); }
        void Awake() { Record("Awake"); }
        void OnEnable() { Record("OnEnable"); }
        void Start() { Record("Start"); }
        void Update() { Record("Update"); }
        void OnDisable() { Record("OnDisable"); }
        void OnDestroy() { Record("OnDestroy"); }
    }
    public class RecorderA : Recorder {}
    public class RecorderB : Recorder {}
    public class RecorderC : Recorder {}

    // ---- render messages of a renderer's game object
    public class VisibilityRecorder : MonoBehaviour
    {
        void OnWillRenderObject() { ScriptHooks.Log("OnWillRenderObject"); }
        void OnBecameVisible() { ScriptHooks.Log("OnBecameVisible"); }
        void OnBecameInvisible() { ScriptHooks.Log("OnBecameInvisible"); }
    }

    public class RenderObjectFirst : MonoBehaviour { void OnRenderObject() { ScriptHooks.Log("First"); } }
    public class RenderObjectLeaves : MonoBehaviour
    {
        void OnRenderObject() { ScriptHooks.Log("Leaves"); enabled = false; }
    }
    public class RenderObjectLast : MonoBehaviour { void OnRenderObject() { ScriptHooks.Log("Last"); } }

    public class DestroyInAwake : MonoBehaviour
    {
        void Awake() { ScriptHooks.Log("DestroyInAwake.Awake"); ScriptHooks.DestroyGameObjectOf(this); }
        void OnEnable() { ScriptHooks.Log("DestroyInAwake.OnEnable"); }
        void Start() { ScriptHooks.Log("DestroyInAwake.Start"); }
        void Update() { ScriptHooks.Log("DestroyInAwake.Update"); }
    }

    public class DestroyInUpdate : MonoBehaviour
    {
        void Update() { ScriptHooks.Log("DestroyInUpdate.Update"); ScriptHooks.DestroyImmediate(this); }
        void OnDestroy() { ScriptHooks.Log("DestroyInUpdate.OnDestroy"); }
    }

    public class DestroySelfInOnDestroy : MonoBehaviour
    {
        void OnDestroy() { ScriptHooks.Log("DestroySelfInOnDestroy.OnDestroy"); ScriptHooks.DestroyImmediate(this); }
    }

    public class ThrowInAwake : MonoBehaviour
    {
        void Awake() { Fail(); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        void Fail() { throw new InvalidOperationException("awake failed"); }
    }

    public class ConstructorCounter : MonoBehaviour
    {
        public static int constructed;
        public int value = 3;
        public ConstructorCounter() { constructed++; }
    }

    public class RecordedAsset : ScriptableObject
    {
        void Record(string method) { ScriptHooks.Log("RecordedAsset." + method); }
        void Awake() { Record("Awake"); }
        void OnEnable() { Record("OnEnable"); }
        void OnDisable() { Record("OnDisable"); }
        void OnDestroy() { Record("OnDestroy"); }
    }

    // ---- calls
    public class Receiver : MonoBehaviour
    {
        void OnJointBreak(float force) { ScriptHooks.Log("OnJointBreak " + force.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void OnControllerColliderHit(Receiver other) { ScriptHooks.Log("OnControllerColliderHit"); }
        void NoParameters() { ScriptHooks.Log("NoParameters"); }
        void TakesInt(int value) { ScriptHooks.Log("TakesInt " + value); }
        void TakesDouble(double value) { ScriptHooks.Log("TakesDouble " + value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void TakesString(string value) { ScriptHooks.Log("TakesString " + value); }
        void TakesTwo(int a, int b) {}
    }

    // Logs each particle collision its GameObject hears, with both names.
    public class ParticleCollisionReceiver : MonoBehaviour
    {
        void OnParticleCollision(GameObject other)
        {
            ScriptHooks.Log(gameObject.name + " OnParticleCollision " + (other == null ? "null" : other.name));
        }
    }

    // At its GameObject's first particle collision, destroys the GameObject's particle renderer at once.
    public class ParticleRendererDestroyer : MonoBehaviour
    {
        void OnParticleCollision(GameObject other)
        {
            ParticleRenderer renderer = GetComponent<ParticleRenderer>();
            ScriptHooks.Log(renderer == null ? "no renderer" : "destroying the renderer");
            if (renderer != null)
                DestroyImmediate(renderer);
        }
    }
}

namespace VornaTests
{
    public partial class ConventionProbe {}
    public partial class BehaviourProbe : MonoBehaviour {}

    public class ConstructorCaller
    {
        public int length;
        public ConstructorCaller() { length = ConventionProbe.NameLength("abc"); }
    }

    // A managed record of two words, as the lightmap records cross.
    public sealed class ArrayRecord
    {
        public int first;
        public int second;
    }

    public static class ConventionCalls
    {
        public static string Construct()
        {
            try { return "ok " + new ConstructorCaller().length; }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }
        public static string Unguarded() { return "ok " + ConventionProbe.UnguardedLength("abcd"); }
        public static string OtherText()
        {
            try { return "ok " + ConventionProbe.OtherText(5); }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }
        public static string ArgumentID(Behaviour behaviour) { return "id " + ConventionProbe.InstanceIDOf(behaviour); }
        public static string Owner(object wrapper)
        {
            try { return "id " + ConventionProbe.OwnerID(wrapper); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }
        // Records (first, second) = (i, 10 i) for i = 1..count, with element nullAt left null.
        public static string Records(int count, int nullAt)
        {
            if (count < 0)
                return "sum " + ConventionProbe.RecordSum(null);
            ArrayRecord[] records = new ArrayRecord[count];
            for (int i = 0; i < count; ++i)
                if (i != nullAt)
                    records[i] = new ArrayRecord { first = i + 1, second = 10 * (i + 1) };
            try { return "sum " + ConventionProbe.RecordSum(records); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }
        public static string OwnID(BehaviourProbe probe)
        {
            try { return "id " + probe.GetOwnID(); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }
        public static string Tag(string name)
        {
            try { return "tag " + ConventionProbe.TagOf(name); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
        }
        public static string Enabled(Behaviour behaviour, bool value)
        {
            bool before = behaviour.enabled;
            behaviour.enabled = value;
            return before + " " + behaviour.enabled;
        }
        // Moves the component's transform by dx in x through the world-position calls.
        public static string Move(Component component, float dx)
        {
            try
            {
                Transform t = component.transform;
                Vector3 p = t.position;
                t.position = new Vector3(p.x + dx, p.y, p.z);
                return p.x + " " + component.transform.position.x;
            }
            catch (VornaException e) { return "VornaException:" + e.Message; }
        }
        public static string Objects(Behaviour behaviour)
        {
            return ConventionProbe.InstanceIDOf(behaviour) + " " + object.ReferenceEquals(ConventionProbe.Same(behaviour), behaviour) + " " +
                   ConventionProbe.Upper("mixed Case");
        }
    }
}

namespace VornaTests
{
    public static class InternalCallWalk
    {
        // "Namespace.Class::Method" of every internal call the assembly of the type declares.
        public static string[] Declared(string typeInAssembly)
        {
            System.Collections.Generic.List<string> names = new System.Collections.Generic.List<string>();
            System.Reflection.BindingFlags all = System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.NonPublic |
                System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.DeclaredOnly;
            foreach (Type t in Type.GetType(typeInAssembly).Assembly.GetTypes())
            {
                foreach (System.Reflection.MethodInfo m in t.GetMethods(all))
                    if ((m.GetMethodImplementationFlags() & System.Reflection.MethodImplAttributes.InternalCall) != 0)
                        names.Add(t.FullName + "::" + m.Name);
                foreach (System.Reflection.ConstructorInfo c in t.GetConstructors(all))
                    if ((c.GetMethodImplementationFlags() & System.Reflection.MethodImplAttributes.InternalCall) != 0)
                        names.Add(t.FullName + "::" + c.Name);
            }
            return names.ToArray();
        }
    }
}

namespace VornaTests
{
    public class GuiScript : MonoBehaviour
    {
        void Start() { ScriptHooks.Log("GuiScript.Start"); }
        void OnGUI() { ScriptHooks.Log("GuiScript.OnGUI"); }
    }
    public class GuiThrower : MonoBehaviour { void OnGUI() { throw new InvalidOperationException("gui failed"); } }
    public class ImageEffect : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ScriptHooks.Log("ImageEffect.OnRenderImage " + (source == null) + " " + (destination == null));
        }
    }
    public class RenderReceiver : MonoBehaviour
    {
        void OnWillRenderObject() { ScriptHooks.Log("RenderReceiver.OnWillRenderObject"); }
        void OnLevelWasLoaded(int level) { ScriptHooks.Log("RenderReceiver.OnLevelWasLoaded " + level); }
    }
}

namespace VornaTests
{
    [RequireComponent(typeof(Camera))]
    public class NeedsCamera : MonoBehaviour {}
    [RequireComponent(typeof(RecorderA), typeof(Transform))]
    public class NeedsRecorder : NeedsCamera {}
}

namespace VornaTests
{
    // ---- a level of behaviours loaded in the background while senders on the main thread send
    // messages and invoke every frame; counted, not logged (hundreds of calls a frame)
    public class LoadCounts
    {
        public static int awakes, starts, complete, sent, invoked;
        public static void Reset() { awakes = starts = complete = sent = invoked = 0; }
    }
    public class LoadedBehaviour : MonoBehaviour
    {
        bool m_Awake, m_Started, m_Message, m_Invoked;
        void Awake() { m_Awake = true; ++LoadCounts.awakes; }
        void Start()
        {
            m_Started = true;
            ++LoadCounts.starts;
            SendMessage("OnLoadedMessage");
            Invoke("OnLoadedInvoke", 0f);
        }
        void OnLoadedMessage() { m_Message = true; Check(); }
        void OnLoadedInvoke() { m_Invoked = true; Check(); }
        void Check()
        {
            if (m_Awake && m_Started && m_Message && m_Invoked)
                ++LoadCounts.complete;
        }
    }
    public class Loaded00 : LoadedBehaviour { void OnLoaded00() {} }
    public class Loaded01 : LoadedBehaviour { void OnLoaded01() {} }
    public class Loaded02 : LoadedBehaviour { void OnLoaded02() {} }
    public class Loaded03 : LoadedBehaviour { void OnLoaded03() {} }
    public class Loaded04 : LoadedBehaviour { void OnLoaded04() {} }
    public class Loaded05 : LoadedBehaviour { void OnLoaded05() {} }
    public class Loaded06 : LoadedBehaviour { void OnLoaded06() {} }
    public class Loaded07 : LoadedBehaviour { void OnLoaded07() {} }
    public class Loaded08 : LoadedBehaviour { void OnLoaded08() {} }
    public class Loaded09 : LoadedBehaviour { void OnLoaded09() {} }
    public class Loaded10 : LoadedBehaviour { void OnLoaded10() {} }
    public class Loaded11 : LoadedBehaviour { void OnLoaded11() {} }
    public class Loaded12 : LoadedBehaviour { void OnLoaded12() {} }
    public class Loaded13 : LoadedBehaviour { void OnLoaded13() {} }
    public class Loaded14 : LoadedBehaviour { void OnLoaded14() {} }
    public class Loaded15 : LoadedBehaviour { void OnLoaded15() {} }
    public class Loaded16 : LoadedBehaviour { void OnLoaded16() {} }
    public class Loaded17 : LoadedBehaviour { void OnLoaded17() {} }
    public class Loaded18 : LoadedBehaviour { void OnLoaded18() {} }
    public class Loaded19 : LoadedBehaviour { void OnLoaded19() {} }
    // Every frame a message by a name that changes with the frame (new names miss the method
    // table and fill it) and an invoke due at once.
    public class LoadSender : MonoBehaviour
    {
        int m_Frame;
        void Update()
        {
            SendMessage("OnSent" + (m_Frame++ % 8));
            Invoke("OnInvoked", 0f);
        }
        void OnSent0() { ++LoadCounts.sent; }
        void OnSent1() { ++LoadCounts.sent; }
        void OnSent2() { ++LoadCounts.sent; }
        void OnSent3() { ++LoadCounts.sent; }
        void OnSent4() { ++LoadCounts.sent; }
        void OnSent5() { ++LoadCounts.sent; }
        void OnSent6() { ++LoadCounts.sent; }
        void OnSent7() { ++LoadCounts.sent; }
        void OnInvoked() { ++LoadCounts.invoked; }
        public void Report()
        {
            ScriptHooks.Log("awakes " + LoadCounts.awakes + " starts " + LoadCounts.starts + " complete " +
                            LoadCounts.complete + " sent " + LoadCounts.sent + " invoked " + LoadCounts.invoked);
        }
        public void ResetCounts() { LoadCounts.Reset(); }
    }
}
