using VornaEngine;

// A flat square sheet for cloth: columns x columns vertices spread over size x size in the
// y = 0 plane, centred on the origin, with upward normals and two triangles per cell.
public static class ClothSheet
{
    public static Mesh Make(int columns, float size)
    {
        Mesh sheet = new Mesh();
        Vector3[] vertices = new Vector3[columns * columns];
        Vector3[] normals = new Vector3[vertices.Length];
        for (int z = 0; z < columns; ++z)
            for (int x = 0; x < columns; ++x)
            {
                vertices[z * columns + x] = new Vector3(size * x / (columns - 1) - 0.5f * size, 0, size * z / (columns - 1) - 0.5f * size);
                normals[z * columns + x] = new Vector3(0, 1, 0);
            }
        int[] triangles = new int[(columns - 1) * (columns - 1) * 6];
        int t = 0;
        for (int z = 0; z + 1 < columns; ++z)
            for (int x = 0; x + 1 < columns; ++x)
            {
                int a = z * columns + x, b = a + 1, c = a + columns, d = c + 1;
                triangles[t++] = a; triangles[t++] = c; triangles[t++] = b;
                triangles[t++] = b; triangles[t++] = c; triangles[t++] = d;
            }
        sheet.vertices = vertices;
        sheet.normals = normals;
        sheet.triangles = triangles;
        return sheet;
    }
}
