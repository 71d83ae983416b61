namespace VornaBenchmarks
{
    public static class Calls
    {
        public static void Empty() {}
    }

    // Network instantiations of a prefab from a script, n a call.
    public static class NetworkLoops
    {
        public static int Instantiate(VornaEngine.Object prefab, int n)
        {
            int made = 0;
            VornaEngine.Quaternion rotation = new VornaEngine.Quaternion(0, 0, 0, 1);
            for (int i = 0; i < n; i++)
                if (VornaEngine.Network.Instantiate(prefab, new VornaEngine.Vector3(i, 0, 0), rotation, 0) != null)
                    made++;
            return made;
        }
    }

    // The behaviour of the coroutine benchmark: coroutines that step once per frame forever.
    public class Ticker : VornaEngine.MonoBehaviour
    {
        public int steps;
        System.Collections.IEnumerator Tick() { while (true) { steps++; yield return null; } }
    }

    // The behaviour of the update-pass benchmark: one field written per call.
    public class Mover : VornaEngine.MonoBehaviour
    {
        public int steps;
        void Update() { steps++; }
    }

    // The behaviour of the GUI dispatch benchmark: a GUI pass of two controls.
    public class GUITarget : VornaEngine.MonoBehaviour
    {
        public int passes;
        void OnGUI()
        {
            VornaEngine.GUIUtility.GetControlID(VornaEngine.FocusType.Passive);
            VornaEngine.GUIUtility.GetControlID(VornaEngine.FocusType.Keyboard);
            passes++;
        }
    }
}

namespace VornaBenchmarks
{
    // The method-cache benchmark: a behaviour of 40 methods (36 of its own and four engine methods).
    public class FortyMethods : VornaEngine.MonoBehaviour
    {
        void Awake() {} void Start() {} void Update() {} void OnDestroy() {}
        void Method0() {} void Method1() {} void Method2() {} void Method3() {} void Method4() {} void Method5() {} void Method6() {} void Method7() {} void Method8() {} void Method9() {} void Method10() {} void Method11() {} void Method12() {} void Method13() {} void Method14() {} void Method15() {} void Method16() {} void Method17() {} void Method18() {} void Method19() {} void Method20() {} void Method21() {} void Method22() {} void Method23() {} void Method24() {} void Method25() {} void Method26() {} void Method27() {} void Method28() {} void Method29() {} void Method30() {} void Method31() {} void Method32() {} void Method33() {} void Method34() {} void Method35() {}
    }

    // The script-data benchmark: ten fields of the common kinds, and one large float array.
    public class TenFields : VornaEngine.MonoBehaviour
    {
        public int count = 1; public float speed = 2; public int level = 3; public float weight = 4;
        public VornaEngine.Vector3 position = new VornaEngine.Vector3(1, 2, 3); new public bool active = true;
        public int score = 7; public float ratio = 0.5f; public VornaEngine.Color tint = new VornaEngine.Color(1, 0, 0, 1);
        public int lives = 9;
    }
    public class FloatArray : VornaEngine.MonoBehaviour
    {
        public float[] values = new float[1000000];
    }
}

namespace VornaBenchmarks
{
    // Loops of internal calls, each n calls long.
    public static class BindingLoops
    {
        public static int Empty(int n)
        {
            for (int i = 0; i < n; i++)
                BenchmarkProbe.Empty();
            return n;
        }
        public static float DeltaTime(int n)
        {
            float sum = 0f;
            for (int i = 0; i < n; i++)
                sum += VornaEngine.Time.deltaTime;
            return sum;
        }
        public static int GetKeySpace(int n)
        {
            int held = 0;
            for (int i = 0; i < n; i++)
                if (VornaEngine.Input.GetKey(VornaEngine.KeyCode.Space))
                    held++;
            return held;
        }
    }
}

namespace VornaBenchmarks
{
    // Transform and component access from C#, each loop n steps long, with the same
    // loop over a managed field as the peer.
    public partial class GetterProbe : VornaEngine.Behaviour {}

    public static class ObjectLoops
    {
        class Holder { public VornaEngine.Vector3 position; }
        static readonly Holder s_Holder = new Holder();

        public static float TransformPosition(VornaEngine.Transform transform, int n)
        {
            for (int i = 0; i < n; i++)
            {
                VornaEngine.Vector3 p = transform.position;
                p.x += 1f;
                transform.position = p;
            }
            return transform.position.x;
        }
        public static float FieldPosition(int n)
        {
            Holder holder = s_Holder;
            for (int i = 0; i < n; i++)
            {
                VornaEngine.Vector3 p = holder.position;
                p.x += 1f;
                holder.position = p;
            }
            return holder.position.x;
        }
        class IDHolder { public int ownID = 7; }
        static readonly IDHolder s_IDHolder = new IDHolder();
        public static int GetterID(GetterProbe probe, int n)
        {
            int sum = 0;
            for (int i = 0; i < n; i++)
                sum += probe.ownID;
            return sum;
        }
        public static int FieldID(int n)
        {
            IDHolder holder = s_IDHolder;
            int sum = 0;
            for (int i = 0; i < n; i++)
                sum += holder.ownID;
            return sum;
        }
        public static object GetLight(VornaEngine.GameObject go, int n)
        {
            object found = null;
            for (int i = 0; i < n; i++)
                found = go.GetComponent<VornaEngine.Light>();
            return found;
        }
    }
}

