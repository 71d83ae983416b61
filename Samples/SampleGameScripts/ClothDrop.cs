using VornaEngine;

// Drops a 2 x 2 m cloth flat from 1 m onto a floor collider, seen from above by its orthographic
// camera (size 1.5) through an unlit white material. Once the cloth has lain still for a second
// (three seconds of game time) it logs kFrameLine (window tests wait for it before they look).
public class ClothDrop : MonoBehaviour
{
    const string kFrameLine = "Cloth drop settled";
    const string kUnlitShader = "Shader \"Sample/UnlitWhite\" { SubShader { Pass { Cull Off Color (1, 1, 1, 1) } } }";
    const int kColumns = 11;

    bool m_Logged;

    void Start()
    {
        Camera view = GetComponent<Camera>();
        view.orthographic = true;
        view.orthographicSize = 1.5f;

        GameObject floor = new GameObject("Floor");
        floor.transform.position = new Vector3(0, -0.5f, 0);
        floor.AddComponent<BoxCollider>().size = new Vector3(10, 1, 10);

        Mesh sheet = ClothSheet.Make(kColumns, 2.0f);

        GameObject cloth = new GameObject("Cloth");
        cloth.transform.position = new Vector3(0, 1, 0);
        InteractiveCloth simulated = cloth.AddComponent<InteractiveCloth>();
        simulated.thickness = 0.05f;
        simulated.mesh = sheet;
        cloth.AddComponent<ClothRenderer>().sharedMaterial = new Material(kUnlitShader);
    }

    void Update()
    {
        if (!m_Logged && Time.time > 3.0f)
        {
            m_Logged = true;
            Debug.Log(kFrameLine);
        }
    }
}
