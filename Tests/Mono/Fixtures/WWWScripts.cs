using System;
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    // Web requests and the download cache as scripts use them.
    public static class WWWCalls
    {
        // Polls as a script waiting frame by frame would, for at most a minute.
        static void Wait(WWW www)
        {
            for (int i = 0; i < 6000 && !www.isDone; i++)
                Thread.Sleep(10);
        }
        static string Text(byte[] bytes)
        {
            return bytes == null ? "null" : System.Text.Encoding.UTF8.GetString(bytes, 0, bytes.Length);
        }
        static string Caught(Func<string> call)
        {
            try { return call(); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
            catch (System.Security.SecurityException e) { return "SecurityException:" + e.Message; }
        }

        // The body's text after the download, with headers as name, value pairs.
        public static string Download(string url, string[] headers)
        {
            using (WWW www = new WWW(url, null, headers))
            {
                Wait(www);
                return Text(www.bytes);
            }
        }
        // size, error (or "null") and the byte count.
        public static string Facts(string url, byte[] post, string[] headers)
        {
            using (WWW www = new WWW(url, post, headers))
            {
                Wait(www);
                byte[] bytes = www.bytes;
                return www.size + "|" + (www.error ?? "null") + "|" + bytes.Length;
            }
        }
        // The byte count read at once, then (after the release URL was fetched) after the download.
        public static string BytesBeforeAndAfter(string url, string releaseUrl)
        {
            using (WWW www = new WWW(url))
            {
                int before = www.bytes.Length;
                using (WWW release = new WWW(releaseUrl))
                    Wait(release);
                Wait(www);
                return before + " " + www.bytes.Length;
            }
        }
        public static Texture2D Texture(string url, bool markNonReadable)
        {
            using (WWW www = new WWW(url))
            {
                Wait(www);
                return markNonReadable ? www.textureNonReadable : www.texture;
            }
        }
        public static string LoadInto(string url, Texture2D texture)
        {
            return Caught(() =>
            {
                using (WWW www = new WWW(url))
                {
                    Wait(www);
                    www.LoadImageIntoTexture(texture);
                    return "loaded";
                }
            });
        }
        // Every call of a disposed handle, and a second disposal.
        public static string AfterDispose(string url)
        {
            WWW www = new WWW(url);
            www.Dispose();
            string[] results = {
                Caught(() => www.bytes.Length.ToString()),
                Caught(() => www.size.ToString()),
                Caught(() => www.error),
                Caught(() => www.isDone.ToString()),
                Caught(() => www.url),
                Caught(() => www.progress.ToString()),
                Caught(() => www.uploadProgress.ToString()),
                Caught(() => www.responseHeadersString),
                Caught(() => www.texture.ToString()),
                Caught(() => { www.LoadImageIntoTexture(null); return "loaded"; }),
                Caught(() => (www.assetBundle == null).ToString()),
                Caught(() => www.threadPriority.ToString()),
                Caught(() => { www.LoadVornaWeb(); return "web"; }),
            };
            www.Dispose();
            return string.Join("\n", results);
        }
        public static string GetURL(string url) { return WWW.GetURL(url); }
        public static string LoadVornaWeb(string url)
        {
            using (WWW www = new WWW(url))
            {
                Wait(www);
                www.LoadVornaWeb();
                return "done";
            }
        }
        public static string Ogg(string url)
        {
            using (WWW www = new WWW(url))
            {
                Wait(www);
                return (www.oggVorbis == null).ToString();
            }
        }
        // A handle made by the test: its bytes, then its texture's readability.
        public static string Refused(WWW www) { return Caught(() => www.bytes.Length.ToString()); }
        public static Texture2D TextureOf(WWW www) { return www.texture; }
        // The movie of a request still downloading (disposing a request cancels it).
        static WWW s_MovieRequest;
        public static MovieTexture Movie(string url)
        {
            s_MovieRequest = new WWW(url);
            return s_MovieRequest.movie;
        }
        public static void DisposeMovieRequest()
        {
            s_MovieRequest.Dispose();
            s_MovieRequest = null;
        }
        public static string CachedMovie(string url)
        {
            using (WWW www = WWW.LoadFromCacheOrDownload(url, 1))
                return www.movie == null ? "null" : "movie";
        }
        public static string CachedBytes(string url)
        {
            using (WWW www = WWW.LoadFromCacheOrDownload(url, 1))
                return Text(www.bytes);
        }

        public static string Expiration(int seconds)
        {
            Caching.expirationDelay = seconds;
            return Caching.expirationDelay.ToString();
        }
        public static string NeverCached(string url)
        {
            return Caching.DeleteFromCache(url) + " " + Caching.GetVersionFromCache(url);
        }
        public static string Index()
        {
            string text = "";
            foreach (CacheIndex entry in Caching.index)
                text += entry.name + "|" + entry.bytesUsed + "|" + entry.expires + "\n";
            return text;
        }
        public static string Space()
        {
            return Caching.spaceFree + " " + Caching.spaceAvailable + " " + Caching.spaceOccupied + " " +
                   Caching.spaceUsed + " " + Caching.maximumAvailableDiskSpace;
        }
        public static string SetMaximum(long bytes)
        {
            Caching.maximumAvailableDiskSpace = bytes;
            return Space();
        }
        public static string CleanNamed(string name) { return Caching.CleanNamedCache(name).ToString(); }
    }
}
