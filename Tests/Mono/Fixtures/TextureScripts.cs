using System;
using VornaEngine;

namespace VornaTests
{
    // 2D textures as scripts make, read, write, encode, load and pack them.
    public static class TextureCalls
    {
        static string Caught(Func<string> call)
        {
            try { return call(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
            catch (System.Security.SecurityException e) { return "SecurityException:" + e.Message; }
        }
        static string Text(Color c) { return c.r + " " + c.g + " " + c.b + " " + c.a; }

        // The size read back, or the exception's text.
        public static string Create(int width, int height, TextureFormat format, bool mipmap)
        {
            return Caught(() => {
                Texture2D t = new Texture2D(width, height, format, mipmap);
                string answer = t.width + "x" + t.height + " " + t.format + " mips " + t.mipmapCount;
                VornaEngine.Object.DestroyImmediate(t);
                return answer;
            });
        }

        public static Texture2D Make(int width, int height, TextureFormat format, bool mipmap)
        {
            return new Texture2D(width, height, format, mipmap);
        }

        // Each call on a texture made unreadable by Apply, with arguments the texture would refuse.
        public static string Unreadable(Texture2D t)
        {
            t.Apply(false, true);
            return Caught(() => Text(t.GetPixel(0, 0))) + "|" + Caught(() => t.GetPixels(0, 0, -1, 65536, 99).Length.ToString())
                   + "|" + Caught(() => t.GetPixels32(-3).Length.ToString())
                   + "|" + Caught(() => { t.SetPixel(-1, -1, new Color(1, 1, 1, 1)); return "set"; })
                   + "|" + Caught(() => (t.EncodeToPNG() == null).ToString())
                   + "|" + Caught(() => { t.ReadPixels(new Rect(0, 0, 1, 1), 0, 0); return "read"; });
        }

        // Element counts of the pixel arrays ("null" for none).
        public static string Counts(Texture2D t, int x, int y, int blockWidth, int blockHeight, int miplevel)
        {
            Color[] block = t.GetPixels(x, y, blockWidth, blockHeight, miplevel);
            return (block == null ? "null" : block.Length.ToString()) + " " + t.GetPixels32(miplevel).Length;
        }

        public static string SetThenGet(Texture2D t, int x, int y, int readX, int readY)
        {
            t.SetPixel(x, y, new Color(1, 0, 0, 1));
            return Text(t.GetPixel(readX, readY));
        }

        public static void SetPixels32(Texture2D t, Color32[] colors) { t.SetPixels32(colors); }
        public static Color32[] GetPixels32(Texture2D t) { return t.GetPixels32(); }
        public static Color[] GetPixels(Texture2D t) { return t.GetPixels(); }
        public static void SetPixels(Texture2D t, Color[] colors) { t.SetPixels(colors); }
        public static byte[] EncodeToPNG(Texture2D t) { return t.EncodeToPNG(); }
        public static bool LoadImage(Texture2D t, byte[] data) { return t.LoadImage(data); }
        public static Rect[] Pack(Texture2D atlas, Texture2D[] textures) { return atlas.PackTextures(textures, 0, 256); }
        public static string ReadPixels(Texture2D t, Rect source, int destX, int destY)
        {
            return Caught(() => { t.ReadPixels(source, destX, destY, false); return "read"; });
        }

        // The screen's size x size corner read into a new RGB24 texture and encoded.
        public static byte[] ReadScreen(int size)
        {
            Texture2D t = new Texture2D(size, size, TextureFormat.RGB24, false);
            t.ReadPixels(new Rect(0, 0, size, size), 0, 0, false);
            byte[] png = t.EncodeToPNG();
            VornaEngine.Object.DestroyImmediate(t);
            return png;
        }

        // The sampler settings and switches written and read back.
        public static string Settings(Texture2D t)
        {
            t.filterMode = FilterMode.Point;
            t.wrapMode = TextureWrapMode.Clamp;
            t.anisoLevel = 77;
            t.mipMapBias = -0.5f;
            Vector2 texel = t.texelSize;
            return t.filterMode + " " + t.wrapMode + " " + t.anisoLevel + " " + t.mipMapBias + " " + texel.x + " " + texel.y;
        }

        public static string NullTexture()
        {
            return Caught(() => Texture.Internal_GetWidth(null).ToString()) + "|"
                   + Caught(() => { Texture2D.INTERNAL_CALL_Compress(null, false); return "compressed"; });
        }
    }
}