namespace VornaBenchmarks
{
    // The scripts' random numbers, noise and resource loads, each loop n steps long.
    public static class MathLoops
    {
        static readonly System.Random s_Random = new System.Random(1);
        static string[] s_Paths;

        public static float RandomValue(int n)
        {
            float sum = 0f;
            for (int i = 0; i < n; i++)
                sum += VornaEngine.Random.value;
            return sum;
        }
        public static double SystemRandom(int n)
        {
            double sum = 0.0;
            for (int i = 0; i < n; i++)
                sum += s_Random.NextDouble();
            return sum;
        }
        public static float Perlin(int n)
        {
            float sum = 0f;
            for (int i = 0; i < n; i++)
                sum += VornaEngine.Mathf.PerlinNoise(i * 0.37f, i * 0.11f);
            return sum;
        }
        // Loads "r/<k>" for every k below n, the paths made once.
        public static int LoadEach(int n)
        {
            if (s_Paths == null || s_Paths.Length != n)
            {
                s_Paths = new string[n];
                for (int i = 0; i < n; i++)
                    s_Paths[i] = "r/" + i;
            }
            int found = 0;
            System.Type type = typeof(VornaEngine.Texture2D);
            for (int i = 0; i < n; i++)
                if ((object)VornaEngine.Resources.Load(s_Paths[i], type) != null)
                    found++;
            return found;
        }
    }
}

namespace VornaBenchmarks
{
    // A camera's screen-point rays through the binding against the same unprojection in C#
    // over the camera's inverse world-to-clip matrix (row-major, 16 floats) and pixel rectangle.
    public static class CameraLoops
    {
        public static float BoundRays(VornaEngine.Camera camera, int n)
        {
            float sum = 0f;
            for (int i = 0; i < n; i++)
            {
                VornaEngine.Ray r = camera.ScreenPointToRay(new VornaEngine.Vector3(i % 1920, i % 1080, 0f));
                sum += r.direction.x;
            }
            return sum;
        }

        static bool Unproject(float[] m, float x, float y, float z, out float ox, out float oy, out float oz)
        {
            float w = m[12] * x + m[13] * y + m[14] * z + m[15];
            ox = oy = oz = 0f;
            if (System.Math.Abs(w) < 1e-5f)
                return false;
            float inv = 1f / w;
            ox = (m[0] * x + m[1] * y + m[2] * z + m[3]) * inv;
            oy = (m[4] * x + m[5] * y + m[6] * z + m[7]) * inv;
            oz = (m[8] * x + m[9] * y + m[10] * z + m[11]) * inv;
            return true;
        }

        // The ray's two points: the screen point at depth 0.95, scaled to the near plane and one
        // unit beyond it along the forward axis (+Z for a camera at the origin).
        public static float ManagedRays(float[] inverse, float width, float height, float near, int n)
        {
            float sum = 0f;
            for (int i = 0; i < n; i++)
            {
                float nx = (i % 1920) / width * 2f - 1f, ny = (i % 1080) / height * 2f - 1f;
                float px, py, pz;
                if (!Unproject(inverse, nx, ny, 0.95f, out px, out py, out pz) || System.Math.Abs(pz) < 1e-6f)
                    continue;
                float a = near / pz, b = (near + 1f) / pz;
                float dx = px * (b - a), dy = py * (b - a), dz = pz * (b - a);
                float length = (float)System.Math.Sqrt(dx * dx + dy * dy + dz * dz);
                sum += dx / length;
            }
            return sum;
        }
    }

    public static class MeshLoops
    {
        // n boxes along x against the six planes of a cube of half size 100: most are inside.
        public static int PlanesAABB(int n)
        {
            VornaEngine.Plane[] planes = {
                new VornaEngine.Plane(new VornaEngine.Vector3(1, 0, 0), 100), new VornaEngine.Plane(new VornaEngine.Vector3(-1, 0, 0), 100),
                new VornaEngine.Plane(new VornaEngine.Vector3(0, 1, 0), 100), new VornaEngine.Plane(new VornaEngine.Vector3(0, -1, 0), 100),
                new VornaEngine.Plane(new VornaEngine.Vector3(0, 0, 1), 100), new VornaEngine.Plane(new VornaEngine.Vector3(0, 0, -1), 100),
            };
            VornaEngine.Vector3 size = new VornaEngine.Vector3(1, 1, 1);
            int inside = 0;
            for (int i = 0; i < n; i++)
                if (VornaEngine.GeometryUtility.TestPlanesAABB(planes, new VornaEngine.Bounds(new VornaEngine.Vector3(i % 250 - 125, 0, 0), size)))
                    inside++;
            return inside;
        }

