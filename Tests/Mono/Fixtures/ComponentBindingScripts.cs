// Scripts of the component binding tests: each answers with a text the native test compares,
// exceptions as "<class>:<message>".
using System;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class ComponentCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        static string Name(Object o) { return (object)o == null ? "null" : o.GetType().Name + " " + o.GetInstanceID(); }

        public static string GameObjectOf(Component c) { return Try(() => Name(c.gameObject)); }
        public static string ActiveOf(Component c) { return Try(() => c.active.ToString()); }
        public static string TransformOf(Component c) { return Try(() => Name(c.transform)); }
        public static string RendererOf(Component c) { return Try(() => Name(c.renderer)); }
        public static string CameraOf(Component c) { return Try(() => Name(c.camera)); }
        public static string RigidbodyOf(Component c) { return Try(() => Name(c.rigidbody)); }

        public static string SetActive(Component c, bool value) { return Try(() => { c.active = value; return "ok"; }); }

        // The count of each listing of the type on the component's game object.
        public static string CountComponents(Component c, Type type)
        {
            return Try(() => c.GetComponents(type).Length + " " + c.GetComponentsWithCorrectReturnType(type).Length + " " +
                             c.GetComponents<Transform>().Length + " " + Name(c.GetComponent<Transform>()));
        }

        public static string GetTag(Component c) { return Try(() => c.tag); }
        public static string SetTag(Component c, string tag) { return Try(() => { c.tag = tag; return "ok " + c.tag; }); }
        public static string CompareTag(Component c, string tag) { return Try(() => c.CompareTag(tag).ToString()); }

        public static string Ping(Component c)
        {
            return Try(() => { c.SendMessage("Ping"); c.BroadcastMessage("Ping", null); c.SendMessageUpwards("Ping"); return "ok"; });
        }
    }
}
