using System;
using System.Collections.Generic;
using VornaEngine;

// The showcase's cubemap scene: a box whose material reflects a cubemap. Check "Cubemap": the
// material's "_Cube" is the cubemap "ShowcaseCubemap", square, and each of its six faces holds
// the colour the scene gives it (+X red, -X cyan, +Y green, -Y magenta, +Z blue, -Z yellow) at
// its corners and centre.
public class CubemapCheck : ShowcaseJudge
{
    public const string kCheck = "Cubemap";
    const string kCubemapName = "ShowcaseCubemap";
    static readonly CubemapFace[] kFaces = {
        CubemapFace.PositiveX, CubemapFace.NegativeX, CubemapFace.PositiveY,
        CubemapFace.NegativeY, CubemapFace.PositiveZ, CubemapFace.NegativeZ,
    };
    static readonly Color[] kFaceColours = {
        new Color(1, 0, 0, 1), new Color(0, 1, 1, 1), new Color(0, 1, 0, 1),
        new Color(1, 0, 1, 1), new Color(0, 0, 1, 1), new Color(1, 1, 0, 1),
    };

    protected override string CheckName { get { return kCheck; } }

    protected override string Judge(List<string> problems)
    {
        Material material = GetComponent<Renderer>().sharedMaterial;
        Cubemap cube = material == null ? null : material.GetTexture("_Cube") as Cubemap;
        if (cube == null || cube.name != kCubemapName)
            problems.Add("the reflective material's _Cube is not the cubemap " + kCubemapName);
        else if (cube.width != cube.height)
            problems.Add(String.Format("the cubemap's faces are {0} x {1}", cube.width, cube.height));
        else
        {
            int last = cube.width - 1, mid = cube.width / 2;
            int[,] texels = { { 0, 0 }, { last, 0 }, { 0, last }, { last, last }, { mid, mid } };
            for (int f = 0; f < kFaces.Length; ++f)
                for (int t = 0; t < texels.GetLength(0); ++t)
                {
                    Color c = cube.GetPixel(kFaces[f], texels[t, 0], texels[t, 1]), want = kFaceColours[f];
                    if (Math.Abs(c.r - want.r) > 0.01f || Math.Abs(c.g - want.g) > 0.01f || Math.Abs(c.b - want.b) > 0.01f)
                    {
                        problems.Add(String.Format("face {0} at ({1}, {2}) is ({3:0.00}, {4:0.00}, {5:0.00})", kFaces[f], texels[t, 0], texels[t, 1], c.r, c.g, c.b));
                        t = texels.GetLength(0);
                    }
                }
        }
        return problems.Count > 0 ? "" : String.Format("{0} reflects {1} of {2} x {2} texels, six faces of their own colours", material.name, cube.name, cube.width);
    }
}
