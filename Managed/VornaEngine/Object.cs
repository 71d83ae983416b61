using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Base of every managed wrapper of an engine object. The native side reads the two
    // fields at fixed offsets: the instance ID right after the object header, then the
    // cached native pointer (null while unbound or after the object was destroyed).
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedPtr;

        public int GetInstanceID() { return m_InstanceID; }

        public override int GetHashCode() { return m_InstanceID; }

        public override bool Equals(object other)
        {
            Object o = other as Object;
            return o != null && o.m_InstanceID == m_InstanceID;
        }
    }

    public partial class Component : Object
    {
        public Transform transform { get { return InternalGetTransform(); } }
    }
    public partial class Transform : Component
    {
        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }
    }
    public partial class Behaviour : Component {}
    // The overloads that reach the same internal calls.
    public partial class MonoBehaviour : Behaviour
    {
        public void CancelInvoke() { Internal_CancelInvokeAll(); }
        public bool IsInvoking() { return Internal_IsInvokingAll(); }
        public Coroutine StartCoroutine(System.Collections.IEnumerator routine) { return StartCoroutine_Auto(routine); }
        public Coroutine StartCoroutine(string methodName) { return StartCoroutine(methodName, null); }
    }
    public class ScriptableObject : Object {}
    public sealed class GameObject : Object {}

    // An engine error raised by internal calls.
    public class VornaException : Exception
    {
        public VornaException() {}
        public VornaException(string message) : base(message) {}
        public VornaException(string message, Exception inner) : base(message, inner) {}
    }
}
