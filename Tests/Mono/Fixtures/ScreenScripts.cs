// Scripts of the screen and display binding tests: each answers with a text the native test compares.
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    public static class ScreenCalls
    {
        public static string Size() { return Screen.width + "x" + Screen.height; }
        // The size read by a thread of its own, as a loading thread would.
        public static string SizeFromAnotherThread()
        {
            string size = "none";
            Thread thread = new Thread(() => { size = Screen.width + "x" + Screen.height; });
            thread.Start();
            thread.Join();
            return size;
        }
        public static string RequestResolution(int width, int height, bool fullscreen, int refreshRate)
        {
            Screen.SetResolution(width, height, fullscreen, refreshRate);
            return Size();
        }
        public static string SetFullScreen(bool value)
        {
            Screen.fullScreen = value;
            return Screen.fullScreen.ToString();
        }
        public static string PlatformValues()
        {
            Screen.sleepTimeout = 30;
            return Screen.dpi.ToString("R") + " " + Screen.sleepTimeout;
        }
        // The four auto-rotation flags after clearing landscape-left.
        public static string ClearLandscapeLeft()
        {
            Screen.autorotateToLandscapeLeft = false;
            return Screen.autorotateToPortrait + " " + Screen.autorotateToPortraitUpsideDown + " " +
                   Screen.autorotateToLandscapeLeft + " " + Screen.autorotateToLandscapeRight;
        }
        public static string Resolutions()
        {
            string text = Screen.resolutions.Length + ":";
            foreach (Resolution r in Screen.resolutions)
                text += " " + r.width + "x" + r.height + "@" + r.refreshRate;
            Resolution current = Screen.currentResolution;
            return text + " current " + current.width + "x" + current.height + "@" + current.refreshRate;
        }
        public static string DisplaySize()
        {
            Display d = Display.main;
            return d.systemWidth + "x" + d.systemHeight + " " + d.renderingWidth + "x" + d.renderingHeight;
        }
        public static RenderBuffer DisplayColorBuffer() { return Display.main.colorBuffer; }
        public static RenderBuffer DisplayDepthBuffer() { return Display.main.depthBuffer; }
        public static void SetDisplayResolution(int w, int h) { Display.main.SetRenderingResolution(w, h); }
    }
}
