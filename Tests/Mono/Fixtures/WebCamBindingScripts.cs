// Scripts of the webcam and cursor binding tests: each answers with a text the native test
// compares; colours as bytes (value x 255, rounded).
using System;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class WebCamCalls
    {
        static string B(float v) { return ((int)Math.Round(v * 255.0)).ToString(); }
        static string C(Color c) { return B(c.r) + " " + B(c.g) + " " + B(c.b) + " " + B(c.a); }
        static string C32(Color32 c) { return c.r + " " + c.g + " " + c.b + " " + c.a; }

        public static string Devices()
        {
            WebCamDevice[] devices = WebCamTexture.devices;
            string text = devices.Length.ToString();
            foreach (WebCamDevice d in devices)
                text += ", " + d.name + " " + d.isFrontFacing;
            return text;
        }

        public static WebCamTexture Make(string device, int width, int height, int fps)
        {
            return device == null ? new WebCamTexture() : new WebCamTexture(device, width, height, fps);
        }

        public static string Settings(WebCamTexture t)
        {
            return t.deviceName + ", " + t.requestedWidth + " " + t.requestedHeight + " " + t.requestedFPS + ", " +
                   t.isPlaying + " " + t.videoRotationAngle + " " + t.didUpdateThisFrame;
        }

        public static string Change(WebCamTexture t, string device)
        {
            t.deviceName = device;
            t.requestedWidth = -3;
            t.requestedHeight = 7;
            t.requestedFPS = 12.5f;
            return Settings(t);
        }

        public static string Play(WebCamTexture t) { t.Play(); return t.isPlaying.ToString(); }
        public static string Pause(WebCamTexture t) { t.Pause(); return t.isPlaying.ToString(); }
        public static string Stop(WebCamTexture t) { t.Stop(); return t.isPlaying.ToString(); }

        public static string Pixel(WebCamTexture t, int x, int y) { return C(t.GetPixel(x, y)); }

        public static string Pixels(WebCamTexture t, int x, int y, int w, int h)
        {
            Color[] colors = t.GetPixels(x, y, w, h);
            if (colors == null)
                return "null";
            string text = colors.Length.ToString();
            for (int i = 0; i < colors.Length && i < 4; ++i)
                text += ", " + C(colors[i]);
            return text;
        }

        public static string Pixels32(WebCamTexture t, int length)
        {
            Color32[] given = length < 0 ? null : new Color32[length];
            Color32[] colors = t.GetPixels32(given);
            if (colors == null)
                return "null";
            string text = colors.Length + " " + ReferenceEquals(colors, given);
            for (int i = 0; i < colors.Length && i < 5; ++i)
                text += ", " + C32(colors[i]);
            return text;
        }

        public static void SetCursor(Texture2D texture, float x, float y, int mode)
        {
            Cursor.SetCursor(texture, new Vector2(x, y), (CursorMode)mode);
        }
    }
}
