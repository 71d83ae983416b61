namespace VornaEngine
{
    // A box of the baked occlusion set-up.
    public sealed partial class OcclusionArea : Component
    {
        public Vector3 center
        {
            get { Vector3 v; INTERNAL_get_center(out v); return v; }
            set { INTERNAL_set_center(ref value); }
        }
        public Vector3 size
        {
            get { Vector3 v; INTERNAL_get_size(out v); return v; }
            set { INTERNAL_set_size(ref value); }
        }
    }

    // A portal of the baked occlusion data that can be opened and closed.
    public sealed partial class OcclusionPortal : Component {}

    // One level of detail: drawn down to the screen-relative height, with its renderers.
    public struct LOD
    {
        public float screenRelativeTransitionHeight;
        public Renderer[] renderers;

        public LOD(float screenRelativeTransitionHeight, Renderer[] renderers)
        {
            this.screenRelativeTransitionHeight = screenRelativeTransitionHeight;
            this.renderers = renderers;
        }
    }

    // Levels of detail of a group of renderers.
    public sealed partial class LODGroup : Component
    {
        public Vector3 localReferencePoint
        {
            get { Vector3 v; INTERNAL_get_localReferencePoint(out v); return v; }
            set { INTERNAL_set_localReferencePoint(ref value); }
        }
    }

    // Marks light probe positions; the player keeps none of them.
    public sealed partial class LightProbeGroup : Behaviour {}

    // The scene's baked light probes.
    public sealed partial class LightProbes : Object
    {
        // Fills the 27 coefficients interpolated at position (zeros outside the probes).
        public void GetInterpolatedLightProbe(Vector3 position, Renderer renderer, float[] coefficients)
        {
            INTERNAL_CALL_GetInterpolatedLightProbe(ref position, renderer, coefficients);
        }
    }

    // Projects its material onto the geometry inside its frustum.
    public sealed partial class Projector : Behaviour {}

    // A camera's own sky material.
    public sealed partial class Skybox : Behaviour {}

    // A flare at the object's position, or in its forward direction when directional.
    public sealed partial class LensFlare : Behaviour
    {
        public Color color
        {
            get { Color c; INTERNAL_get_color(out c); return c; }
            set { INTERNAL_set_color(ref value); }
        }
    }
}
