using System;
using System.Globalization;
using VornaEngine;

// Sits on the main camera of the terrain fixture game, which runs at a capture frame rate of 30.
// At Start it hands the terrain data to the Terrain component named by terrainName, paints the
// second splat over the right half of the alphamap (alphamap x at least half its resolution) and
// sets the distances (billboards from 40 units, cross-fading over 20, grass up to 80, a pixel
// error of 1). Frame 5 is captured bare into "bare.png" beside the data folder. At frame 6 it
// plants 200 trees of the prototype named by treeName (2 x 4 x 2 units) in three groups:
//   near:        20 trees at z 0.19, x 0.39 .. 0.61 (horizontal distance 22 to 26);
//   cross-fade:  20 trees at z 0.41, x 0.33 .. 0.67 (48 to 54);
//   billboards: 160 trees in rows of 40 at z 0.72, 0.80, 0.88, 0.96, x 0.16 .. 0.84 (90 to 134);
// x stepping evenly from the first to the last, and grows grass (the grass splat's texture as
// waving grass, 3 in each detail cell (56..71, 14..21) of 128). Frame 12 is captured with them
// into "full.png"; at frame 14 it logs kFrameLine (window tests wait for it).
public class TerrainCapture : MonoBehaviour
{
    public string terrainName = "Terrain";
    public string treeName = "Fixture Tree";

    const string kFrameLine = "Terrain frames captured";
    TerrainData m_Data;
    int m_Frames;

    void Start()
    {
        Time.captureFramerate = 30;
        GameObject terrainObject = GameObject.Find(terrainName);
        Terrain terrain = terrainObject.GetComponent<Terrain>();
        m_Data = terrainObject.GetComponent<TerrainCollider>().terrainData;
        terrain.terrainData = m_Data;
        terrain.treeBillboardDistance = 40.0f;
        terrain.treeCrossFadeLength = 20.0f;
        terrain.detailObjectDistance = 80.0f;
        terrain.heightmapPixelError = 1.0f;

        int resolution = m_Data.alphamapResolution;
        int half = resolution / 2;
        float[,,] paint = new float[resolution, resolution - half, m_Data.alphamapLayers];
        for (int y = 0; y < resolution; ++y)
            for (int x = 0; x < resolution - half; ++x)
                paint[y, x, 1] = 1.0f;
        m_Data.SetAlphamaps(half, 0, paint);
        Debug.Log(String.Format("Terrain alphamap {0} x {0}, splat 1 from texel {1}", resolution, half));
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 5)
            Application.CaptureScreenshot(Application.dataPath + "/../bare.png");
        if (m_Frames == 6)
            Plant();
        if (m_Frames == 12)
            Application.CaptureScreenshot(Application.dataPath + "/../full.png");
        if (m_Frames == 14)
            Debug.Log(kFrameLine);
    }

    void Plant()
    {
        TreePrototype prototype = new TreePrototype();
        prototype.prefab = GameObject.Find(treeName);
        m_Data.treePrototypes = new TreePrototype[] { prototype };
        PlantRow(20, 0.19f, 0.39f, 0.61f);
        PlantRow(20, 0.41f, 0.33f, 0.67f);
        foreach (float z in new float[] { 0.72f, 0.80f, 0.88f, 0.96f })
            PlantRow(40, z, 0.16f, 0.84f);

        DetailPrototype grass = new DetailPrototype();
        grass.prototypeTexture = m_Data.splatPrototypes[0].texture;
        grass.renderMode = DetailRenderMode.Grass;
        m_Data.detailPrototypes = new DetailPrototype[] { grass };
        m_Data.SetDetailResolution(128, 16);
        int[,] tufts = new int[8, 16];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                tufts[y, x] = 3;
        m_Data.SetDetailLayer(56, 14, 0, tufts);
        Debug.Log(String.Format("Terrain planted {0} trees", m_Data.treeInstances.Length));
    }

    void PlantRow(int count, float z, float firstX, float lastX)
    {
        TreeInstance tree = new TreeInstance();
        tree.widthScale = 2.0f;
        tree.heightScale = 4.0f;
        tree.color = new Color32(255, 255, 255, 255);
        tree.lightmapColor = new Color32(255, 255, 255, 255);
        for (int i = 0; i < count; ++i)
        {
            tree.position = new Vector3(firstX + (lastX - firstX) * i / (count - 1), 0.0f, z);
            m_Data.AddTree(ref tree);
        }
    }
}
