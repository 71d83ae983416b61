// Scripts of the math and random binding tests: each answers with numbers as text
// ("R" round-trip format) that the native test reads back and compares.
using System;
using System.Globalization;
using VornaEngine;
using Random = VornaEngine.Random;

namespace VornaTests
{
    public static class MathCalls
    {
        static string F(float f) { return f.ToString("R", CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }
        static string Q(Quaternion q) { return F(q.x) + " " + F(q.y) + " " + F(q.z) + " " + F(q.w); }

        public static string Powers(int value)
        {
            return Mathf.IsPowerOfTwo(value) + " " + Mathf.NextPowerOfTwo(value) + " " + Mathf.ClosestPowerOfTwo(value);
        }
        public static string AxisAngle(float x, float y, float z, float radians)
        {
            Vector3 axis = new Vector3(x, y, z);
            Quaternion value; Quaternion.INTERNAL_CALL_AxisAngle(ref axis, radians, out value);
            return Q(value);
        }
        public static string AngleAxis(float degrees, float x, float y, float z) { return Q(Quaternion.AngleAxis(degrees, new Vector3(x, y, z))); }
        public static string ToAngleAxis(float x, float y, float z, float w)
        {
            Quaternion q = new Quaternion(x, y, z, w);
            Vector3 axis; float radians;
            Quaternion.INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out radians);
            return V(axis) + " " + F(radians);
        }
        public static string LookRotation(float fx, float fy, float fz, float ux, float uy, float uz)
        {
            Quaternion q = Quaternion.LookRotation(new Vector3(fx, fy, fz), new Vector3(ux, uy, uz));
            return Q(q);
        }
        public static string Slerps(float t)
        {
            Quaternion from = Quaternion.identity;
            Quaternion to = Quaternion.AngleAxis(90f, new Vector3(0f, 1f, 0f));
            return Q(Quaternion.Slerp(from, to, t)) + " " + Q(Unclamped(from, to, t));
        }
        static Quaternion Unclamped(Quaternion from, Quaternion to, float t)
        {
            Quaternion value; Quaternion.INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t, out value); return value;
        }
        public static string Inverse(float x, float y, float z, float w) { return Q(Quaternion.Inverse(new Quaternion(x, y, z, w))); }
        public static string Contains(float px, float py, float pz)
        {
            Bounds b = new Bounds(new Vector3(1f, 2f, 3f), new Vector3(2f, 4f, 6f));
            return b.Contains(new Vector3(px, py, pz)) + " " + F(b.SqrDistance(new Vector3(px, py, pz)));
        }
        public static string Invert(float diagonal)
        {
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.identity, new Vector3(diagonal, 2f, 2f));
            Matrix4x4 inverse;
            bool ok = Matrix4x4.INTERNAL_CALL_Invert(ref m, out inverse);
            return ok + " " + F(inverse.m00) + " " + F(inverse.m03);
        }
        public static string IsIdentity(float offset)
        {
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(0f, 0f, 0f), Quaternion.identity, new Vector3(1f, 1f, 1f));
            m.m12 = offset;
            return m.isIdentity.ToString();
        }
        public static float Perlin(float x, float y) { return Mathf.PerlinNoise(x, y); }
        public static string Euler(float x, float y, float z) { return V(Quaternion.Euler(x, y, z).eulerAngles); }
    }

    public static class RandomCalls
    {
        static string F(float f) { return f.ToString("R", CultureInfo.InvariantCulture); }

        public static int Seed(int seed) { Random.seed = seed; return Random.seed; }
        public static int SeedAfterDraw() { float v = Random.value; return Random.seed + (v < 0f ? 1 : 0); }
        public static float Value() { return Random.value; }
        public static float Range(float min, float max) { return Random.Range(min, max); }
        public static int RangeInt(int min, int max) { return Random.Range(min, max); }

        // Every call once, in a fixed order, as text.
        public static string Sequence(int seed)
        {
            Random.seed = seed;
            Vector3 a = Random.insideUnitSphere; Vector2 c = Random.insideUnitCircle; Vector3 o = Random.onUnitSphere;
            Quaternion r = Random.rotation; Quaternion u = Random.rotationUniform;
            return F(Random.value) + " " + F(Random.Range(-2f, 3f)) + " " + Random.Range(-100, 100) + " " + Random.seed +
                   " " + F(a.x) + " " + F(a.y) + " " + F(a.z) + " " + F(c.x) + " " + F(c.y) + " " + F(o.x) + " " + F(o.z) +
                   " " + F(r.x) + " " + F(r.w) + " " + F(u.y) + " " + F(u.w);
        }

        // The largest deviation of |onUnitSphere| from 1, and whether every rotation has w >= 0.
        public static string Shapes(int draws)
        {
            double worst = 0.0;
            bool positive = true;
            for (int i = 0; i < draws; i++)
            {
                Vector3 o = Random.onUnitSphere;
                worst = Math.Max(worst, Math.Abs(Math.Sqrt((double)o.x * o.x + (double)o.y * o.y + (double)o.z * o.z) - 1.0));
                positive &= Random.rotation.w >= 0f && Random.rotationUniform.w >= 0f;
            }
            return worst.ToString("R", CultureInfo.InvariantCulture) + " " + positive;
        }

        public static string ValueOnAnotherThread()
        {
            string result = "none";
            System.Threading.Thread t = new System.Threading.Thread(() => {
                try { result = F(Random.value); }
                catch (ArgumentException e) { result = "ArgumentException:" + e.Message; }
            });
            t.Start();
            t.Join();
            return result;
        }
    }
}
