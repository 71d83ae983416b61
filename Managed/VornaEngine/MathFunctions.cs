namespace VornaEngine
{
    // The public math functions that end in the native math calls.

    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public struct Ray
    {
        private Vector3 m_Origin, m_Direction;
        public Ray(Vector3 origin, Vector3 direction) { m_Origin = origin; m_Direction = direction; }
        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value; } }
    }

    public partial struct Vector3
    {
        public static Vector3 Slerp(Vector3 from, Vector3 to, float t)
        {
            Vector3 value; INTERNAL_CALL_Slerp(ref from, ref to, t, out value); return value;
        }
        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent)
        {
            INTERNAL_CALL_Internal_OrthoNormalize2(ref normal, ref tangent);
        }
        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal)
        {
            INTERNAL_CALL_Internal_OrthoNormalize3(ref normal, ref tangent, ref binormal);
        }
        public static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
        {
            Vector3 value; INTERNAL_CALL_RotateTowards(ref current, ref target, maxRadiansDelta, maxMagnitudeDelta, out value);
            return value;
        }
    }

    public partial struct Quaternion
    {
        const float kDegToRad = 0.017453292f;
        const float kRadToDeg = 57.29578f;

        public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            Quaternion value; INTERNAL_CALL_AngleAxis(angle, ref axis, out value); return value;
        }
        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            Quaternion value; INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection, out value); return value;
        }
        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards)
        {
            Quaternion value; INTERNAL_CALL_LookRotation(ref forward, ref upwards, out value); return value;
        }
        public static Quaternion LookRotation(Vector3 forward) { return LookRotation(forward, new Vector3(0f, 1f, 0f)); }
        public static Quaternion Slerp(Quaternion from, Quaternion to, float t)
        {
            Quaternion value; INTERNAL_CALL_Slerp(ref from, ref to, t, out value); return value;
        }
        public static Quaternion Lerp(Quaternion from, Quaternion to, float t)
        {
            Quaternion value; INTERNAL_CALL_Lerp(ref from, ref to, t, out value); return value;
        }
        internal static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t)
        {
            Quaternion value; INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t, out value); return value;
        }
        public static Quaternion Inverse(Quaternion rotation)
        {
            Quaternion value; INTERNAL_CALL_Inverse(ref rotation, out value); return value;
        }
        public Vector3 eulerAngles
        {
            get
            {
                Vector3 r; INTERNAL_CALL_Internal_ToEulerRad(ref this, out r);
                return new Vector3(r.x * kRadToDeg, r.y * kRadToDeg, r.z * kRadToDeg);
            }
            set { this = Euler(value); }
        }
        public static Quaternion Euler(float x, float y, float z) { return Euler(new Vector3(x, y, z)); }
        public static Quaternion Euler(Vector3 euler)
        {
            Vector3 radians = new Vector3(euler.x * kDegToRad, euler.y * kDegToRad, euler.z * kDegToRad);
            Quaternion value; INTERNAL_CALL_Internal_FromEulerRad(ref radians, out value); return value;
        }
        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref this, out axis, out angle);
            angle *= kRadToDeg;
        }
        public void SetFromToRotation(Vector3 fromDirection, Vector3 toDirection) { this = FromToRotation(fromDirection, toDirection); }
        public void SetLookRotation(Vector3 view, Vector3 up) { this = LookRotation(view, up); }
    }

    public partial struct Matrix4x4
    {
        public Matrix4x4 inverse { get { return Inverse(this); } }
        public Matrix4x4 transpose { get { return Transpose(this); } }
        public bool isIdentity { get { return get_isIdentity(ref this); } }
        public static Matrix4x4 Inverse(Matrix4x4 m)
        {
            Matrix4x4 value; INTERNAL_CALL_Inverse(ref m, out value); return value;
        }
        public static Matrix4x4 Transpose(Matrix4x4 m)
        {
            Matrix4x4 value; INTERNAL_CALL_Transpose(ref m, out value); return value;
        }
        internal static bool Invert(Matrix4x4 inMatrix, out Matrix4x4 dest) { return INTERNAL_CALL_Invert(ref inMatrix, out dest); }
        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s)
        {
            Matrix4x4 value; INTERNAL_CALL_TRS(ref pos, ref q, ref s, out value); return value;
        }
        public static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
        {
            Matrix4x4 value; Ortho(left, right, bottom, top, zNear, zFar, out value); return value;
        }
        public static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar)
        {
            Matrix4x4 value; Perspective(fov, aspect, zNear, zFar, out value); return value;
        }
    }

    public partial struct Bounds
    {
        public bool Contains(Vector3 point) { return INTERNAL_CALL_Internal_Contains(ref this, ref point); }
        public float SqrDistance(Vector3 point) { return INTERNAL_CALL_Internal_SqrDistance(ref this, ref point); }
        public bool IntersectRay(Ray ray) { float distance; return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref this, out distance); }
        public bool IntersectRay(Ray ray, out float distance) { return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref this, out distance); }
    }
}
