using VornaEngine;

// Watches the procedural material of its renderer: once its textures are generated (nothing of
// it pending) and five frames have passed, it logs kFrameLine (window tests wait for the line
// before they look).
public class ProceduralQuad : MonoBehaviour
{
    const string kFrameLine = "Procedural quad frame 5";
    int m_Frames;
    bool m_Logged;

    void Update()
    {
        ProceduralMaterial material = GetComponent<Renderer>().sharedMaterial as ProceduralMaterial;
        if (m_Logged || material == null || material.isProcessing)
            return;
        if (++m_Frames == 5)
        {
            Debug.Log(kFrameLine);
            m_Logged = true;
        }
    }
}
