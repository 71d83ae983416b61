using System;
using VornaEngine;

namespace VornaTests
{
    // Render textures as scripts describe, create, bind and pool them.
    public static class RenderTextureCalls
    {
        static string Caught(Func<string> call)
        {
            try { return call(); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        public static RenderTexture Make(int width, int height, int depth)
        {
            return new RenderTexture(width, height, depth, RenderTextureFormat.ARGB32);
        }

        // The depth bits read back after each value is written.
        public static string Depths(RenderTexture rt, int[] values)
        {
            string answer = "";
            foreach (int v in values)
            {
                rt.depth = v;
                answer += (answer.Length > 0 ? " " : "") + rt.depth;
            }
            return answer;
        }

        public static string PowerOfTwo(RenderTexture rt)
        {
            bool before = rt.isPowerOfTwo;
            rt.isPowerOfTwo = !before;
            return before + " " + rt.isPowerOfTwo;
        }

        // Each setter on a created texture with the value it already holds.
        public static void SameWidth(RenderTexture rt) { rt.width = rt.width; }
        public static void SameMipMap(RenderTexture rt) { rt.useMipMap = rt.useMipMap; }
        public static bool Create(RenderTexture rt) { return rt.Create(); }
        public static bool IsCreated(RenderTexture rt) { return rt.IsCreated(); }

        // Shape changes: a volume made plain again by clearing the cube flag.
        public static string Shape(RenderTexture rt)
        {
            rt.isVolume = true;
            string volume = rt.isVolume + " " + rt.isCubemap;
            rt.isCubemap = false;
            return volume + " | " + rt.isVolume + " " + rt.isCubemap;
        }

        public static RenderBuffer ColorBuffer(RenderTexture rt) { return rt.colorBuffer; }
        public static RenderBuffer DepthBuffer(RenderTexture rt) { return rt.depthBuffer; }

        public static RenderTexture Temporary(int width, int height, int depth)
        {
            return RenderTexture.GetTemporary(width, height, depth);
        }
        public static void Release(RenderTexture rt) { RenderTexture.ReleaseTemporary(rt); }

        public static string SetEnabled(bool enabled)
        {
            RenderTexture.enabled = enabled;
            return RenderTexture.enabled.ToString();
        }

        public static string Active(RenderTexture rt)
        {
            RenderTexture.active = rt;
            RenderTexture now = RenderTexture.active;
            return now == null ? "screen" : now.width.ToString();
        }

        public static string TexelOffset(RenderTexture rt)
        {
            return Caught(() => {
                Vector2 offset = rt == null ? NullOffset() : rt.GetTexelOffset();
                return offset.x + " " + offset.y;
            });
        }
        static Vector2 NullOffset()
        {
            Vector2 offset;
            RenderTexture.Internal_GetTexelOffset(null, out offset);
            return offset;
        }
    }
}
