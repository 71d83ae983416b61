// Scripts of the shader and material binding tests: each answers with a text the native test
// compares, exceptions as "<class>:<message>".
using System;
using System.Globalization;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class MaterialCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        static string R(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }
        static string C(Color c) { return R(c.r) + " " + R(c.g) + " " + R(c.b) + " " + R(c.a); }
        static string C3(Color c)
        {
            return c.r.ToString("F3", CultureInfo.InvariantCulture) + " " + c.g.ToString("F3", CultureInfo.InvariantCulture) + " " +
                   c.b.ToString("F3", CultureInfo.InvariantCulture) + " " + c.a.ToString("F3", CultureInfo.InvariantCulture);
        }
        static string V(Vector2 v) { return R(v.x) + " " + R(v.y); }
        static string M(Matrix4x4 m)
        {
            return R(m.m00) + " " + R(m.m11) + " " + R(m.m22) + " " + R(m.m33) + " " + R(m.m01) + " " + R(m.m30);
        }

        public static string SetPass(Material m, int pass) { return Try(() => m.SetPass(pass) + " " + m.passCount); }

        public static string ShaderName(Material m) { return Try(() => m.shader == null ? "null" : m.shader.GetInstanceID().ToString()); }
        public static string SetShader(Material m, Shader s) { return Try(() => { m.shader = s; return "set"; }); }

        // Values of a name the material does not hold.
        public static string Absent(Material m, string name)
        {
            return Try(() => M(m.GetMatrix(name)) + "|" + R(m.GetFloat(name)) + "|" + C(m.GetColor(name)) + "|" +
                             V(m.GetTextureScale(name)) + "|" + V(m.GetTextureOffset(name)) + "|" + m.HasProperty(name));
        }

        public static string Properties(Material m)
        {
            return Try(() =>
            {
                m.SetFloat("_Shininess", 0.25f);
                m.SetMatrix("_Mat", Scale(2f));
                m.SetTextureOffset("_MainTex", new Vector2(0.5f, 0.25f));
                m.SetTextureScale("_MainTex", new Vector2(3f, 4f));
                return R(m.GetFloat("_Shininess")) + "|" + M(m.GetMatrix("_Mat")) + "|" + V(m.mainTextureOffset) + "|" +
                       V(m.mainTextureScale) + "|" + m.HasProperty("_Shininess");
            });
        }

        static Matrix4x4 Scale(float s)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = s; m.m11 = s; m.m22 = s; m.m33 = 1f; m.m30 = 0f; m.m01 = 0.5f;
            return m;
        }

        public static string RenderQueue(Material m, int queue, Shader other)
        {
            return Try(() =>
            {
                int before = m.renderQueue;
                m.renderQueue = queue;
                m.shader = other;
                return before + " " + m.renderQueue;
            });
        }

        // Float and colour properties of start take t x end + (1 - t) x start; t is clamped.
        public static string Lerp(Material self, Material start, Material end, float t)
        {
            return Try(() =>
            {
                self.Lerp(start, end, t);
                return R(self.GetFloat("_F")) + "|" + C(self.GetColor("_V"));
            });
        }

        public static string EnableKeyword(string name) { return Try(() => { Shader.EnableKeyword(name); return "on"; }); }
        public static string DisableKeyword(string name) { return Try(() => { Shader.DisableKeyword(name); return "off"; }); }

        public static string CopyFrom(Material self, Material source)
        {
            return Try(() => { self.CopyPropertiesFromMaterial(source); return "done"; });
        }

        public static string MatrixName(string property, string matrix)
        {
            return Try(() => { Shader.SetGlobalTextureMatrixName(property, matrix); return "done"; });
        }

        public static string Globals()
        {
            return Try(() =>
            {
                Shader.SetGlobalFloat("_GlobalF", 1.5f);
                Shader.SetGlobalColor("_GlobalC", new Color(0.5f, 0.25f, 1f, 0.75f));
                Shader.SetGlobalVector("_GlobalV", new Vector4(1f, 2f, 3f, 4f));
                Shader.SetGlobalMatrix("_GlobalM", Scale(3f));
                Shader.SetGlobalTexGenMode("_NoSuchTexture", 2);
                Shader.SetGlobalBuffer("_GlobalB", null);
                return Shader.PropertyToID("_GlobalF") + " " + Shader.PropertyToID(null);
            });
        }

        public static string Warmup() { return Try(() => { Shader.WarmupAllShaders(); return "warmed"; }); }

        public static string GlobalTexture(Texture t) { return Try(() => { Shader.SetGlobalTexture("_GlobalTex", t); return "set"; }); }

        // Members of a block whose native block is gone raise without a message; releasing twice frees once.
        public static string BlockWithoutNative()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_F", 1f);
            block.Clear();
            block.DestroyBlock();
            block.DestroyBlock();
            string a = Try(() => { block.AddFloat(3, 1f); return "added"; });
            string b = Try(() => { block.AddVector(3, new Vector4()); return "added"; });
            string c = Try(() => { block.AddColor("_C", new Color()); return "added"; });
            string d = Try(() => { block.AddMatrix(3, new Matrix4x4()); return "added"; });
            string e = Try(() => { block.Clear(); return "cleared"; });
            return a + "|" + b + "|" + c + "|" + d + "|" + e;
        }

        // The block of a new managed owner, with one value of each kind (its native pointer for the test).
        public static MaterialPropertyBlock FilledBlock(int nameID)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat(nameID, 0.5f);
            block.AddVector(nameID, new Vector4(1f, 2f, 3f, 4f));
            block.AddColor(nameID, new Color(0.5f, 0.25f, 0.125f, 1f));
            block.AddMatrix(nameID, Scale(2f));
            return block;
        }

        public static string Keywords(Material m, string[] names)
        {
            return Try(() =>
            {
                m.shaderKeywords = names;
                return string.Join(",", m.shaderKeywords) + "|" + m.shaderKeywords.Length;
            });
        }

        public static string Tag(Material m, string tag, bool searchFallbacks)
        {
            return Try(() => m.GetTag(tag, searchFallbacks, "none"));
        }

        public static string Create(string text, Shader shader, Material source)
        {
            return Try(() =>
            {
                Material a = new Material(text);
                Material b = new Material(shader);
                Material c = new Material(source);
                return a.name + "|" + a.shader.name + "|" + b.name + "|" + c.name + "|" + R(c.GetFloat("_F")) + "|" +
                       (c.GetInstanceID() != source.GetInstanceID());
            });
        }
        public static string CreateFromNothing(int which)
        {
            return Try(() =>
            {
                Material m = which == 0 ? new Material((Shader)null) : new Material((Material)null);
                return m.name;
            });
        }

        public static string Find(string name)
        {
            return Try(() =>
            {
                Shader s = Shader.Find(name);
                return s == null ? "null" : s.name + " " + s.isSupported + " " + s.renderQueue + " " + s.maximumLOD;
            });
        }
        public static string Lod(Shader s, int lod, int global)
        {
            return Try(() =>
            {
                s.maximumLOD = lod;
                Shader.globalMaximumLOD = global;
                return s.maximumLOD + " " + Shader.globalMaximumLOD;
            });
        }

        public static string ColorRoundTrip(Material m, string name, Color c)
        {
            return Try(() => { m.SetColor(name, c); m.color = c; return C(m.GetColor(name)) + "|" + C3(m.color); });
        }
        public static string Texture(Material m, Texture t)
        {
            return Try(() => { m.mainTexture = t; Texture back = m.mainTexture; return back == null ? "null" : back.GetInstanceID().ToString(); });
        }
    }

    public static class RendererCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }
        static string Id(Object o) { return (object)o == null ? "null" : o.GetInstanceID().ToString(); }

        // The copy, then the shared material after the read, then a second read.
        public static string Material(Renderer r)
        {
            return Try(() =>
            {
                string before = Id(r.sharedMaterial);
                Material m = r.material;
                return before + "|" + m.name + "|" + (r.sharedMaterial == m) + "|" + (r.material == m) + "|" + r.sharedMaterials.Length;
            });
        }

        public static string Materials(Renderer r)
        {
            return Try(() =>
            {
                Material[] a = r.materials;
                Material[] b = r.materials;
                string s = a.Length + "";
                for (int i = 0; i < a.Length; ++i)
                    s += " " + a[i].name + (a[i] == b[i] ? "=" : "!") + (r.sharedMaterials[i] == a[i] ? "s" : "-");
                return s;
            });
        }

        public static string SetShared(Renderer r, Material[] materials, bool viaMaterials)
        {
            return Try(() =>
            {
                if (viaMaterials)
                    r.materials = materials;
                else
                    r.sharedMaterials = materials;
                string s = r.sharedMaterials.Length + "";
                foreach (Material m in r.sharedMaterials)
                    s += " " + Id(m);
                return s;
            });
        }
        public static string SetFirst(Renderer r, Material m) { return Try(() => { r.material = m; return r.sharedMaterials.Length + " " + Id(r.sharedMaterial); }); }

        public static string Lightmap(Renderer r, int index) { return Try(() => { r.lightmapIndex = index; return r.lightmapIndex.ToString(); }); }
        public static string Subset(Renderer r, int index, int subset)
        {
            return Try(() => { r.SetSubsetIndex(index, subset); return r.sharedMaterials.Length + " " + r.isPartOfStaticBatch; });
        }
        public static string Render(Renderer r, int material) { return Try(() => { r.Render(material); return "done"; }); }

        public static string State(Renderer r)
        {
            return Try(() =>
            {
                r.castShadows = false;
                r.receiveShadows = true;
                r.useLightProbes = true;
                r.lightmapTilingOffset = new Vector4(2, 3, 0.5f, 0.25f);
                r.lightProbeAnchor = r.transform;
                r.staticBatchRootTransform = null;
                r.enabled = false;
                Vector4 st = r.lightmapTilingOffset;
                return r.castShadows + " " + r.receiveShadows + " " + r.useLightProbes + " " + st.x + " " + st.w + " " +
                       (r.lightProbeAnchor == r.transform) + " " + ((object)r.staticBatchRootTransform == null) + " " + r.enabled +
                       " " + r.isVisible + " " + r.staticBatchIndex + " " + r.localToWorldMatrix.m03 + " " + r.bounds.extents.x;
            });
        }
    }
}
