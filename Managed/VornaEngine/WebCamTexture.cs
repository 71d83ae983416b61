namespace VornaEngine
{
    // Live video of a capture device; nothing opens until Play.
    public sealed partial class WebCamTexture : Texture
    {
        public WebCamTexture() { Internal_CreateWebCamTexture(this, "", 0, 0, 0); }
        public WebCamTexture(string deviceName) { Internal_CreateWebCamTexture(this, deviceName, 0, 0, 0); }
        public WebCamTexture(int requestedWidth, int requestedHeight, int requestedFPS)
        {
            Internal_CreateWebCamTexture(this, "", requestedWidth, requestedHeight, requestedFPS);
        }
        public WebCamTexture(string deviceName, int requestedWidth, int requestedHeight, int requestedFPS)
        {
            Internal_CreateWebCamTexture(this, deviceName, requestedWidth, requestedHeight, requestedFPS);
        }

        public void Play() { INTERNAL_CALL_Play(); }
        public void Pause() { INTERNAL_CALL_Pause(); }
        public void Stop() { INTERNAL_CALL_Stop(); }
        public Color GetPixel(int x, int y) { Color value; GetPixel(x, y, out value); return value; }
        public Color32[] GetPixels32() { return GetPixels32(null); }
    }
}
