// Scripts of the procedural-material binding tests: each answers with a text the native test
// compares.
using System;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class SubstanceCalls
    {
        static string V(Vector4 v) { return v.x + " " + v.y + " " + v.z + " " + v.w; }
        static string C(Color c) { return c.r + " " + c.g + " " + c.b + " " + c.a; }

        // Unknown (and differently cased) names change nothing; known ones take the values.
        public static string Inputs(ProceduralMaterial m)
        {
            m.SetProceduralFloat("nope", 3);
            m.SetProceduralFloat("$Time", 3);
            m.SetProceduralEnum("nope", 1);
            string text = m.HasProceduralProperty("nope") + " " + m.HasProceduralProperty("$time") + " "
                + m.GetProceduralFloat("nope") + " " + m.GetProceduralEnum("nope") + " " + m.GetProceduralFloat("$time");
            m.SetProceduralFloat("$time", 2.5f);
            m.SetProceduralBoolean("flag", true);
            text += ", " + m.GetProceduralFloat("$time") + " " + m.GetProceduralBoolean("flag");
            m.SetProceduralBoolean("flag", false);
            text += " " + m.GetProceduralBoolean("flag");
            m.SetProceduralVector("tint", new Vector4(0.25f, 0.5f, 1, 2));
            text += ", " + V(m.GetProceduralVector("tint"));
            m.SetProceduralColor("tint", new Color(1, 0.5f, 0.25f, 0));
            text += ", " + C(m.GetProceduralColor("tint")) + ", " + V(m.GetProceduralVector("nope"));
            text += ", " + m.GetProceduralEnum("mode");
            m.SetProceduralEnum("mode", 3);
            text += " " + m.GetProceduralEnum("mode");
            m.SetProceduralEnum("mode", 2);
            text += " " + m.GetProceduralEnum("mode") + " " + m.GetProceduralFloat("mode");
            m.CacheProceduralProperty("mode", true);
            m.CacheProceduralProperty("nope", true);
            text += ", " + m.IsProceduralPropertyCached("mode") + " " + m.IsProceduralPropertyCached("$time");
            m.ClearCache();
            text += " " + m.IsProceduralPropertyCached("mode");
            return text;
        }

        public static string Descriptions(ProceduralMaterial m)
        {
            ProceduralPropertyDescription[] all = m.GetProceduralPropertyDescriptions();
            string text = all.Length.ToString();
            foreach (ProceduralPropertyDescription d in all)
                text += " | " + d.name + " " + d.label + " " + d.group + " " + d.type + " " + d.hasRange + " " + d.minimum + " "
                    + d.maximum + " " + d.step + " [" + string.Join(",", d.enumOptions) + "]";
            return text;
        }

        public static string State(ProceduralMaterial m, int cacheSize)
        {
            m.cacheSize = cacheSize;
            m.animationUpdateRate = -5;
            m.isLoadTimeGenerated = true;
            string text = m.cacheSize + " " + m.animationUpdateRate + " " + m.isLoadTimeGenerated + " " + m.loadingBehavior;
            m.isLoadTimeGenerated = false;
            text += " " + m.isLoadTimeGenerated + " " + m.loadingBehavior + " " + m.isReadable;
            m.isReadable = true;
            text += " " + m.isReadable + " " + m.isProcessing + " " + ProceduralMaterial.isSupported;
            ProceduralMaterial.substanceProcessorUsage = 3;
            text += " " + ProceduralMaterial.substanceProcessorUsage;
            ProceduralMaterial.substanceProcessorUsage = 1;
            ProceduralMaterial.StopRebuilds();
            return text;
        }

        // The preset's third line; then the preset restores a changed value, and a text of
        // another format changes nothing.
        public static string Preset(ProceduralMaterial m)
        {
            string preset = m.preset;
            string text = preset.Split('\n')[2];
            m.SetProceduralFloat("$time", 0.9f);
            m.preset = preset;
            text += ", " + m.GetProceduralFloat("$time");
            m.preset = preset.Replace("formatversion=\"1.0\"", "formatversion=\"2.0\"").Replace("0.500000", "0.125000");
            text += " " + m.GetProceduralFloat("$time");
            return text;
        }

        public static string Textures(ProceduralMaterial m)
        {
            Texture[] all = m.GetGeneratedTextures();
            string text = all.Length.ToString();
            foreach (Texture t in all)
                text += " " + t.name;
            ProceduralTexture b = m.GetGeneratedTexture("B");
            text += ", " + b.name + " " + (m.GetGeneratedTexture("b") == null) + " " + b.GetProceduralOutputType() + " "
                + (b.GetProceduralMaterial() == m) + " " + b.HasBeenGenerated();
            text += ", " + b.GetPixels32(0, 0, 0, 3).Length + " " + b.GetPixels32(0, 0, 2, 2).Length;
            return text;
        }

        public static string NullSelf()
        {
            try
            {
                Vector4 value = new Vector4(1, 2, 3, 4);
                ProceduralMaterial.INTERNAL_CALL_SetProceduralVector(null, "tint", ref value);
                return "no exception";
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }
    }
}
