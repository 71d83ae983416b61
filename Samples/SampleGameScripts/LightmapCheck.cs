using System;
using System.Collections.Generic;
using VornaEngine;

// The showcase's lightmap scene: a floor drawn with lightmap 0 of the scene. Check "Lightmap": the
// scene's lightmap settings hold one lightmap, the gradient "ShowcaseLightmap" (its texels change
// along u in red and along v in green), the floor's renderer uses lightmap 0 over the whole
// lightmap (tiling 1, offset 0).
public class LightmapCheck : ShowcaseJudge
{
    public const string kCheck = "Lightmap";
    const string kLightmapName = "ShowcaseLightmap";

    protected override string CheckName { get { return kCheck; } }

    protected override string Judge(List<string> problems)
    {
        Renderer floor = GetComponent<Renderer>();
        LightmapData[] lightmaps = LightmapSettings.lightmaps;
        string seen = "";
        if (lightmaps == null || lightmaps.Length != 1)
            problems.Add("the scene has " + (lightmaps == null ? 0 : lightmaps.Length) + " lightmaps, not 1");
        else if (floor.lightmapIndex != 0)
            problems.Add("the floor uses lightmap " + floor.lightmapIndex + ", not 0");
        else
        {
            Texture2D map = lightmaps[floor.lightmapIndex].lightmapFar;
            if (map == null || map.name != kLightmapName)
                problems.Add("lightmap 0 is " + (map == null ? "missing" : map.name) + ", not " + kLightmapName);
            else
            {
                Color low = map.GetPixel(0, 0), right = map.GetPixel(map.width - 1, 0), top = map.GetPixel(0, map.height - 1);
                if (!(right.r > low.r + 0.5f && Math.Abs(right.g - low.g) < 0.01f))
                    problems.Add("the lightmap's red does not grow along u");
                if (!(Math.Abs(top.g - low.g) > 0.5f && Math.Abs(top.r - low.r) < 0.01f))
                    problems.Add("the lightmap's green does not change along v");
                seen = String.Format("{0} ({1} x {2}) texels ({3:0.00}, {4:0.00}) to ({5:0.00}, {6:0.00})", map.name, map.width, map.height,
                                     low.r, low.g, right.r, top.g);
            }
            Vector4 st = floor.lightmapTilingOffset;
            if (st.x != 1 || st.y != 1 || st.z != 0 || st.w != 0)
                problems.Add(String.Format("the floor's lightmap tiling and offset are ({0}, {1}, {2}, {3})", st.x, st.y, st.z, st.w));
        }
        return "the floor is drawn with lightmap 0, " + seen;
    }
}
