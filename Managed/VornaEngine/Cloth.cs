using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Per vertex of a skinned cloth, the four floats the native side stores.
    [StructLayout(LayoutKind.Sequential)]
    public struct ClothSkinningCoefficient
    {
        public float maxDistance;
        public float maxDistanceBias;
        public float collisionSphereRadius;
        public float collisionSphereDistance;
    }

    // The part of InteractiveCloth and SkinnedCloth they share; the internal calls are generated.
    public partial class Cloth : Component
    {
        public Vector3 externalAcceleration
        {
            get { Vector3 value; INTERNAL_get_externalAcceleration(out value); return value; }
            set { INTERNAL_set_externalAcceleration(ref value); }
        }
        public Vector3 randomAcceleration
        {
            get { Vector3 value; INTERNAL_get_randomAcceleration(out value); return value; }
            set { INTERNAL_set_randomAcceleration(ref value); }
        }
    }

    public partial class InteractiveCloth : Cloth
    {
        public void AddForceAtPosition(Vector3 force, Vector3 position, float radius, ForceMode mode)
        {
            INTERNAL_CALL_AddForceAtPosition(ref force, ref position, radius, (int)mode);
        }
        public void AddForceAtPosition(Vector3 force, Vector3 position, float radius)
        {
            AddForceAtPosition(force, position, radius, ForceMode.Force);
        }
        public void AttachToCollider(Collider collider, bool tearable) { AttachToCollider(collider, tearable, false); }
        public void AttachToCollider(Collider collider) { AttachToCollider(collider, false, false); }
    }

    public partial class SkinnedCloth : Cloth {}

    public partial class ClothRenderer : Renderer {}
}
