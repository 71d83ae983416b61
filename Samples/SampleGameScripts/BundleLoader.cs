using System;
using VornaEngine;

// The asset bundles' scenes: the data-folder tool wrote a stored bundle (StreamingAssets/
// showcase.vorna3d) holding a prefab, "bundlecube", whose material (colour 0.9 0.3 0.6) lies in
// the bundle and whose mesh is the built-in cube. Three checks, one after the other, each loading
// the bundle, placing its prefab in the scene and unloading the bundle (its objects stay):
// "Bundle from file" reads it through a file URL; "Bundle download" empties the download cache
// and loads it with a cached download (from the server the command-line option -bundleserver
// names, http://127.0.0.1:PORT/ serving the bundle's folder; without the option from the file
// URL, through the same download and cache); "Download cache" loads the same file name and
// version from an address where no bundle is (the server's missing folder, or a file URL that
// does not exist): only the cache can give it, and it must.
public class BundleLoader : MonoBehaviour
{
    public Transform fromFileSpot;
    public Transform downloadSpot;
    public Transform cacheSpot;

    const string kBundleName = "showcase.vorna3d";
    const int kVersion = 1;
    const float kGiveUpSeconds = 8;
    enum Step { Caching, FromFile, Download, Cache, Done }
    Step m_Step = Step.Caching;
    WWW m_Request;
    string m_Check;
    Transform m_Spot;
    float m_StartedAt;
    bool m_WasCached;

    static string ServerOption()
    {
        string[] arguments = Environment.GetCommandLineArgs();
        int at = Array.IndexOf(arguments, "-bundleserver");
        return at >= 0 && at + 1 < arguments.Length ? arguments[at + 1] : null;
    }

    static string FileUrl(string folder) { return "file://" + folder + "/" + kBundleName; }

    void Begin(string check, WWW request, Transform spot)
    {
        m_Check = check;
        m_Request = request;
        m_Spot = spot;
        m_StartedAt = Time.realtimeSinceStartup;
    }

    void Update()
    {
        if (m_Step == Step.Done)
            return;
        if (m_Step == Step.Caching)
        {
            // A cached download needs the cache's scan finished.
            if (!Caching.ready && Time.timeSinceLevelLoad < kGiveUpSeconds)
                return;
            m_Step = Step.FromFile;
            Begin("Bundle from file", new WWW(FileUrl(Application.streamingAssetsPath)), fromFileSpot);
            return;
        }
        if (!m_Request.isDone && Time.realtimeSinceStartup - m_StartedAt < kGiveUpSeconds)
            return;
        string url = m_Request.url;
        string error = m_Request.error;
        AssetBundle bundle = error == null && m_Request.isDone ? m_Request.assetBundle : null;
        m_Request.Dispose();
        bool held;
        string seen = m_Check + ": " + Inspect(bundle, url, error, out held);
        if (m_Step == Step.Download)
        {
            held = held && !m_WasCached && Caching.IsVersionCached(url, kVersion);
            seen += String.Format("; cached before: {0}, after: {1}", m_WasCached, Caching.IsVersionCached(url, kVersion));
        }
        SampleChecks.Report(m_Check, held, seen);
        if (m_Step == Step.FromFile)
        {
            m_Step = Step.Download;
            string server = ServerOption();
            // The cache starts empty (a cache that holds nothing yet has no folder to clean), so
            // this load has to download.
            Caching.CleanCache();
            string source = server != null ? server.TrimEnd('/') + "/" + kBundleName : FileUrl(Application.streamingAssetsPath);
            m_WasCached = Caching.IsVersionCached(source, kVersion);
            Begin("Bundle download", WWW.LoadFromCacheOrDownload(source, kVersion), downloadSpot);
        }
        else if (m_Step == Step.Download)
        {
            m_Step = Step.Cache;
            string server = ServerOption();
            string nowhere = server != null ? server.TrimEnd('/') + "/no-such-folder/" + kBundleName
                                            : FileUrl(Application.streamingAssetsPath + "/no-such-folder");
            Begin("Download cache", WWW.LoadFromCacheOrDownload(nowhere, kVersion), cacheSpot);
        }
        else
            m_Step = Step.Done;
    }

    // Places the bundle's prefab at the scene's spot, checks what came with it (held: all of it
    // is right) and unloads the bundle.
    string Inspect(AssetBundle bundle, string url, string error, out bool held)
    {
        held = false;
        if (bundle == null)
            return "no bundle from " + url + (error != null ? ": " + error : "");
        GameObject prefab = bundle.Contains("bundlecube") ? (GameObject)bundle.Load("bundlecube", typeof(GameObject)) : null;
        string seen;
        if (prefab == null)
            seen = "the bundle from " + url + " holds no prefab bundlecube";
        else
        {
            GameObject placed = (GameObject)Instantiate(prefab, m_Spot.position, m_Spot.rotation);
            Color colour = placed.renderer != null ? placed.renderer.sharedMaterial.color : new Color(0, 0, 0, 0);
            MeshFilter filter = placed.GetComponent<MeshFilter>();
            int vertices = filter != null && filter.sharedMesh != null ? filter.sharedMesh.vertexCount : 0;
            held = Math.Abs(colour.r - 0.9f) < 1e-3f && Math.Abs(colour.g - 0.3f) < 1e-3f && Math.Abs(colour.b - 0.6f) < 1e-3f &&
                   vertices == 24;
            seen = String.Format("bundlecube from {0}: its prefab placed, colour {1:F2} {2:F2} {3:F2}, {4} vertices", url,
                                 colour.r, colour.g, colour.b, vertices);
        }
        bundle.Unload(false);
        return seen;
    }
}
