using VornaEngine;

// Draws in screen space after its camera renders: clears the colour to blue with GL.Clear, loads
// the 0..1 orthographic matrix with GL.LoadOrtho and draws a red quad from (0.25, 0.25) to
// (0.75, 0.5) under a vertex-colour pass, the matrices pushed around it. At its fifth frame it
// logs kFrameLine (window tests wait for it before they look).
public class GLOrthoQuad : MonoBehaviour
{
    const string kFrameLine = "GL ortho quad frame 5";
    const string kVertexColorShader =
        "Shader \"Sample/GLVertexColor\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off Fog { Mode Off } BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";

    Material m_Material;
    int m_Frames;

    void Start() { m_Material = new Material(kVertexColorShader); }

    void OnPostRender()
    {
        GL.Clear(false, true, new Color(0, 0, 1, 1));
        GL.PushMatrix();
        GL.LoadOrtho();
        if (m_Material.SetPass(0))
        {
            GL.Begin(GL.QUADS);
            GL.Color(new Color(1, 0, 0, 1));
            GL.Vertex3(0.25f, 0.25f, 0);
            GL.Vertex3(0.75f, 0.25f, 0);
            GL.Vertex3(0.75f, 0.5f, 0);
            GL.Vertex3(0.25f, 0.5f, 0);
            GL.End();
        }
        GL.PopMatrix();
    }

    void Update()
    {
        if (++m_Frames == 5)
            Debug.Log(kFrameLine);
    }
}
