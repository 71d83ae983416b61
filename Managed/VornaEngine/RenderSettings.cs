namespace VornaEngine
{
    public enum FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 }
    public enum ShadowProjection { CloseFit = 0, StableFit = 1 }
    public enum BlendWeights { OneBone = 1, TwoBones = 2, FourBones = 4 }
    public enum ColorSpace { Uninitialized = -1, Gamma = 0, Linear = 1 }
    public enum LightmapsMode { Single = 0, Dual = 1, Directional = 2 }

    // One lightmap set of the scene: the direct and the indirect lightmap.
    public sealed class LightmapData
    {
        internal Texture2D m_Lightmap;
        internal Texture2D m_IndirectLightmap;
        public Texture2D lightmapFar { get { return m_Lightmap; } set { m_Lightmap = value; } }
        public Texture2D lightmapNear { get { return m_IndirectLightmap; } set { m_IndirectLightmap = value; } }
    }

    public sealed partial class RenderSettings : Object
    {
        public static Color fogColor
        {
            get { Color value; INTERNAL_get_fogColor(out value); return value; }
            set { INTERNAL_set_fogColor(ref value); }
        }
        public static Color ambientLight
        {
            get { Color value; INTERNAL_get_ambientLight(out value); return value; }
            set { INTERNAL_set_ambientLight(ref value); }
        }
    }
    public sealed partial class LightmapSettings : Object {}

    public sealed partial class QualitySettings : Object
    {
        public static void IncreaseLevel() { IncreaseLevel(false); }
        public static void DecreaseLevel() { DecreaseLevel(false); }
        public static void SetQualityLevel(int index) { SetQualityLevel(index, true); }
    }

    public sealed class Flare : Object {}

    public enum LightType { Spot = 0, Directional = 1, Point = 2 }
    public enum LightShadows { None = 0, Hard = 1, Soft = 2 }
    public enum LightRenderMode { Auto = 0, ForcePixel = 1, ForceVertex = 2 }

    public sealed partial class Light
    {
        public Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }
    }
}
