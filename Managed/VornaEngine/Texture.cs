using System;

namespace VornaEngine
{
    public enum FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 }
    public enum TextureWrapMode { Repeat = 0, Clamp = 1 }
    public enum AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 }

    public enum CubemapFace { PositiveX = 0, NegativeX = 1, PositiveY = 2, NegativeY = 3, PositiveZ = 4, NegativeZ = 5 }

    public enum RenderTextureFormat
    {
        ARGB32 = 0, Depth = 1, ARGBHalf = 2, Shadowmap = 3, RGB565 = 4, ARGB4444 = 5, ARGB1555 = 6, Default = 7,
        ARGB2101010 = 8, DefaultHDR = 9, ARGBFloat = 11, RGFloat = 12, RGHalf = 13, RFloat = 14, RHalf = 15, R8 = 16,
        ARGBInt = 17, RGInt = 18, RInt = 19
    }
    public enum RenderTextureReadWrite { Default = 0, Linear = 1, sRGB = 2 }

    public enum TextureFormat
    {
        Alpha8 = 1, ARGB4444 = 2, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7, DXT1 = 10, DXT5 = 12,
        RGBA4444 = 13, PVRTC_RGB2 = 30, PVRTC_RGBA2 = 31, PVRTC_RGB4 = 32, PVRTC_RGBA4 = 33, ETC_RGB4 = 34,
        ATC_RGB4 = 35, ATC_RGBA8 = 36, BGRA32 = 37
    }

    public partial class Texture
    {
        // Only render textures change size by assignment.
        public virtual int width { get { return Internal_GetWidth(this); } set { throw new Exception("not implemented"); } }
        public virtual int height { get { return Internal_GetHeight(this); } set { throw new Exception("not implemented"); } }
        public Vector2 texelSize
        {
            get
            {
                Vector2 size;
                Internal_GetTexelSize(this, out size);
                return size;
            }
        }
    }

    // A 2D texture made by script starts with one image of the given size (ARGB32 with a mip
    // chain unless asked otherwise); its pixels stay in memory until Apply drops them.
    public partial class Texture2D
    {
        public Texture2D(int width, int height) { Internal_Create(this, width, height, TextureFormat.ARGB32, true, false); }
        public Texture2D(int width, int height, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, format, mipmap, false);
        }
        public Texture2D(int width, int height, TextureFormat format, bool mipmap, bool linear)
        {
            Internal_Create(this, width, height, format, mipmap, linear);
        }

        public void SetPixel(int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, x, y, ref color); }
        public void SetPixels(Color[] colors) { SetPixels(colors, 0); }
        public void SetPixels(Color[] colors, int miplevel)
        {
            int w = width >> miplevel;
            if (w < 1) w = 1;
            int h = height >> miplevel;
            if (h < 1) h = 1;
            SetPixels(0, 0, w, h, colors, miplevel);
        }
        public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors)
        {
            SetPixels(x, y, blockWidth, blockHeight, colors, 0);
        }
        public void SetPixels32(Color32[] colors) { SetPixels32(colors, 0); }
        public Color[] GetPixels() { return GetPixels(0); }
        public Color[] GetPixels(int miplevel)
        {
            int w = width >> miplevel;
            if (w < 1) w = 1;
            int h = height >> miplevel;
            if (h < 1) h = 1;
            return GetPixels(0, 0, w, h, miplevel);
        }
        public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight) { return GetPixels(x, y, blockWidth, blockHeight, 0); }
        public Color32[] GetPixels32() { return GetPixels32(0); }
        public void Apply() { Apply(true, false); }
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
        public bool Resize(int width, int height) { return Internal_ResizeWH(width, height); }
        public void Compress(bool highQuality) { INTERNAL_CALL_Compress(this, highQuality); }
        public Rect[] PackTextures(Texture2D[] textures, int padding) { return PackTextures(textures, padding, 2048, false); }
        public Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize)
        {
            return PackTextures(textures, padding, maximumAtlasSize, false);
        }
        public void ReadPixels(Rect source, int destX, int destY) { ReadPixels(source, destX, destY, true); }
        public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps)
        {
            INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, recalculateMipMaps);
        }
    }

    // A render texture made by script is only described until Create or first use makes its
    // surfaces; temporary ones belong to the pool and go back with ReleaseTemporary.
    public partial class RenderTexture
    {
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format, RenderTextureReadWrite readWrite)
        {
            Internal_CreateRenderTexture(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
            this.format = format;
            Internal_SetSRGBReadWrite(this, readWrite != RenderTextureReadWrite.Linear);
        }
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format)
            : this(width, height, depth, format, RenderTextureReadWrite.Default) {}
        public RenderTexture(int width, int height, int depth)
            : this(width, height, depth, RenderTextureFormat.Default, RenderTextureReadWrite.Default) {}

        public override int width { get { return Internal_GetWidth(this); } set { Internal_SetWidth(this, value); } }
        public override int height { get { return Internal_GetHeight(this); } set { Internal_SetHeight(this, value); } }

        public static RenderTexture GetTemporary(int width, int height) { return GetTemporary(width, height, 0); }
        public static RenderTexture GetTemporary(int width, int height, int depthBuffer)
        {
            return GetTemporary(width, height, depthBuffer, RenderTextureFormat.Default, RenderTextureReadWrite.Default);
        }
        public bool Create() { return INTERNAL_CALL_Create(this); }
        public void Release() { INTERNAL_CALL_Release(this); }
        public bool IsCreated() { return INTERNAL_CALL_IsCreated(this); }
        public void DiscardContents() { INTERNAL_CALL_DiscardContents(this); }
        public RenderBuffer colorBuffer { get { RenderBuffer b; GetColorBuffer(out b); return b; } }
        public RenderBuffer depthBuffer { get { RenderBuffer b; GetDepthBuffer(out b); return b; } }
        public Vector2 GetTexelOffset()
        {
            Vector2 offset;
            Internal_GetTexelOffset(this, out offset);
            return offset;
        }
    }

    // Six square faces of one side, addressed by face.
    public partial class Cubemap
    {
        public Cubemap(int size, TextureFormat format, bool mipmap) { Internal_Create(this, size, format, mipmap); }

        public void SetPixel(CubemapFace face, int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, face, x, y, ref color); }
        public Color[] GetPixels(CubemapFace face) { return GetPixels(face, 0); }
        public void SetPixels(Color[] colors, CubemapFace face) { SetPixels(colors, face, 0); }
        public void Apply() { Apply(true, false); }
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
    }

    // A volume texture: power-of-two sides up to 1024, uncompressed formats only.
    public sealed partial class Texture3D : Texture
    {
        public Texture3D(int width, int height, int depth, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, depth, format, mipmap);
        }

        public Color[] GetPixels() { return GetPixels(0); }
        public void SetPixels(Color[] colors) { SetPixels(colors, 0); }
        public void Apply() { Apply(true); }
    }

    // An Ogg movie with its sound, played into the texture frame by frame.
    public sealed partial class MovieTexture
    {
        public void Play() { INTERNAL_CALL_Play(this); }
        public void Pause() { INTERNAL_CALL_Pause(this); }
        public void Stop() { INTERNAL_CALL_Stop(this); }
    }
}
