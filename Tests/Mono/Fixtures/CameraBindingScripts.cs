// Scripts of the camera binding tests: each answers with a text the native test compares,
// exceptions as "<class>:<message>"; conversions as round-trip numbers the test parses.
using System;
using System.Globalization;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class CameraCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        static string Name(Object o) { return (object)o == null ? "null" : o.GetType().Name + " " + o.GetInstanceID(); }
        static string R(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return R(v.x) + " " + R(v.y) + " " + R(v.z); }

        public static string SetDistances(Camera c, int count)
        {
            return Try(() =>
            {
                float[] d = count < 0 ? null : new float[count];
                for (int i = 0; i < count; ++i)
                    d[i] = i * 10f;
                c.layerCullDistances = d;
                return "set";
            });
        }

        // Two reads are two arrays; writing into one leaves the camera alone.
        public static string ReadDistances(Camera c)
        {
            return Try(() =>
            {
                float[] a = c.layerCullDistances;
                float[] b = c.layerCullDistances;
                a[3] = -1f;
                return a.Length + " " + ReferenceEquals(a, b) + " " + R(b[3]) + " " + R(c.layerCullDistances[3]) + " " +
                       R(b[31]);
            });
        }

        public static string SetTargetBuffers(Camera c, RenderBuffer color, RenderBuffer depth)
        {
            return Try(() => { c.SetTargetBuffers(color, depth); return "done"; });
        }

        public static string CopyFrom(Camera c, Camera other) { return Try(() => { c.CopyFrom(other); return "done"; }); }

        public static string Hdr(Camera c)
        {
            return Try(() => { c.hdr = true; return c.hdr.ToString(); });
        }

        // Settings written through the properties and read back.
        public static string Settings(Camera c)
        {
            return Try(() =>
            {
                c.fieldOfView = 45f;
                c.nearClipPlane = 0.5f;
                c.farClipPlane = 500f;
                c.orthographicSize = 3f;
                c.depth = 2f;
                c.cullingMask = 5;
                c.clearFlags = 2;
                c.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1f);
                c.rect = new Rect(0.25f, 0.25f, 0.5f, 0.5f);
                Color k = c.backgroundColor;
                Rect r = c.rect;
                Rect p = c.pixelRect;
                return R(c.fieldOfView) + " " + R(c.nearClipPlane) + " " + R(c.farClipPlane) + " " + R(c.orthographicSize) +
                       " " + R(c.depth) + " " + c.cullingMask + " " + c.clearFlags + ", " + R(k.r) + " " + R(k.g) + " " +
                       R(k.b) + ", " + R(r.x) + " " + R(r.width) + ", " + R(p.x) + " " + R(p.y) + " " + R(p.width) + " " +
                       R(p.height) + " " + R(c.pixelWidth) + " " + R(c.pixelHeight) + ", " + R(c.aspect);
            });
        }

        public static string ToScreen(Camera c, Vector3 p) { return Try(() => V(c.WorldToScreenPoint(p))); }
        public static string ToViewport(Camera c, Vector3 p) { return Try(() => V(c.WorldToViewportPoint(p))); }
        public static string ToWorld(Camera c, Vector3 p) { return Try(() => V(c.ScreenToWorldPoint(p))); }
        public static string ViewportToWorld(Camera c, Vector3 p) { return Try(() => V(c.ViewportToWorldPoint(p))); }
        public static string Ray(Camera c, Vector3 p)
        {
            return Try(() => { Ray r = c.ScreenPointToRay(p); return V(r.origin) + " " + V(r.direction); });
        }
        public static string ViewportRay(Camera c, Vector3 p)
        {
            return Try(() => { Ray r = c.ViewportPointToRay(p); return V(r.origin) + " " + V(r.direction); });
        }

        public static string AllCameras()
        {
            return Try(() =>
            {
                Camera[] all = Camera.allCameras;
                string text = all.Length.ToString();
                foreach (Camera c in all)
                    text += ", " + Name(c);
                return text;
            });
        }

        public static string Statics()
        {
            return Try(() => Name(Camera.main) + ", " + Name(Camera.current) + ", " + Camera.IsFiltered() + ", " +
                             R(Camera.GetScreenWidth()) + " " + R(Camera.GetScreenHeight()));
        }

        public static string FieldOfView(Camera c) { return Try(() => R(c.fieldOfView)); }
    
        public static string RenderNow(Camera c) { return Try(() => { c.Render(); return "done"; }); }
        public static string RenderDontRestore(Camera c) { return Try(() => { c.RenderDontRestore(); return "done"; }); }
        public static string RenderWithShader(Camera c, Shader s) { return Try(() => { c.RenderWithShader(s, "RenderType"); return "done"; }); }
        public static string DoClear(Camera c) { return Try(() => { c.DoClear(); return "done"; }); }
        public static string SetupCurrent(Camera c) { return Try(() => { Camera.SetupCurrent(c); return Name(Camera.current); }); }
        public static string CubemapRT(Camera c, RenderTexture rt) { return Try(() => c.RenderToCubemap(rt).ToString()); }
        public static string CubemapTexture(Camera c, Cubemap cube) { return Try(() => c.RenderToCubemap(cube, 1).ToString()); }
    }

    // Renders its own camera again while that camera renders.
    public class RenderAgainOnPreRender : MonoBehaviour
    {
        void OnPreRender() { GetComponent<Camera>().Render(); }
    }
}
