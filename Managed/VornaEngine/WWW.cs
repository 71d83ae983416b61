using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // A download of a script; a coroutine that yields it resumes when it is done. m_Ptr is
    // the native request, whose one reference the handle owns until it is disposed.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class WWW : IDisposable
    {
        internal IntPtr m_Ptr;

        public WWW(string url) { InitWWW(url, null, null); }
        public WWW(string url, byte[] postData) { InitWWW(url, postData, null); }
        // Headers as name, value pairs.
        public WWW(string url, byte[] postData, string[] headers) { InitWWW(url, postData, headers); }

        public static WWW LoadFromCacheOrDownload(string url, int version) { return new WWW(url, version, 0); }
        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc)
        {
            return new WWW(url, version, (int)crc);
        }

        public void Dispose() { DestroyWWW(true); }
        ~WWW() { DestroyWWW(false); }

        public string text
        {
            get
            {
                byte[] data = bytes;
                return data == null ? null : System.Text.Encoding.UTF8.GetString(data, 0, data.Length);
            }
        }
        public Texture2D texture { get { return GetTexture(false); } }
        public Texture2D textureNonReadable { get { return GetTexture(true); } }
        public AudioClip audioClip { get { return GetAudioClip(true, false, 0); } }
    }
}
