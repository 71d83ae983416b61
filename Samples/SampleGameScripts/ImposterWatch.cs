using System;
using System.Globalization;
using VornaEngine;

// Sits on a camera that sees a terrain with trees. With inset set, at Start it makes its camera an
// inset over the top-left corner (viewport rect (0, 0.8, 0.2, 0.2)), cleared to its own colour and
// drawn after the main camera (depth 1). After its camera has drawn its frame 13 (OnPostRender) it
// logs its own angles and those the hidden "Imposter Camera" last drew the tree atlas with:
// "Imposter after <camera>: camera pitch yaw <x> <y>, atlas pitch yaw <x> <y>" (degrees). Two
// cameras turned apart by more than a tenth of a degree each redraw the atlas for their own view.
public class ImposterWatch : MonoBehaviour
{
    public bool inset = false;

    int m_Frames;

    void Start()
    {
        if (!inset)
            return;
        Camera camera = GetComponent<Camera>();
        camera.rect = new Rect(0.0f, 0.8f, 0.2f, 0.2f);
        camera.backgroundColor = new Color(0.9f, 0.6f, 0.1f, 1.0f);
        camera.depth = 1.0f;
    }

    void OnPostRender()
    {
        if (++m_Frames != 13)
            return;
        Transform atlas = null;
        foreach (VornaEngine.Object found in Resources.FindObjectsOfTypeAll(typeof(Camera)))
        {
            Camera camera = found as Camera;
            if (camera != null && camera.gameObject.name == "Imposter Camera")
                atlas = camera.transform;
        }
        if (atlas == null)
        {
            Debug.Log("Imposter after " + gameObject.name + ": no imposter camera");
            return;
        }
        Vector3 own = transform.localEulerAngles, drawn = atlas.localEulerAngles;
        Debug.Log(String.Format(CultureInfo.InvariantCulture, "Imposter after {0}: camera pitch yaw {1:F4} {2:F4}, atlas pitch yaw {3:F4} {4:F4}",
                                gameObject.name, own.x, own.y, drawn.x, drawn.y));
    }
}
