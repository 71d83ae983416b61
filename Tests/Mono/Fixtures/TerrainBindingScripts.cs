using System;
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    // Terrain, wind zone, tree and terrain collider calls as scripts make them; each answers a
    // text, an exception as its type and message.
    public static class TerrainCalls
    {
        delegate string Step();
        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }
        static string Shape(Array a) { return a == null ? "null" : a.GetLength(0) + "x" + a.GetLength(1); }

        public static string Create()
        {
            TerrainData data = new TerrainData();
            return data.heightmapWidth + " " + data.heightmapHeight + " " + data.heightmapResolution + " " + data.GetInstanceID();
        }

        // Reads and writes of heights inside and outside the heightmap.
        public static string Heights(TerrainData data, TerrainData gone)
        {
            int w = data.heightmapWidth;
            float[,] block = new float[2, 3];
            block[0, 0] = 0.5f; block[0, 2] = 0.5f; block[1, 1] = 1.0f;
            string written = Try(() => { data.SetHeights(4, 6, block); return "set"; });
            float[,] back = data.GetHeights(4, 6, 3, 2);
            return Shape(data.GetHeights(0, 0, w, w)) + " " + Try(() => Shape(data.GetHeights(1, 0, w, 1))) + " "
                + Try(() => Shape(gone.GetHeights(-1, 0, w, 1))) + " " + Try(() => Shape(gone.GetHeights(0, 0, 1, 1))) + " "
                + Shape(data.GetHeights(0, 0, 0, 5)) + " " + written + " " + back[0, 0] + "," + back[0, 2] + "," + back[1, 1] + " "
                + Try(() => { data.SetHeights(w - 2, 0, block); return "outside written"; }) + " "
                + Try(() => { data.Internal_SetHeights(0, 0, 4, 4, new float[2, 2]); return "short written"; }) + " "
                + Try(() => { data.Internal_SetHeights(0, 0, -1, 2, block); return "negative written"; });
        }

        public static string DelayedLod(TerrainData data)
        {
            data.SetHeightsDelayLOD(0, 0, new float[2, 2] { { 1, 1 }, { 1, 1 } });
            return string.Join(",", Array.ConvertAll(data.ComputeDelayedLod(), i => i.ToString())) + " / "
                + data.ComputeDelayedLod().Length;
        }

        public static string Resolution(TerrainData data, int value)
        {
            data.heightmapResolution = value;
            return data.heightmapResolution + " " + data.heightmapWidth + " " + data.GetAdjustedSize(value);
        }

        public static string OffMainThread(TerrainData data, WindZone zone)
        {
            string[] results = new string[3];
            Thread t = new Thread(() =>
            {
                results[0] = Try(() => data.heightmapWidth.ToString());
                results[1] = Try(() => Shape(data.GetHeights(0, 0, 1, 1)));
                results[2] = Try(() => zone.windMain.ToString());
            });
            t.Start();
            t.Join();
            return string.Join("|", results);
        }

        public static string Details(TerrainData data)
        {
            string empty = Shape(data.GetDetailLayer(0, 0, 100000, 100000, 0));
            DetailPrototype grass = new DetailPrototype();
            grass.minWidth = 3;
            data.detailPrototypes = new DetailPrototype[] { grass, new DetailPrototype() };
            data.SetDetailResolution(32, 8);
            int[,] layer = new int[2, 3] { { 1, -5, 300 }, { 0, 4, 9 } };
            data.SetDetailLayer(7, 8, 1, layer);
            int[,] back = data.GetDetailLayer(7, 8, 3, 2, 1);
            return data.detailWidth + " " + data.detailHeight + " " + data.detailResolution + " " + data.detailResolutionPerPatch + " "
                + back[0, 0] + "," + back[0, 1] + "," + back[0, 2] + "," + back[1, 2] + " "
                + string.Join(",", Array.ConvertAll(data.GetSupportedLayers(0, 0, 32, 32), i => i.ToString())) + " "
                + data.GetSupportedLayers(16, 16, 8, 8).Length + " "
                + Try(() => Shape(data.GetDetailLayer(30, 0, 4, 1, 1))) + " "
                + Try(() => { data.Internal_SetDetailLayer(0, 0, 4, 4, 1, new int[1, 1]); return "short written"; }) + " "
                + Try(() => { data.SetDetailLayer(-1, 0, 1, layer); return "negative written"; }) + " "
                + data.detailPrototypes[0].minWidth + " " + empty;
        }

        public static string PrototypeRoundTrip(TerrainData data)
        {
            data.detailPrototypes = data.detailPrototypes;
            data.treePrototypes = data.treePrototypes;
            data.splatPrototypes = data.splatPrototypes;
            DetailPrototype d = data.detailPrototypes[0];
            return d.minWidth + " " + d.renderMode + " " + d.usePrototypeMesh + " " + d.healthyColor.g + " "
                + ((object)d.prototypeTexture == null ? "null" : d.prototypeTexture.name) + " " + data.treePrototypes[0].bendFactor + " "
                + data.splatPrototypes[0].tileSize.x;
        }

        public static string NullArrays(TerrainData data, TerrainData gone)
        {
            string nullElement = Try(() => { data.splatPrototypes = new SplatPrototype[] { new SplatPrototype(), null }; return "set"; });
            string nullSplats = Try(() => { data.splatPrototypes = null; return "set"; });
            string nullDetails = Try(() => { data.detailPrototypes = null; return "set"; });
            string nullTrees = Try(() => { data.treeInstances = null; return "set"; });
            string goneFirst = Try(() => { gone.detailPrototypes = new DetailPrototype[] { null }; return "set"; });
            string goneThen = Try(() => { gone.detailPrototypes = new DetailPrototype[0]; return "set"; });
            data.treePrototypes = null;
            return nullElement + " " + nullSplats + " " + nullDetails + " " + nullTrees + " " + goneFirst + " " + goneThen + " "
                + data.treePrototypes.Length;
        }

        public static string TreeRoundTrip(TerrainData data)
        {
            TreeInstance[] trees = data.treeInstances;
            data.treeInstances = trees;
            return trees.Length + " " + data.HasTreeInstances() + " " + trees[1].prototypeIndex + " " + trees[1].color.g;
        }

        public static string Trees(TerrainData data)
        {
            TreeInstance t = new TreeInstance();
            t.position = new Vector3(0.5f, 0.9f, 0.5f);
            t.prototypeIndex = 0;
            data.AddTree(ref t);
            int removed = data.RemoveTrees(new Vector2(0.5f, 0.5f), 0.01f, -1);
            data.RemoveTreePrototype(0);
            return removed + " " + data.treeInstances.Length;
        }

        public static string Alphamaps(TerrainData data)
        {
            int r = data.alphamapResolution;
            float[,,] all = data.GetAlphamaps(0, 0, r, r);
            float[,,] one = new float[1, 1, data.alphamapLayers];
            one[0, 0, 1] = 1.0f;
            data.SetAlphamaps(2, 3, one);
            float[,,] back = data.GetAlphamaps(2, 3, 1, 1);
            return all.GetLength(0) + "x" + all.GetLength(1) + "x" + all.GetLength(2) + " " + back[0, 0, 0] + "," + back[0, 0, 1] + " "
                + Try(() => data.GetAlphamaps(r - 1, 0, 2, 1).Length.ToString()) + " "
                + Try(() => { data.Internal_SetAlphamaps(0, 0, 2, 2, new float[1, 1, 2]); return "short written"; }) + " "
                + ((object)data.GetAlphamapTexture(0) != null) + " " + ((object)data.GetAlphamapTexture(99) == null) + " "
                + data.alphamapTextureCount;
        }

        // A patch renderer's handle through its life: made, read and set, emptied, its calls on
        // the empty handle refused, made again.
        public static string PatchHandle(TerrainData data, TerrainData other)
        {
            TerrainRenderer r = new TerrainRenderer(7, data, new Vector3(1, 2, 3), 300);
            string made = r.lightmapIndex + " " + r.terrainData.name;
            r.lightmapIndex = -1;
            r.SetLightmapSize(1024);
            r.terrainData = other;
            string set = r.lightmapIndex + " " + r.terrainData.name;
            r.terrainData = null;
            string cleared = ((object)r.terrainData == null) + "";
            r.Dispose();
            r.Dispose();
            string empty = Try(() => { r.ReloadAll(); return "reloaded"; }) + " " + Try(() => r.lightmapIndex.ToString()) + " "
                + Try(() => { r.RenderStep2(); return "stepped"; }) + " " + Try(() => { r.SetNeighbors(null, null, null, null); return "linked"; });
            r.SetLightmapSize(5);
            Vector3 origin = new Vector3(0, 0, 0);
            TerrainRenderer.INTERNAL_CALL_TerrainRenderer(r, 0, data, ref origin, 5);
            string again = r.lightmapIndex + " " + r.terrainData.name;
            r.Dispose();
            return made + " / " + set + " / " + cleared + " / " + empty + " / " + again;
        }

        // Two patch renderers linked as neighbours; the second one is disposed while the first
        // still names it. Answers the first handle for the caller to look at.
        public static TerrainRenderer LinkedThenDisposed(TerrainData data)
        {
            TerrainRenderer a = new TerrainRenderer(1, data, new Vector3(0, 0, 0), -1);
            TerrainRenderer b = new TerrainRenderer(2, data, new Vector3(64, 0, 0), -1);
            a.SetNeighbors(null, null, b, null);
            b.SetNeighbors(a, null, null, null);
            b.Dispose();
            return a;
        }

        // A detail renderer's handle: its lightmap index in 8 bits, its calls refused once empty.
        public static string DetailHandle(TerrainData data, Camera camera)
        {
            DetailRenderer r = new DetailRenderer(data, new Vector3(0, 0, 0), 300);
            string made = r.lightmapIndex.ToString();
            r.lightmapIndex = -1;
            r.Render(camera, 80.0f, 0, 2.0f);
            r.Render(null, 80.0f, 0, 1.0f);
            r.ReloadDirtyDetails();
            r.ReloadAllDetails();
            string set = r.lightmapIndex.ToString();
            r.Dispose();
            r.Dispose();
            return made + " " + set + " " + Try(() => { r.Render(camera, 80.0f, 0, 1.0f); return "rendered"; }) + " "
                + Try(() => r.lightmapIndex.ToString());
        }

        // A tree renderer's handle: made only for terrain data, drawn only for a camera, its
        // lightmap index kept whole, its calls refused once cleaned up.
        public static string TreeHandle(TerrainData data, Camera camera)
        {
            string refused = Try(() => { new TreeRenderer(null, new Vector3(0, 0, 0), 0); return "made"; });
            TreeRenderer r = new TreeRenderer(data, new Vector3(0, 0, 0), 300);
            string made = r.lightmapIndex.ToString();
            TreeRenderSettings settings = new TreeRenderSettings();
            string noCamera = Try(() => { r.Render(null, new Light[20], ref settings); return "rendered"; });
            // Twenty lights: the first 16 are taken.
            string twenty = Try(() => { r.Render(camera, new Light[20], ref settings); return "rendered"; });
            Vector3 at = new Vector3(0, 0, 0);
            r.INTERNAL_CALL_RemoveTrees(ref at, 5.0f, 3);
            r.InvalidateImposters();
            TreeInstance tree = new TreeInstance();
            r.InjectTree(ref tree);
            r.Cleanup();
            r.Cleanup();
            return refused + " " + made + " " + noCamera + " " + twenty + " " + Try(() => { r.ReloadTrees(); return "reloaded"; });
        }

        // A terrain component drawing data at a lightmap index (its renderers take it too).
        public static string LitTerrain(Terrain terrain, TerrainData data, int index)
        {
            terrain.terrainData = data;
            terrain.lightmapIndex = index;
            return terrain.lightmapIndex.ToString();
        }

        public static string LightmapIndexOf(Terrain terrain)
        {
            return terrain.lightmapIndex.ToString();
        }

        public static string Wind(WindZone zone, Tree tree)
        {
            zone.mode = 7;
            zone.radius = -3;
            zone.windMain = 2.5f;
            zone.windTurbulence = 0.25f;
            zone.windPulseMagnitude = 4;
            zone.windPulseFrequency = 0.5f;
            tree.data = zone;
            return zone.mode + " " + zone.radius + " " + zone.windMain + " " + zone.windTurbulence + " " + zone.windPulseMagnitude + " "
                + zone.windPulseFrequency + " " + ((object)tree.data == null ? "null" : "data");
        }

        public static string Collider(TerrainCollider collider, TerrainData value)
        {
            bool before = (object)collider.terrainData == (object)value;
            collider.terrainData = value;
            return before + " " + collider.terrainData.name;
        }
    }
}
