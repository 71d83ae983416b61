using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Base of every managed wrapper of an engine object. The native side reads the two
    // fields at fixed offsets: the instance ID right after the object header, then the
    // cached native pointer (null while unbound or after the object was destroyed).
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedPtr;

        public int GetInstanceID() { return m_InstanceID; }

        public override int GetHashCode() { return m_InstanceID; }

        // A destroyed object equals null and every other destroyed object.
        public override bool Equals(object other)
        {
            if (other != null && !(other is Object))
                return false;
            return CompareBaseObjectsInternal(this, other);
        }

        public static bool operator ==(Object x, Object y) { return CompareBaseObjectsInternal(x, y); }
        public static bool operator !=(Object x, Object y) { return !CompareBaseObjectsInternal(x, y); }
        public static implicit operator bool(Object exists) { return !CompareBaseObjectsInternal(exists, null); }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(original, ref position, ref rotation);
        }
        public static Object Instantiate(Object original) { return Internal_CloneSingle(original); }

        public static void Destroy(Object obj) { Destroy(obj, 0.0f); }
        public static void DestroyImmediate(Object obj) { DestroyImmediate(obj, false); }
        public static void DestroyObject(Object obj) { DestroyObject(obj, 0.0f); }

        public override string ToString() { return ToString(this); }
    }

    public partial class Component : Object
    {
        public Transform transform { get { return InternalGetTransform(); } }
        public GameObject gameObject { get { return InternalGetGameObject(); } }

        public T GetComponent<T>() where T : Component { return GetComponent(typeof(T)) as T; }
        public T[] GetComponents<T>() where T : Component { return (T[])GetComponentsWithCorrectReturnType(typeof(T)); }

        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, 0); }
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, 0); }
        public void SendMessage(string methodName) { SendMessage(methodName, null, 0); }
        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, 0); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, 0); }
        public void BroadcastMessage(string methodName, object value) { BroadcastMessage(methodName, value, 0); }
    }
    public partial class Transform : Component
    {
        // The position accessors are inlined into their callers (in ahead-of-time images too),
        // which then call the internal call directly: no extra managed frame per access.
        public Vector3 position
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_position(ref value); }
        }
        public Vector3 localPosition
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_localPosition(ref value); }
        }
        public Vector3 localEulerAngles
        {
            get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
            set { INTERNAL_set_localEulerAngles(ref value); }
        }
        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }
        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            set { INTERNAL_set_localRotation(ref value); }
        }
        public Vector3 localScale
        {
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            set { INTERNAL_set_localScale(ref value); }
        }
        public Vector3 lossyScale { get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; } }
        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }
        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp) { INTERNAL_CALL_LookAt(ref worldPosition, ref worldUp); }
        public void LookAt(Vector3 worldPosition) { LookAt(worldPosition, new Vector3(0f, 1f, 0f)); }
        public void LookAt(Transform target, Vector3 worldUp) { if (target != null) LookAt(target.position, worldUp); }
        public void LookAt(Transform target) { LookAt(target, new Vector3(0f, 1f, 0f)); }

        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 value; INTERNAL_CALL_TransformDirection(ref direction, out value); return value;
        }
        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 value; INTERNAL_CALL_InverseTransformDirection(ref direction, out value); return value;
        }
        public Vector3 TransformPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_TransformPoint(ref position, out value); return value;
        }
        public Vector3 InverseTransformPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_InverseTransformPoint(ref position, out value); return value;
        }

        public void RotateAround(Vector3 axis, float angle) { INTERNAL_CALL_RotateAround(ref axis, angle); }
        public void RotateAroundLocal(Vector3 axis, float angle) { INTERNAL_CALL_RotateAroundLocal(ref axis, angle); }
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
    public partial class ScriptableObject : Object
    {
        public ScriptableObject() { Internal_CreateScriptableObject(this); }
        public static T CreateInstance<T>() where T : ScriptableObject { return (T)CreateInstanceFromType(typeof(T)); }
        public static ScriptableObject CreateInstance(Type type) { return CreateInstanceFromType(type); }
        public void SetDirty() { INTERNAL_CALL_SetDirty(this); }
    }
    public sealed partial class GameObject : Object
    {
        public GameObject() { Internal_CreateGameObject(this, null); }
        public GameObject(string name) { Internal_CreateGameObject(this, name); }
        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type t in components)
                AddComponent(t);
        }

        public T GetComponent<T>() where T : Component { return GetComponent(typeof(T)) as T; }
        public Component GetComponent(string type) { return GetComponentByName(type); }
        public Component GetComponentInChildren(Type type)
        {
            Component[] found = GetComponentsInternal(type, false, true, false);
            return found != null && found.Length > 0 ? found[0] : null;
        }
        public T GetComponentInChildren<T>() where T : Component { return GetComponentInChildren(typeof(T)) as T; }
        public Component[] GetComponents(Type type) { return GetComponentsInternal(type, false, false, true); }
        public T[] GetComponents<T>() where T : Component { return (T[])GetComponentsInternal(typeof(T), true, false, true); }
        public Component[] GetComponentsInChildren(Type type) { return GetComponentsInChildren(type, false); }
        public Component[] GetComponentsInChildren(Type type, bool includeInactive)
        {
            return GetComponentsInternal(type, false, true, includeInactive);
        }
        public T[] GetComponentsInChildren<T>() where T : Component { return GetComponentsInChildren<T>(false); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive);
        }

        public Component AddComponent(Type componentType) { return Internal_AddComponentWithType(componentType); }
        public T AddComponent<T>() where T : Component { return AddComponent(typeof(T)) as T; }

        public static GameObject FindWithTag(string tag) { return FindGameObjectWithTag(tag); }

        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, 0); }
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, 0); }
        public void SendMessage(string methodName) { SendMessage(methodName, null, 0); }
        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, 0); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, 0); }
        public void BroadcastMessage(string methodName, object value) { BroadcastMessage(methodName, value, 0); }
    }

    // An engine error raised by internal calls.
    public class VornaException : Exception
    {
        public VornaException() {}
        public VornaException(string message) : base(message) {}
        public VornaException(string message, Exception inner) : base(message, inner) {}
    }
}
