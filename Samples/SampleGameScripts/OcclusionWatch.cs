using System;
using VornaEngine;

// Watches what its camera's occlusion culling leaves out: at frame 5 it logs the names of the
// renderers that were visible (sorted) and captures the screen into "occluded.png" beside the
// data folder; at frame 6 it turns the camera's occlusion culling off; at frame 10 it logs the
// visible renderers again, then kFrameLine (window tests wait for it). From frame 2 to frame 9
// the profiler records, into "profiler.txt" and its binary log "profiler.txt.data" beside the
// data folder (frames 2 to 7 are written by then); every recorded frame holds a sample that says
// whether the camera culls.
public class OcclusionWatch : MonoBehaviour
{
    const string kFrameLine = "Occlusion watch done";
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        Camera camera = GetComponent<Camera>();
        if (m_Frames == 1)
        {
            Profiler.logFile = Application.dataPath + "/../profiler.txt";
            Profiler.enableBinaryLog = true;
            Profiler.enabled = true;
        }
        if (m_Frames == 9)
            Profiler.enabled = false;
        if (m_Frames == 5)
        {
            Debug.Log("Visible with occlusion culling: " + VisibleRenderers());
            Application.CaptureScreenshot(Application.dataPath + "/../occluded.png");
        }
        if (m_Frames == 6)
            camera.useOcclusionCulling = false;
        Profiler.BeginSample(camera.useOcclusionCulling ? "OcclusionWatch.CullingOn" : "OcclusionWatch.CullingOff");
        Profiler.EndSample();
        if (m_Frames == 10)
        {
            Debug.Log("Visible without occlusion culling: " + VisibleRenderers());
            Debug.Log(kFrameLine);
        }
    }

    static string VisibleRenderers()
    {
        VornaEngine.Object[] renderers = VornaEngine.Object.FindObjectsOfType(typeof(Renderer));
        string[] names = new string[renderers.Length];
        int count = 0;
        foreach (VornaEngine.Object o in renderers)
        {
            Renderer r = (Renderer)o;
            if (r.isVisible)
                names[count++] = r.gameObject.name;
        }
        Array.Resize(ref names, count);
        Array.Sort(names, StringComparer.Ordinal);
        return String.Join(",", names);
    }
}
