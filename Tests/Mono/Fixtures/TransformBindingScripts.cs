// Scripts of the transform binding tests: each answers with a text the native test
// compares, exceptions as "<class>:<message>", numbers rounded to three places.
using System;
using System.Globalization;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class TransformCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        static string Name(Object o) { return (object)o == null ? "null" : o.GetType().Name + " " + o.GetInstanceID(); }
        static string F(float v) { return (Math.Round((double)v, 3) + 0.0).ToString("0.###", CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }
        static string Q(Quaternion q) { return F(q.x) + " " + F(q.y) + " " + F(q.z) + " " + F(q.w); }

        // Scale and translation of a matrix.
        static string M(Matrix4x4 m) { return F(m.m00) + " " + F(m.m03) + " " + F(m.m13) + " " + F(m.m23); }

        public static string GetChild(Transform t, int index) { return Try(() => Name(t.GetChild(index))); }
        public static string Children(Transform t) { return Try(() => t.childCount + " " + t.GetChildCount()); }

        public static string SetParent(Transform t, Transform parent)
        {
            return Try(() => { t.parent = parent; return Name(t.parent) + ", " + V(t.position) + ", " + V(t.localPosition); });
        }
        public static string Root(Transform t) { return Try(() => Name(t.root)); }
        public static string Find(Transform t, string path) { return Try(() => Name(t.Find(path))); }
        public static string IsChildOf(Transform t, Transform parent) { return Try(() => t.IsChildOf(parent).ToString()); }

        public static string Detach(Transform t)
        {
            return Try(() => { t.DetachChildren(); return t.childCount.ToString(); });
        }

        // The world forward axis and rotation after looking at the target.
        public static string LookAt(Transform t, Vector3 target, Vector3 up)
        {
            return Try(() => { t.LookAt(target, up); return V(t.TransformDirection(new Vector3(0f, 0f, 1f))) + ", " + Q(t.rotation); });
        }
        public static string TurnThenLookAtSelf(Transform t)
        {
            return Try(() =>
            {
                t.localEulerAngles = new Vector3(0f, 90f, 0f);
                string before = Q(t.rotation);
                t.LookAt(t.position);
                return before + ", " + Q(t.rotation);
            });
        }

        public static string SetLocalRotation(Transform t, Quaternion q)
        {
            return Try(() => { t.localRotation = q; return Q(t.localRotation); });
        }

        // Points and directions through a parent moved by (1, 2, 3) and scaled by 2.
        public static string Conversions(Transform t, Vector3 v)
        {
            return Try(() => V(t.TransformPoint(v)) + ", " + V(t.InverseTransformPoint(v)) + ", " + V(t.TransformDirection(v)) +
                             ", " + V(t.lossyScale) + ", " + M(t.localToWorldMatrix) + ", " + M(t.worldToLocalMatrix));
        }

        public static string HasChanged(Transform t) { return Try(() => t.hasChanged.ToString()); }
        public static string ClearChanged(Transform t) { return Try(() => { t.hasChanged = false; return t.hasChanged.ToString(); }); }
        public static string Move(Transform t, Vector3 p) { return Try(() => { t.position = p; return V(t.position); }); }
        // Sets the world position, reads both positions, then sets the local one and reads both again.
        public static string Positions(Transform t, Vector3 world, Vector3 local)
        {
            return Try(() =>
            {
                t.position = world;
                string first = V(t.position) + ", " + V(t.localPosition);
                t.localPosition = local;
                return first + ", " + V(t.position) + ", " + V(t.localPosition);
            });
        }
        public static string ReadPosition(Transform t) { return Try(() => V(t.position)); }
        public static string ReadLocalPosition(Transform t) { return Try(() => V(t.localPosition)); }
        public static string WritePosition(Transform t) { return Try(() => { t.position = new Vector3(0f, 0f, 0f); return "set"; }); }
        public static string WriteLocalPosition(Transform t) { return Try(() => { t.localPosition = new Vector3(0f, 0f, 0f); return "set"; }); }
    }
}
