using System;
using VornaEngine;

namespace VornaTests
{
    // Cubemaps and 3D textures as scripts make and fill them.
    public static class CubemapCalls
    {
        static string Caught(Func<string> call)
        {
            try { return call(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
        }

        public static string CreateCubemap(int size, TextureFormat format, bool mipmap)
        {
            return Caught(() => {
                Cubemap c = new Cubemap(size, format, mipmap);
                string answer = c.width + "x" + c.height + " " + c.format;
                VornaEngine.Object.DestroyImmediate(c);
                return answer;
            });
        }
        public static string CreateVolume(int width, int height, int depth, TextureFormat format, bool mipmap)
        {
            return Caught(() => {
                Texture3D t = new Texture3D(width, height, depth, format, mipmap);
                string answer = t.width + "x" + t.height + "x" + t.depth + " " + t.format;
                VornaEngine.Object.DestroyImmediate(t);
                return answer;
            });
        }

        public static Cubemap MakeCubemap(int size, bool mipmap) { return new Cubemap(size, TextureFormat.RGBA32, mipmap); }
        public static Texture3D MakeVolume(int width, int height, int depth, bool mipmap)
        {
            return new Texture3D(width, height, depth, TextureFormat.RGBA32, mipmap);
        }

        public static int CubeCount(Cubemap c, int face, int miplevel) { return c.GetPixels((CubemapFace)face, miplevel).Length; }
        public static int VolumeCount(Texture3D t, int miplevel) { return t.GetPixels(miplevel).Length; }

        // Writes face and pixel, then reads it back (or opaque white for a refused face).
        public static string SetThenGet(Cubemap c, int face, int x, int y)
        {
            c.SetPixel((CubemapFace)face, x, y, new Color(0.0f, 1.0f, 0.0f, 1.0f));
            Color got = c.GetPixel((CubemapFace)face, x, y);
            return got.r + " " + got.g + " " + got.b + " " + got.a;
        }

        public static void FillFace(Cubemap c, int face, Color[] colors) { c.SetPixels(colors, (CubemapFace)face, 0); }
        public static Color[] Face(Cubemap c, int face) { return c.GetPixels((CubemapFace)face, 0); }
        public static void FillVolume(Texture3D t, Color[] colors) { t.SetPixels(colors, 0); }
        public static Color[] Volume(Texture3D t) { return t.GetPixels(0); }

        public static string Unreadable(Cubemap c)
        {
            c.Apply(false, true);
            return Caught(() => c.GetPixels(CubemapFace.PositiveX, 99).Length.ToString());
        }
        public static void Smooth(Cubemap c, int width) { c.SmoothEdges(width); }
    }
}
