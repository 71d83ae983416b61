using System;

namespace VornaEngine
{
    public enum ScreenOrientation
    {
        Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5,
        Landscape = 3
    }

    // The window and display state; resolution and full-screen changes take effect at the next frame.
    public sealed partial class Screen
    {
        public static void SetResolution(int width, int height, bool fullscreen)
        {
            SetResolution(width, height, fullscreen, 0);
        }
    }

    // The one display of the player: its size is the screen's, its buffers the screen's.
    public sealed partial class Display
    {
        internal IntPtr nativeDisplay;
        internal Display(IntPtr nativeDisplay) { this.nativeDisplay = nativeDisplay; }

        public static Display[] displays = new Display[] { new Display(IntPtr.Zero) };
        public static Display main { get { return displays[0]; } }

        public int systemWidth { get { int w, h; GetSystemExtImpl(nativeDisplay, out w, out h); return w; } }
        public int systemHeight { get { int w, h; GetSystemExtImpl(nativeDisplay, out w, out h); return h; } }
        public int renderingWidth { get { int w, h; GetRenderingExtImpl(nativeDisplay, out w, out h); return w; } }
        public int renderingHeight { get { int w, h; GetRenderingExtImpl(nativeDisplay, out w, out h); return h; } }
        public RenderBuffer colorBuffer
        {
            get { RenderBuffer color, depth; GetRenderingBuffersImpl(nativeDisplay, out color, out depth); return color; }
        }
        public RenderBuffer depthBuffer
        {
            get { RenderBuffer color, depth; GetRenderingBuffersImpl(nativeDisplay, out color, out depth); return depth; }
        }
        public void SetRenderingResolution(int w, int h) { SetRenderingResolutionImpl(nativeDisplay, w, h); }
    }
}
