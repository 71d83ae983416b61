namespace VornaEngine
{
    // The scripts' random numbers: one global generator, seeded at start from the time of day.
    // Range(float, float) (both ends included), value and seed are the internal calls themselves.
    public sealed partial class Random
    {
        Random() {}
        // An int from min (included) to max (excluded).
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }
        public static Vector3 insideUnitSphere { get { Vector3 v; get_insideUnitSphere(out v); return v; } }
        public static Vector2 insideUnitCircle { get { Vector2 v; GetRandomUnitCircle(out v); return v; } }
        public static Vector3 onUnitSphere { get { Vector3 v; get_onUnitSphere(out v); return v; } }
        public static Quaternion rotation { get { Quaternion q; get_rotation(out q); return q; } }
        public static Quaternion rotationUniform { get { Quaternion q; get_rotationUniform(out q); return q; } }
    }
}
