using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // The handle of a terrain's native patch renderer: m_Ptr holds its address, 0 once disposed.
    public sealed partial class TerrainRenderer
    {
        internal IntPtr m_Ptr;

        public TerrainRenderer(int instanceID, TerrainData terrain, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_TerrainRenderer(this, instanceID, terrain, ref position, lightmapIndex);
        }
    }

    // The handle of a terrain's native detail renderer, in the same form.
    public sealed partial class DetailRenderer
    {
        internal IntPtr m_Ptr;

        public DetailRenderer(TerrainData terrain, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_DetailRenderer(this, terrain, ref position, lightmapIndex);
        }
    }

    // The handle of a terrain's native tree renderer, in the same form.
    public sealed partial class TreeRenderer
    {
        internal IntPtr m_Ptr;

        public TreeRenderer(TerrainData terrain, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_TreeRenderer(this, terrain, ref position, lightmapIndex);
        }
    }

    // What the tree renderer draws with, read by the engine in this order.
    [StructLayout(LayoutKind.Sequential)]
    public struct TreeRenderSettings
    {
        public float billboardDistance;
        public float treeDistance;
        public float crossFadeLength;
        public int maximumMeshTrees;
        public int layer;
    }

    // The built-in terrain component. It owns the native renderers of its terrain data and draws
    // them for every camera from CullAllTerrains, which the camera's culling pass calls: first
    // the level-of-detail choice of every terrain, then the stitching across neighbours, then the
    // patch meshes queued on the camera, then the details near the camera, then the trees.
    public sealed class Terrain : MonoBehaviour
    {
        static readonly List<Terrain> ms_ActiveTerrains = new List<Terrain>();

        TerrainData m_TerrainData;
        float m_HeightmapPixelError = 5.0f;
        int m_HeightmapMaximumLOD;
        float m_BasemapDistance = 1000.0f;
        int m_LightmapIndex = -1;
        bool m_CastShadows = true;
        float m_DetailObjectDistance = 80.0f;
        float m_DetailObjectDensity = 1.0f;
        float m_TreeDistance = 5000.0f;
        float m_TreeBillboardDistance = 50.0f;
        float m_TreeCrossFadeLength = 5.0f;
        int m_TreeMaximumFullLODCount = 50;
        Material m_MaterialTemplate;
        Terrain m_Left, m_Top, m_Right, m_Bottom;
        TerrainRenderer m_Renderer;
        DetailRenderer m_DetailRenderer;
        TreeRenderer m_TreeRenderer;

        // Setting it replaces the renderers, which draw the new data from the next camera on.
        public TerrainData terrainData
        {
            get { return m_TerrainData; }
            set
            {
                if (m_TerrainData == value)
                    return;
                DisposeRenderers();
                if (m_TerrainData != null)
                    m_TerrainData.RemoveUser(gameObject);
                m_TerrainData = value;
                if (enabled && gameObject.activeInHierarchy)
                    CreateRenderers();
            }
        }
        public float heightmapPixelError { get { return m_HeightmapPixelError; } set { m_HeightmapPixelError = value; } }
        public int heightmapMaximumLOD { get { return m_HeightmapMaximumLOD; } set { m_HeightmapMaximumLOD = value; } }
        public float basemapDistance { get { return m_BasemapDistance; } set { m_BasemapDistance = value; } }
        public bool castShadows { get { return m_CastShadows; } set { m_CastShadows = value; } }
        public float detailObjectDistance { get { return m_DetailObjectDistance; } set { m_DetailObjectDistance = value; } }
        public float treeDistance { get { return m_TreeDistance; } set { m_TreeDistance = value; } }
        public float treeBillboardDistance { get { return m_TreeBillboardDistance; } set { m_TreeBillboardDistance = value; } }
        public float treeCrossFadeLength { get { return m_TreeCrossFadeLength; } set { m_TreeCrossFadeLength = value; } }
        public int treeMaximumFullLODCount { get { return m_TreeMaximumFullLODCount; } set { m_TreeMaximumFullLODCount = value; } }
        // A new density shows on the patches built from then on; every patch is built again.
        public float detailObjectDensity
        {
            get { return m_DetailObjectDensity; }
            set
            {
                m_DetailObjectDensity = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
                if (m_DetailRenderer != null)
                    m_DetailRenderer.ReloadAllDetails();
            }
        }
        public Material materialTemplate { get { return m_MaterialTemplate; } set { m_MaterialTemplate = value; } }
        public int lightmapIndex
        {
            get { return m_LightmapIndex; }
            set
            {
                m_LightmapIndex = value;
                if (m_Renderer != null)
                    m_Renderer.lightmapIndex = value;
                if (m_DetailRenderer != null)
                    m_DetailRenderer.lightmapIndex = value;
                if (m_TreeRenderer != null)
                    m_TreeRenderer.lightmapIndex = value;
            }
        }

        // Neighbouring terrains share their borders without cracks: their patches stitch across.
        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            m_Left = left;
            m_Top = top;
            m_Right = right;
            m_Bottom = bottom;
            LinkNeighbors();
        }

        void OnEnable()
        {
            if (!ms_ActiveTerrains.Contains(this))
                ms_ActiveTerrains.Add(this);
            CreateRenderers();
        }

        void OnDisable()
        {
            ms_ActiveTerrains.Remove(this);
            DisposeRenderers();
        }

        void CreateRenderers()
        {
            if (m_TerrainData == null || m_Renderer != null)
                return;
            m_TerrainData.AddUser(gameObject);
            m_Renderer = new TerrainRenderer(GetInstanceID(), m_TerrainData, transform.position, m_LightmapIndex);
            m_DetailRenderer = new DetailRenderer(m_TerrainData, transform.position, m_LightmapIndex);
            m_TreeRenderer = new TreeRenderer(m_TerrainData, transform.position, m_LightmapIndex);
            LinkNeighbors();
            // Renderers of other terrains that name this one link it now that it has a renderer.
            foreach (Terrain other in ms_ActiveTerrains)
                if (other != this && other.NamesNeighbor(this))
                    other.LinkNeighbors();
        }

        void DisposeRenderers()
        {
            // Disposing unlinks the patch renderer from every neighbour that still names it.
            if (m_Renderer != null)
                m_Renderer.Dispose();
            m_Renderer = null;
            if (m_DetailRenderer != null)
                m_DetailRenderer.Dispose();
            m_DetailRenderer = null;
            if (m_TreeRenderer != null)
                m_TreeRenderer.Cleanup();
            m_TreeRenderer = null;
        }

        bool NamesNeighbor(Terrain terrain)
        {
            return m_Left == terrain || m_Top == terrain || m_Right == terrain || m_Bottom == terrain;
        }

        static TerrainRenderer RendererOf(Terrain terrain) { return terrain != null ? terrain.m_Renderer : null; }

        void LinkNeighbors()
        {
            if (m_Renderer != null)
                m_Renderer.SetNeighbors(RendererOf(m_Left), RendererOf(m_Top), RendererOf(m_Right), RendererOf(m_Bottom));
        }

        // Sent by the terrain data with its TerrainChangedFlags.
        void OnTerrainChanged(int flags)
        {
            if (m_Renderer == null)
                return;
            const int kHeightmap = 1, kTreeInstances = 2, kDelayedHeightmapUpdate = 4, kFlushEverythingImmediately = 8, kRemoveDirtyDetailsImmediately = 16,
                kWillBeDestroyed = 256;
            if ((flags & kWillBeDestroyed) != 0)
            {
                DisposeRenderers();
                return;
            }
            if ((flags & (kHeightmap | kFlushEverythingImmediately)) != 0)
                m_Renderer.ReloadAll();
            else if ((flags & kDelayedHeightmapUpdate) != 0)
                m_Renderer.ReloadBounds();
            // Details stand on the heights: new heights or new prototypes rebuild every patch.
            if ((flags & (kHeightmap | kFlushEverythingImmediately)) != 0)
                m_DetailRenderer.ReloadAllDetails();
            else if ((flags & kRemoveDirtyDetailsImmediately) != 0)
                m_DetailRenderer.ReloadDirtyDetails();
            // New prototypes need a new tree renderer (its imposters lay out per prototype).
            if ((flags & kFlushEverythingImmediately) != 0)
            {
                m_TreeRenderer.Cleanup();
                m_TreeRenderer = new TreeRenderer(m_TerrainData, transform.position, m_LightmapIndex);
            }
            else if ((flags & (kHeightmap | kTreeInstances)) != 0)
                m_TreeRenderer.ReloadTrees();
        }

        // An additive level load moves the lightmap indices of what it brings by the lightmaps
        // already in use.
        void ShiftLightmapIndex(int offset)
        {
            if (m_LightmapIndex >= 0)
                lightmapIndex = m_LightmapIndex + offset;
        }

        bool DrawsFor(int cullingMask) { return m_Renderer != null && ((1 << gameObject.layer) & cullingMask) != 0; }

        // Called by the culling pass of every camera with its culling mask.
        public static void CullAllTerrains(int cullingMask)
        {
            Camera camera = Camera.current;
            if (camera == null)
                return;
            // Every terrain chooses its levels before any stitches against its neighbours.
            foreach (Terrain t in ms_ActiveTerrains)
                if (t.DrawsFor(cullingMask))
                    t.m_Renderer.Internal_RenderStep1(camera, t.m_HeightmapMaximumLOD, t.m_HeightmapPixelError, t.m_BasemapDistance);
            foreach (Terrain t in ms_ActiveTerrains)
                if (t.DrawsFor(cullingMask))
                    t.m_Renderer.RenderStep2();
            foreach (Terrain t in ms_ActiveTerrains)
                if (t.DrawsFor(cullingMask))
                    t.m_Renderer.RenderStep3(camera, t.gameObject.layer, t.m_CastShadows, t.m_MaterialTemplate);
            foreach (Terrain t in ms_ActiveTerrains)
                if (t.DrawsFor(cullingMask))
                    t.m_DetailRenderer.Render(camera, t.m_DetailObjectDistance, t.gameObject.layer, t.m_DetailObjectDensity);
            Light[] lights = null;
            foreach (Terrain t in ms_ActiveTerrains)
            {
                if (!t.DrawsFor(cullingMask))
                    continue;
                if (lights == null)
                {
                    Object[] found = FindObjectsOfType(typeof(Light));
                    lights = new Light[found.Length];
                    for (int i = 0; i < found.Length; ++i)
                        lights[i] = found[i] as Light;
                }
                TreeRenderSettings settings;
                settings.billboardDistance = t.m_TreeBillboardDistance;
                settings.treeDistance = t.m_TreeDistance;
                settings.crossFadeLength = t.m_TreeCrossFadeLength;
                settings.maximumMeshTrees = t.m_TreeMaximumFullLODCount;
                settings.layer = t.gameObject.layer;
                t.m_TreeRenderer.Render(camera, lights, ref settings);
            }
        }

        // Called by the shadow-map pass with the light whose casters it gathers for the current
        // camera: the trees outside the view that may cast shadows into it.
        public static void CullAllTerrainsShadowCaster(Light light)
        {
            Camera camera = Camera.current;
            if (camera == null || light == null)
                return;
            foreach (Terrain t in ms_ActiveTerrains)
                if (t.m_TreeRenderer != null && t.m_CastShadows)
                    t.m_TreeRenderer.RenderShadowCasters(light, camera, camera.farClipPlane, t.m_TreeMaximumFullLODCount, t.gameObject.layer);
        }
    }
}
