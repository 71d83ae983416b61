using System;
using System.Reflection;

namespace VornaEngine
{
    // Calls that the native side cannot make directly: a method called by name with an
    // argument whose type only managed conversion accepts.
    internal static class SetupCoroutine
    {
        private const BindingFlags kInstance = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
        private const BindingFlags kStatic = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

        private static object InvokeMember(object behaviour, string name, object argument)
        {
            object[] args = argument != null ? new object[] { argument } : null;
            return behaviour.GetType().InvokeMember(name, BindingFlags.InvokeMethod | kInstance, null, behaviour, args, null, null, null);
        }

        private static object InvokeStatic(Type klass, string name, object argument)
        {
            object[] args = argument != null ? new object[] { argument } : null;
            return klass.InvokeMember(name, BindingFlags.InvokeMethod | kStatic, null, null, args, null, null, null);
        }
    }

    // Adds the components of the given types before a script that needs them.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequireComponent(Type requiredComponent) { m_Type0 = requiredComponent; }
        public RequireComponent(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }
        public RequireComponent(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // Attribute questions the native side asks about script classes.
    internal static class AttributeHelperEngine
    {
        // The required component types of a class and its bases, in attribute order.
        private static Type[] GetRequiredComponents(Type klass)
        {
            System.Collections.Generic.List<Type> types = new System.Collections.Generic.List<Type>();
            for (Type t = klass; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
            {
                object[] attributes = t.GetCustomAttributes(typeof(RequireComponent), false);
                foreach (RequireComponent r in attributes)
                {
                    if (r.m_Type0 != null) types.Add(r.m_Type0);
                    if (r.m_Type1 != null) types.Add(r.m_Type1);
                    if (r.m_Type2 != null) types.Add(r.m_Type2);
                }
            }
            return types.Count > 0 ? types.ToArray() : null;
        }

        // Player builds hold no editor scripts.
        private static bool CheckIsEditorScript(Type klass)
        {
            return false;
        }
    }
}
