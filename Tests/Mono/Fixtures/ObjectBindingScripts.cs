// Scripts of the object binding tests: each call reaches VornaEngine.Object's internal calls
// through its public members and answers with a text the native test compares.
using System;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public class DescribedBehaviour : MonoBehaviour {}

    public static class ObjectCalls
    {
        static string Flag(bool value) { return value ? "T" : "F"; }

        // ==, !=, Equals and the bool conversion must agree: "<==> <!=> <Equals> <bool a>".
        public static string Compare(Object a, Object b)
        {
            bool equals = (object)a != null ? a.Equals(b) : (a == b);
            return Flag(a == b) + Flag(a != b) + Flag(equals) + Flag(a);
        }

        public static string CloneTwice(Object original)
        {
            Object first = Object.Instantiate(original);
            Object second = Object.Instantiate(first);
            return first.name + " " + second.name;
        }

        public static Object InstantiateAt(Object original)
        {
            return Object.Instantiate(original, new Vector3(1, 2, 3), new Quaternion(0, 0, 2, 0));
        }

        public static string CloneOf(Object original)
        {
            try { return Object.Instantiate(original).name; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        public static string Describe(Object o) { return Object.ToString(o); }
        public static string DescribeSelf(Object o) { return o.ToString(); }

        public static string HideFlags(Object o, int value)
        {
            o.hideFlags = value;
            return o.hideFlags.ToString();
        }

        public static string Rename(Object o, string name)
        {
            try
            {
                o.name = name;
                return "[" + o.name + "]";
            }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        public static string DestroyNothing()
        {
            Object.Destroy(null);
            Object.Destroy(null, 2.0f);
            Object.DestroyObject(null);
            Object.DestroyImmediate(null);
            Object.DestroyImmediate(null, true);
            Object.DontDestroyOnLoad(null);
            return "ok";
        }

        public static string DestroyNow(Object o, bool allowAssets)
        {
            Object.DestroyImmediate(o, allowAssets);
            return Flag(o == null);
        }

        public static string Keep(Object o)
        {
            Object.DontDestroyOnLoad(o);
            return "ok";
        }

        public static string Destroy(Object o)
        {
            try
            {
                Object.Destroy(o);
                return "ok";
            }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }

        static string IDs(Object[] found)
        {
            if (found == null)
                return "null";
            string text = "";
            foreach (Object o in found)
                text += o.GetInstanceID() + ",";
            return text;
        }

        // "<FindObjectsOfType>|<FindSceneObjectsOfType>|<FindObjectsOfTypeIncludingAssets>", IDs each.
        public static string Find(Type type)
        {
            return IDs(Object.FindObjectsOfType(type)) + "|" + IDs(Object.FindSceneObjectsOfType(type)) + "|" +
                   IDs(Object.FindObjectsOfTypeIncludingAssets(type));
        }
    }
}
