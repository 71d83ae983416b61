// Scripts of the cloth binding tests: each answers with a text the native test compares
// (exceptions as "<class>:<message>", numbers rounded to three places).
using System;
using VornaEngine;
using static VornaTests.JointCalls;

namespace VornaTests
{
    public static class ClothCalls
    {
        // The shared members on either cloth class: clamped setters, the flags, the accelerations, enabled.
        public static string Shared(Cloth cloth)
        {
            return Try(() => {
                cloth.bendingStiffness = 1.5f;
                cloth.stretchingStiffness = 0.5f;
                cloth.damping = -1.0f;
                cloth.thickness = 0.25f;
                cloth.useGravity = false;
                cloth.selfCollision = true;
                cloth.externalAcceleration = new Vector3(1, 2, 3);
                cloth.randomAcceleration = new Vector3(0, 0, 4);
                cloth.enabled = false;
                return F(cloth.bendingStiffness) + " " + F(cloth.stretchingStiffness) + " " + F(cloth.damping) + " " +
                       F(cloth.thickness) + " " + cloth.useGravity + " " + cloth.selfCollision + " " +
                       V(cloth.externalAcceleration) + " " + V(cloth.randomAcceleration) + " " + cloth.enabled;
            });
        }

        public static string Enable(Cloth cloth) { return Try(() => { cloth.enabled = true; return cloth.enabled.ToString(); }); }

        // The whole buffers: their length and whether they are null.
        public static string Buffers(Cloth cloth)
        {
            return Try(() => {
                Vector3[] v = cloth.vertices, n = cloth.normals;
                return (v == null ? "null" : v.Length + " " + V(v[v.Length - 1])) + " / " +
                       (n == null ? "null" : n.Length.ToString());
            });
        }

        public static string EmptyBuffers(Cloth cloth)
        {
            return Try(() => {
                Vector3[] v = cloth.vertices, n = cloth.normals;
                return (v == null ? "null" : v.Length.ToString()) + " " + (n == null ? "null" : n.Length.ToString());
            });
        }

        public static string Interactive(InteractiveCloth cloth, Collider collider)
        {
            return Try(() => {
                cloth.friction = 2.0f;
                cloth.pressure = 3.0f;
                cloth.collisionResponse = 0.5f;
                cloth.attachmentTearFactor = 0.25f;
                cloth.attachmentResponse = 0.75f;
                cloth.AttachToCollider(null, true, true);
                cloth.DetachFromCollider(null);
                cloth.AttachToCollider(collider, false, true);
                cloth.AddForceAtPosition(new Vector3(0, 1, 0), new Vector3(0, 0, 0), 1.0f, ForceMode.Impulse);
                return F(cloth.friction) + " " + F(cloth.pressure) + " " + F(cloth.collisionResponse) + " " +
                       F(cloth.attachmentTearFactor) + " " + F(cloth.attachmentResponse) + " " + cloth.isTeared + " " +
                       F(cloth.density) + " " + F(cloth.tearFactor) + " " + Name(cloth.mesh);
            });
        }

        public static string Coefficients(SkinnedCloth cloth, int extra)
        {
            return Try(() => {
                ClothSkinningCoefficient[] c = cloth.coefficients;
                string before = c.Length + " " + F(c.Length > 0 ? c[0].maxDistance : -1) + " " +
                                F(c.Length > 0 ? c[0].collisionSphereRadius : -1);
                ClothSkinningCoefficient[] next = new ClothSkinningCoefficient[c.Length + extra];
                for (int i = 0; i < next.Length; ++i)
                    next[i].maxDistance = 0.25f;
                cloth.coefficients = next;
                c = cloth.coefficients;
                return before + " / " + c.Length + " " + F(c.Length > 0 ? c[0].maxDistance : -1);
            });
        }

        public static string NullCoefficients(SkinnedCloth cloth)
        {
            return Try(() => { cloth.coefficients = null; return cloth.coefficients.Length.ToString(); });
        }

        public static string Skinned(SkinnedCloth cloth)
        {
            return Try(() => {
                cloth.worldVelocityScale = 2.0f;
                cloth.worldAccelerationScale = -1.0f;
                cloth.SetEnabledFading(false, 1.0f);
                return F(cloth.worldVelocityScale) + " " + F(cloth.worldAccelerationScale) + " " + cloth.enabled;
            });
        }

        public static string Renderer(ClothRenderer renderer)
        {
            return Try(() => {
                string start = renderer.pauseWhenNotVisible.ToString();
                renderer.pauseWhenNotVisible = false;
                return start + " " + renderer.pauseWhenNotVisible;
            });
        }
    }
}
