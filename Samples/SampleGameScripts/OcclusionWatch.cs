using System;
using VornaEngine;

// Watches what its camera's occlusion culling leaves out: at frame 5 it logs the names of the
// renderers that were visible (sorted) and captures the screen into "occluded.png" beside the
// data folder; at frame 6 it turns the camera's occlusion culling off; at frame 10 it logs the
// visible renderers again, then kFrameLine (window tests wait for it).
public class OcclusionWatch : MonoBehaviour
{
    const string kFrameLine = "Occlusion watch done";
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 5)
        {
            Debug.Log("Visible with occlusion culling: " + VisibleRenderers());
            Application.CaptureScreenshot(Application.dataPath + "/../occluded.png");
        }
        if (m_Frames == 6)
            GetComponent<Camera>().useOcclusionCulling = false;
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