        public static int ReadVertices(VornaEngine.Mesh mesh) { return mesh.vertices.Length; }
    }

    public static class ImmediateLoops
    {
        // n vertices of one triangle list through GL.
        public static int Vertices(int n)
        {
            VornaEngine.GL.Begin(VornaEngine.GL.TRIANGLES);
            for (int i = 0; i < n; i++)
                VornaEngine.GL.Vertex3(i, 1, 2);
            VornaEngine.GL.End();
            return n;
        }
    }

    public static class ParticleLoops
    {
        public static VornaEngine.ParticleSystemParticle[] MakeRecords(int n) { return new VornaEngine.ParticleSystemParticle[n]; }
        // rounds GetParticles calls into the same records.
        public static int GetParticles(VornaEngine.ParticleSystem system, VornaEngine.ParticleSystemParticle[] records, int rounds)
        {
            int total = 0;
            for (int i = 0; i < rounds; i++)
                total += system.GetParticles(records);
            return total;
        }
    }

    public static class ComputeLoops
    {
        // A structured buffer of n floats and n floats to fill it with.
        public static VornaEngine.ComputeBuffer MakeBuffer(int n) { return new VornaEngine.ComputeBuffer(n, 4); }
        public static float[] MakeData(int n)
        {
            float[] data = new float[n];
            for (int i = 0; i < n; i++)
                data[i] = i;
            return data;
        }
        public static int SetData(VornaEngine.ComputeBuffer buffer, float[] data)
        {
            buffer.SetData(data);
            return data.Length;
        }
    }

    public static class PhysicsLoops
    {
        // n rays from the origin along +z; a box stands in their way.
        public static int Raycasts(int n)
        {
            VornaEngine.Vector3 origin = new VornaEngine.Vector3(0, 0, 0), direction = new VornaEngine.Vector3(0, 0, 1);
            VornaEngine.RaycastHit hit;
            int hits = 0;
            for (int i = 0; i < n; i++)
                if (VornaEngine.Physics.Raycast(origin, direction, out hit))
                    hits++;
            return hits;
        }
    }

    // Heights written from a script: the whole map once per call.
    public static class TerrainLoops
    {
        public static int SetHeights(VornaEngine.TerrainData data, float[,] heights)
        {
            data.SetHeights(0, 0, heights);
            return heights.Length;
        }
    }

    // A path across the benchmark's navigation grid, searched and its corners read n times.
    public static class NavLoops
    {
        public static int CalculatePath(VornaEngine.NavMeshPath path, int n)
        {
            int corners = 0;
            VornaEngine.Vector3 from = new VornaEngine.Vector3(0.5f, 0, 0.5f);
            VornaEngine.Vector3 to = new VornaEngine.Vector3(38.5f, 0, 38.5f);
            for (int i = 0; i < n; ++i)
            {
                VornaEngine.NavMesh.CalculatePath(from, to, -1, path);
                corners += path.corners.Length;
            }
            return corners;
        }
    }
    // A gradient from black to red, opaque to half transparent, evaluated through the binding
    // and the same two-key interpolation written in C#.
    public static class GradientLoops
    {
        static VornaEngine.Gradient s_Gradient;

        static VornaEngine.Gradient Keyed()
        {
            if (s_Gradient != null)
                return s_Gradient;
            VornaEngine.GradientColorKey black, red;
            black.color = new VornaEngine.Color(0, 0, 0, 1);
            black.time = 0;
            red.color = new VornaEngine.Color(1, 0, 0, 1);
            red.time = 1;
            VornaEngine.GradientAlphaKey opaque, half;
            opaque.alpha = 1;
            opaque.time = 0;
            half.alpha = 0.5f;
            half.time = 1;
            s_Gradient = new VornaEngine.Gradient();
            s_Gradient.SetKeys(new VornaEngine.GradientColorKey[] { black, red }, new VornaEngine.GradientAlphaKey[] { opaque, half });
            return s_Gradient;
        }
        public static float Evaluate(int n)
        {
            VornaEngine.Gradient g = Keyed();
            float sum = 0f;
            for (int i = 0; i < n; i++)
            {
                VornaEngine.Color c = g.Evaluate(i / (float)n);
                sum += c.r + c.a;
            }
            return sum;
        }
        public static float Managed(int n)
        {
            float[] colorTimes = { 0, 1 }, reds = { 0, 1 }, alphaTimes = { 0, 1 }, alphas = { 1, 0.5f };
            float sum = 0f;
            for (int i = 0; i < n; i++)
            {
                float t = i / (float)n;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                float u = (t - colorTimes[0]) / (colorTimes[1] - colorTimes[0]);
                float v = (t - alphaTimes[0]) / (alphaTimes[1] - alphaTimes[0]);
                sum += reds[0] + (reds[1] - reds[0]) * u + alphas[0] + (alphas[1] - alphas[0]) * v;
            }
            return sum;
        }
    }
}
