// Scripts of the settings and light binding tests: each answers with a text the native test compares.
using System;
using VornaEngine;

namespace VornaTests
{
    public static class RenderingSettingsCalls
    {
        // "<stored>" after setting the named quality value.
        public static string SetQuality(string name, int value)
        {
            switch (name)
            {
                case "shadowCascades": QualitySettings.shadowCascades = value; return QualitySettings.shadowCascades.ToString();
                case "shadowProjection":
                    QualitySettings.shadowProjection = (ShadowProjection)value;
                    return ((int)QualitySettings.shadowProjection).ToString();
                case "maxQueuedFrames": QualitySettings.maxQueuedFrames = value; return QualitySettings.maxQueuedFrames.ToString();
            }
            return "unknown " + name;
        }
        public static string SetLodBias(float value)
        {
            QualitySettings.lodBias = value;
            return QualitySettings.lodBias.ToString("R");
        }
        // "<level> of <names>" after IncreaseLevel.
        public static string Increase()
        {
            QualitySettings.IncreaseLevel();
            return QualitySettings.GetQualityLevel() + " of " + string.Join(",", QualitySettings.names);
        }
        public static string SetBakedColorSpace(int value)
        {
            LightmapSettings.bakedColorSpace = (ColorSpace)value;
            return ((int)LightmapSettings.bakedColorSpace).ToString();
        }
        // Sets one lightmap set per pair of textures (a null element where both are null) and
        // answers the exception, if any, then "<count>:" and each set's two instance IDs.
        public static string SetLightmaps(Texture2D[] textures)
        {
            string text = "";
            LightmapData[] sets = new LightmapData[textures.Length / 2];
            for (int i = 0; i < sets.Length; ++i)
            {
                if (textures[2 * i] == null && textures[2 * i + 1] == null)
                    continue;
                sets[i] = new LightmapData();
                sets[i].lightmapFar = textures[2 * i];
                sets[i].lightmapNear = textures[2 * i + 1];
            }
            try { LightmapSettings.lightmaps = sets; }
            catch (NullReferenceException e) { text = "NullReferenceException " + e.Message + " "; }
            LightmapData[] now = LightmapSettings.lightmaps;
            text += now.Length + ":";
            foreach (LightmapData set in now)
                text += " " + Id(set.lightmapFar) + "/" + Id(set.lightmapNear);
            return text;
        }
        static string Id(VornaEngine.Object o) { return (object)o == null ? "null" : o.GetInstanceID().ToString(); }
        public static string SetSkybox(Material material)
        {
            RenderSettings.skybox = material;
            return Id(RenderSettings.skybox);
        }
        public static string SetFog(float density, float r)
        {
            RenderSettings.fog = true;
            RenderSettings.fogDensity = density;
            RenderSettings.fogColor = new Color(r, 0.5f, 0.25f, 1);
            return RenderSettings.fog + " " + RenderSettings.fogDensity.ToString("R") + " " + RenderSettings.fogColor.r.ToString("R");
        }

        // The named light value read back after it was set.
        public static string SetLightValue(Light light, string name, float value)
        {
            switch (name)
            {
                case "intensity": light.intensity = value; return light.intensity.ToString("R");
                case "range": light.range = value; return light.range.ToString("R");
                case "spotAngle": light.spotAngle = value; return light.spotAngle.ToString("R");
                case "shadowBias": light.shadowBias = value; return light.shadowBias.ToString("R");
                case "shadowSoftness": light.shadowSoftness = value; return light.shadowSoftness.ToString("R");
            }
            return "unknown " + name;
        }
        public static string SetCookie(Light light, Texture cookie)
        {
            light.cookie = cookie;
            return Id(light.cookie);
        }
        public static string SetLightMembers(Light light)
        {
            light.type = LightType.Point;
            light.color = new Color(0.25f, 0.5f, 0.75f, 1);
            light.shadows = LightShadows.Soft;
            light.renderMode = LightRenderMode.ForceVertex;
            light.cullingMask = -2;
            Light.pixelLightCount = 3;
            return light.type + " " + light.color.b.ToString("R") + " " + light.shadows + " " + light.renderMode + " " +
                   light.cullingMask + " " + Light.pixelLightCount + " " + QualitySettings.pixelLightCount;
        }
    }
}
