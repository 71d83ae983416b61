using System;
using VornaEngine;

// Sits on the sample's terrain. At Start it hands the terrain data to the Terrain component, raises
// a 9 x 9 hill of height 0.9 at samples (100..108, 100..108), paints the second splat over
// alphamap texels (8..11, 8..11), plants two trees of the "Sample Tree" prototype (the built-in
// cube on the tree shader) 4 x 8 x 4 units, drawn as meshes up to 500 units from a camera, and
// grows grass (the grass splat's texture as waving grass quads, two in each of the detail cells
// 30..49 of 128 on both axes, drawn up to 250 units from a camera). In the next frame it reads them back and casts a ray down onto the top
// of the hill through the terrain collider, which the edit rebuilt, and reports the check "Terrain
// edit": every value read back as written and the ray's hit at the hill's stored height.
public class TerrainEditor : MonoBehaviour
{
    TerrainData m_Data;
    int m_Frames;

    void Start()
    {
        m_Data = GetComponent<TerrainCollider>().terrainData;
        GetComponent<Terrain>().terrainData = m_Data;
        float[,] hill = new float[9, 9];
        for (int z = 0; z < 9; ++z)
            for (int x = 0; x < 9; ++x)
                hill[z, x] = 0.9f;
        m_Data.SetHeights(100, 100, hill);

        // The stored terrain carries its splats but no alphamaps: loading made them, the first
        // filled with splat 0.
        float[,,] paint = new float[4, 4, m_Data.alphamapLayers];
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                paint[y, x, 1] = 1.0f;
        m_Data.SetAlphamaps(8, 8, paint);

        TreePrototype cube = new TreePrototype();
        cube.prefab = GameObject.Find("Sample Tree");
        m_Data.treePrototypes = new TreePrototype[] { cube };
        TreeInstance tree = new TreeInstance();
        tree.widthScale = 4.0f;
        tree.heightScale = 8.0f;
        tree.color = new Color32(255, 255, 255, 255);
        tree.lightmapColor = new Color32(255, 255, 255, 255);
        tree.position = new Vector3(0.25f, 0.0f, 0.75f);
        m_Data.AddTree(ref tree);
        tree.position = new Vector3(0.8f, 0.0f, 0.8f);
        m_Data.AddTree(ref tree);

        DetailPrototype grass = new DetailPrototype();
        grass.prototypeTexture = m_Data.splatPrototypes[0].texture;
        grass.renderMode = DetailRenderMode.Grass;
        m_Data.detailPrototypes = new DetailPrototype[] { grass };
        m_Data.SetDetailResolution(128, 16);
        int[,] tufts = new int[20, 20];
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                tufts[y, x] = 2;
        m_Data.SetDetailLayer(30, 30, 0, tufts);
        Terrain drawn = GetComponent<Terrain>();
        drawn.detailObjectDistance = 250.0f;
        drawn.treeBillboardDistance = 500.0f;
    }

    void Update()
    {
        if (++m_Frames != 2)
            return;
        float[,] heights = m_Data.GetHeights(100, 100, 9, 9);
        float[,,] alphas = m_Data.GetAlphamaps(8, 8, 4, 4);
        TreeInstance[] trees = m_Data.treeInstances;
        int[,] grass = m_Data.GetDetailLayer(49, 30, 2, 1, 0);
        Debug.Log(String.Format("Terrain edit read back: hill {0:F4} {1:F4}, splat 1 weight {2:F3}, {3} trees at ({4:F2}, {5:F2}) of prototype {6}, grass {7} {8}",
                                heights[0, 0], heights[8, 8], alphas[3, 3, 1], trees.Length, trees[1].position.x,
                                trees[1].position.z, trees[1].prototypeIndex, grass[0, 0], grass[0, 1]));
        // 0.9 is stored as 29489 of 32766.
        const double kHill = 29489.0 / 32766.0;
        string problems = "";
        if (Math.Abs(heights[0, 0] - kHill) > 1e-4 || Math.Abs(heights[8, 8] - kHill) > 1e-4)
            problems += "; the hill reads back elsewhere";
        if (Math.Abs(alphas[3, 3, 1] - 1.0f) > 1e-3)
            problems += "; the splat reads back elsewhere";
        if (trees.Length != 2 || Math.Abs(trees[1].position.x - 0.8f) > 1e-3 || Math.Abs(trees[1].position.z - 0.8f) > 1e-3 ||
            trees[1].prototypeIndex != 0)
            problems += "; the trees read back elsewhere";
        if (grass[0, 0] != 2 || grass[0, 1] != 0)
            problems += "; the grass reads back elsewhere";
        Vector3 p = transform.position;
        RaycastHit hit;
        if (!Physics.Raycast(new Vector3(p.x + 104.0f, p.y + 500.0f, p.z + 104.0f), new Vector3(0.0f, -1.0f, 0.0f), out hit))
        {
            SampleChecks.Report("Terrain edit", false, "The ray down missed the raised hill" + problems);
            return;
        }
        float height = hit.point.y - p.y;
        if (Math.Abs(height - kHill * 8.0) > 2e-3)
            problems += "; the hill's top stands elsewhere";
        SampleChecks.Report("Terrain edit", problems.Length == 0, String.Format("Terrain hill hit at height {0:F4}", height) + problems);
    }
}
