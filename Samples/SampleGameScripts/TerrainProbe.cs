using System;
using VornaEngine;

// Sits on the sample's terrain (a 129 x 129 sine heightmap over 128 x 8 x 128 units, its origin
// at the object's position). On the first fixed step it casts a ray straight down onto the
// terrain collider above sample (21, 10) and reports the height it hit as the check "Terrain
// probe": the sine heights' sample there within 0.002 (no hit fails it).
public class TerrainProbe : MonoBehaviour
{
    bool m_Done;

    void FixedUpdate()
    {
        if (m_Done)
            return;
        m_Done = true;
        Vector3 p = transform.position;
        Vector3 origin = new Vector3(p.x + 21.0f, p.y + 500.0f, p.z + 10.0f);
        RaycastHit hit;
        if (!Physics.Raycast(origin, new Vector3(0.0f, -1.0f, 0.0f), out hit))
            SampleChecks.Report("Terrain probe", false, "The ray down missed the terrain");
        else
        {
            // The data-folder tool's sine heights, stored as 16-bit samples of the 8-unit height.
            double normalized = 0.5 + 0.4 * Math.Sin(2 * Math.PI * 21 / 128) * Math.Cos(2 * Math.PI * 10 / 128);
            double expected = Math.Floor(normalized * 32766 + 0.5) * 8.0 / 32766.0;
            float height = hit.point.y - transform.position.y;
            SampleChecks.Report("Terrain probe", Math.Abs(height - expected) <= 2e-3,
                                String.Format("Terrain hit under sample (21, 10) at height {0:F4}", height));
        }
    }
}
