using VornaEngine;

// Draws with meshes made by script, seen by its orthographic camera (size 1, looking along +z):
// a triangle of red vertex colours in a mesh filter with an unlit vertex-colour material, and,
// after the camera has rendered, a green quad drawn with DrawMeshNow under a solid-colour pass.
// At its fifth frame it logs kFrameLine (window tests wait for it before they look).
public class MeshDrawing : MonoBehaviour
{
    const string kFrameLine = "Mesh drawing frame 5";
    const string kVertexColorShader =
        "Shader \"Sample/VertexColor\" { SubShader { Pass { Cull Off BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";
    const string kSolidShader = "Shader \"Sample/Solid\" { SubShader { Pass { Cull Off Color (0, 1, 0, 1) } } }";

    Mesh m_Quad;
    Material m_Solid;
    int m_Frames;

    void Start()
    {
        Camera view = GetComponent<Camera>();
        view.orthographic = true;
        view.orthographicSize = 1.0f;

        Mesh triangle = new Mesh();
        triangle.vertices = new Vector3[] { new Vector3(-1.2f, -0.8f, 0), new Vector3(-0.7f, 0.8f, 0), new Vector3(-0.2f, -0.8f, 0) };
        Color red = new Color(1, 0, 0, 1);
        triangle.colors = new Color[] { red, red, red };
        triangle.triangles = new int[] { 0, 1, 2 };
        GameObject shape = new GameObject("Triangle");
        shape.AddComponent<MeshFilter>().sharedMesh = triangle;
        shape.AddComponent<MeshRenderer>().sharedMaterial = new Material(kVertexColorShader);

        m_Quad = new Mesh();
        m_Quad.vertices = new Vector3[] { new Vector3(0.2f, -0.5f, 0), new Vector3(0.2f, 0.5f, 0), new Vector3(1.0f, 0.5f, 0),
                                          new Vector3(1.0f, -0.5f, 0) };
        m_Quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        m_Solid = new Material(kSolidShader);
    }

    void OnPostRender()
    {
        if (m_Solid.SetPass(0))
            Graphics.DrawMeshNow(m_Quad, new Vector3(0, 0, 0), Quaternion.identity);
    }

    void Update()
    {
        if (++m_Frames == 5)
            Debug.Log(kFrameLine);
    }
}
