using System;
using VornaEngine;

namespace VornaTests
{
    // A native plug-in imported by its plain name; the player finds it in the plug-in folders.
    public static class PluginImport
    {
        [System.Runtime.InteropServices.DllImport("DevicePlugin")]
        static extern int VornaTestPluginAnswer(int question);

        public static int Answer(int question) { return VornaTestPluginAnswer(question); }
    }

    // A managed handle of a native support object: the native pointer is its first field.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public sealed class SupportHandle
    {
        internal IntPtr m_Ptr;
    }

    public partial class InternalCallProbe
    {
        public int count = 7;

        public static int CallAdd(int a, int b) { return AddNumbers(a, b); }
        public static string CallDescribe(string text) { return Describe(text, 1.5f); }
        public int CallInstanceCount() { return InstanceCount(); }
    }

    public class Probe
    {
        public static int calls;

        public static void Empty() {}
        public static void Count() { calls++; }
        public static int Twice(int x) { return 2 * x; }
        public static string Join(string a, int b, float c, bool d) { return a + "|" + b + "|" + c.ToString(System.Globalization.CultureInfo.InvariantCulture) + "|" + d; }
        public static bool IsTrue(bool b) { return b; }
        public static string NameOf(VornaEngine.Component c) { return (object)c == null ? "null" : c.GetType().Name; }
        public int Instance() { return 11; }

        public static void Throw() { Nested(); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        static void Nested() { throw new InvalidOperationException("probe failure"); }
        public static void ThrowUnprintable() { throw new UnprintableException(); }
        public static string UriHost(string uri) { return new Uri(uri).Host; }
        public static string ManagedTrace() { return StackTraceUtility.ExtractStackTrace(); }
    }

    // An exception whose message cannot be read.
    public class UnprintableException : Exception
    {
        public override string Message { get { throw new NotSupportedException("no message"); } }
    }

    public class SampleComponent : Component {}
    public class SampleBehaviour : MonoBehaviour {}
}

namespace VornaTests
{
    public class LookupBase
    {
        public void Inherited() {}
        public static void Shared() {}
        public void Overloaded(int x) {}
    }

    public class LookupDerived : LookupBase
    {
        public void Own(int x) {}
        public static void Shared(int x) {}
        public void Overloaded() {}
    }

    public class Constructed
    {
        public int value;
        public Constructed() { value = 5; }
        public Constructed(int v) { value = v; }
    }

    public class ThrowingConstructor
    {
        public ThrowingConstructor() { throw new ArgumentException("no construction"); }
    }
}

namespace VornaTests
{
    public abstract class AbstractThing {}
    public class GenericHolder { public System.Collections.Generic.List<int> items; }

    public class LivenessLeaf {}
    public class LivenessNode { public LivenessNode next; public object payload; }

    public static class LivenessFixture
    {
        public static LivenessLeaf s_Static;
        public static LivenessNode Build()
        {
            s_Static = new LivenessLeaf();
            LivenessNode root = new LivenessNode();
            root.next = new LivenessNode();
            root.next.payload = new LivenessLeaf[] { new LivenessLeaf(), new LivenessLeaf() };
            root.next.next = root; // a cycle
            root.payload = "text";
            return root;
        }
        public static LivenessLeaf Orphan() { return new LivenessLeaf(); }
    }

    // Keeps an engine wrapper reachable from a static field.
    public static class WrapperHolder
    {
        public static VornaEngine.Object s_Held;
        public static void Hold(VornaEngine.Object o) { s_Held = o; }
    }
}
