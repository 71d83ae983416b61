using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // The terrain asset: heightmap, details, trees and splats. Heights are 0..1 of the terrain's
    // height; arrays are indexed [y, x] (and [y, x, layer] for alphamaps).
    public sealed partial class TerrainData : Object
    {
        public TerrainData() { Internal_Create(this); }

        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }
        public Color wavingGrassTint
        {
            get { Color value; INTERNAL_get_wavingGrassTint(out value); return value; }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }

        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            if (details == null)
                throw new NullReferenceException();
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }
        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map == null)
                throw new NullReferenceException();
            if (map.GetLength(2) != alphamapLayers)
                throw new Exception("Float array size wrong (layers should be " + alphamapLayers + ")");
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }
        public int RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            return INTERNAL_CALL_RemoveTrees(ref position, radius, prototypeIndex);
        }
    }

    public sealed class TreePrototype
    {
        internal GameObject m_Prefab;
        internal float m_BendFactor;

        public GameObject prefab { get { return m_Prefab; } set { m_Prefab = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
    }

    public enum DetailRenderMode { GrassBillboard = 0, VertexLit = 1, Grass = 2 }

    public sealed class DetailPrototype
    {
        internal GameObject m_Prototype;
        internal Texture2D m_PrototypeTexture;
        internal Color m_HealthyColor = new Color(67f / 255f, 249f / 255f, 42f / 255f, 1f);
        internal Color m_DryColor = new Color(205f / 255f, 188f / 255f, 26f / 255f, 1f);
        internal float m_MinWidth = 1f;
        internal float m_MaxWidth = 2f;
        internal float m_MinHeight = 1f;
        internal float m_MaxHeight = 2f;
        internal float m_NoiseSpread = 10f;
        internal float m_BendFactor = 1f;
        internal int m_RenderMode = 2;
        internal int m_UsePrototypeMesh;

        public GameObject prototype { get { return m_Prototype; } set { m_Prototype = value; } }
        public Texture2D prototypeTexture { get { return m_PrototypeTexture; } set { m_PrototypeTexture = value; } }
        public Color healthyColor { get { return m_HealthyColor; } set { m_HealthyColor = value; } }
        public Color dryColor { get { return m_DryColor; } set { m_DryColor = value; } }
        public float minWidth { get { return m_MinWidth; } set { m_MinWidth = value; } }
        public float maxWidth { get { return m_MaxWidth; } set { m_MaxWidth = value; } }
        public float minHeight { get { return m_MinHeight; } set { m_MinHeight = value; } }
        public float maxHeight { get { return m_MaxHeight; } set { m_MaxHeight = value; } }
        public float noiseSpread { get { return m_NoiseSpread; } set { m_NoiseSpread = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
        public DetailRenderMode renderMode { get { return (DetailRenderMode)m_RenderMode; } set { m_RenderMode = (int)value; } }
        public bool usePrototypeMesh { get { return m_UsePrototypeMesh != 0; } set { m_UsePrototypeMesh = value ? 1 : 0; } }
    }

    public sealed class SplatPrototype
    {
        internal Texture2D m_Texture;
        internal Texture2D m_NormalMap;
        internal Vector2 m_TileSize = new Vector2(15f, 15f);
        internal Vector2 m_TileOffset = new Vector2(0f, 0f);

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Texture2D normalMap { get { return m_NormalMap; } set { m_NormalMap = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
        public Vector2 tileOffset { get { return m_TileOffset; } set { m_TileOffset = value; } }
    }

    // The 36-byte record the engine copies byte for byte.
    [StructLayout(LayoutKind.Sequential)]
    public struct TreeInstance
    {
        public Vector3 position;
        public float widthScale;
        public float heightScale;
        public Color32 color;
        public Color32 lightmapColor;
        public int prototypeIndex;
#pragma warning disable 649  // the engine's own field, copied unchanged
        internal float temporaryDistance;
#pragma warning restore 649
    }

    public sealed partial class WindZone : Behaviour {}
    public sealed partial class Tree : Component {}
    public sealed partial class TerrainCollider : Collider {}
}
