// Scripts of the game object binding tests: each answers with a text the native test
// compares, exceptions as "<class>:<message>".
using System;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class GameObjectCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        static string Name(Object o) { return (object)o == null ? "null" : o.GetType().Name + " " + o.GetInstanceID(); }

        static string Names(Object[] objects)
        {
            if (objects == null)
                return "null";
            string text = objects.GetType().GetElementType().Name + "[" + objects.Length + "]";
            foreach (Object o in objects)
                text += " " + Name(o);
            return text;
        }

        // A new game object: its name, its own transform and whether it is active.
        public static string Create(string name)
        {
            GameObject go = name == null ? new GameObject() : new GameObject(name);
            return go.name + " " + (go.transform.gameObject == go) + " " + go.activeSelf + " " + go.GetInstanceID();
        }
        public static string CreateNamedNull() { return new GameObject((string)null).name; }

        public static string Primitive(int type) { return Name(GameObject.CreatePrimitive(type)); }
        public static string Find(string path) { return Try(() => Name(GameObject.Find(path))); }
        public static string FindWithTag(string tag) { return Try(() => Name(GameObject.FindWithTag(tag))); }
        public static string FindAllWithTag(string tag) { return Try(() => Names(GameObject.FindGameObjectsWithTag(tag))); }

        // Two searches in a row: separate arrays, the first keeping its elements.
        public static string FindTwice(string tag)
        {
            GameObject[] first = GameObject.FindGameObjectsWithTag(tag);
            string before = Names(first);
            GameObject[] second = GameObject.FindGameObjectsWithTag(tag);
            return (!ReferenceEquals(first, second)) + " " + (before == Names(first)) + " " + Names(second);
        }

        public static string GetTag(GameObject go) { return Try(() => go.tag); }
        public static string SetTag(GameObject go, string tag) { return Try(() => { go.tag = tag; return "ok " + go.tag; }); }
        public static string CompareTag(GameObject go, string tag) { return Try(() => go.CompareTag(tag).ToString()); }

        public static string Sample(GameObject go, AnimationClip clip, float time)
        {
            return Try(() => { go.SampleAnimation(clip, time); return "ok"; });
        }
        public static string PlayAndStop(GameObject go)
        {
            return Try(() => { go.PlayAnimation(null); go.StopAnimation(); return "ok"; });
        }

        public static string SetLayer(GameObject go, int layer) { return Try(() => { go.layer = layer; return go.layer.ToString(); }); }

        public static string Activity(GameObject go) { return Try(() => go.activeSelf + " " + go.activeInHierarchy + " " + go.active); }
        public static string SetActive(GameObject go, bool value) { return Try(() => { go.SetActive(value); return Activity(go); }); }
        public static string SetActiveProperty(GameObject go, bool value) { return Try(() => { go.active = value; return Activity(go); }); }
        public static string SetActiveRecursively(GameObject go, bool value)
        {
            return Try(() => { go.SetActiveRecursively(value); return Activity(go); });
        }

        public static string Static(GameObject go)
        {
            return Try(() => { go.isStatic = true; return go.isStatic + " " + go.isStaticBatchable; });
        }

        public static string Shortcuts(GameObject go)
        {
            return Try(() => Name(go.transform) + ", " + Name(go.camera) + ", " + Name(go.renderer) + ", " + Name(go.rigidbody));
        }

        // The lookups of the type: first match, own listing, typed listing, listing with the children.
        public static string Lookups(GameObject go, Type type)
        {
            return Try(() => Name(go.GetComponent(type)) + ", " + Names(go.GetComponents(type)) + ", " +
                             Names(go.GetComponents<Component>()) + ", " + Names(go.GetComponentsInChildren(type)) + ", " +
                             Names(go.GetComponentsInChildren(type, true)));
        }
        public static string LookupByName(GameObject go, string name) { return Try(() => Name(go.GetComponent(name))); }

        public static string AddByName(GameObject go, string name) { return Try(() => Name(go.AddComponent(name))); }
        public static string AddByType(GameObject go, Type type) { return Try(() => Name(go.AddComponent(type))); }
        public static string AddCamera(GameObject go) { return Try(() => Name(go.AddComponent<Camera>())); }

        public static string Ping(GameObject go)
        {
            return Try(() => { go.SendMessage("Ping"); go.BroadcastMessage("Ping", null); go.SendMessageUpwards("Ping"); return "ok"; });
        }
        public static string PingRequired(GameObject go) { return Try(() => { go.SendMessage("NoSuchMethod", null, 1); return "ok"; }); }
    }
}
