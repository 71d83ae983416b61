using System;
using VornaEngine;

// Sits on the sample's terrain (a 129 x 129 sine heightmap over 128 x 8 x 128 units, its origin
// at the object's position). On the first fixed step it casts a ray straight down onto the
// terrain collider above sample (21, 10) and logs the height it hit; no hit is an exception in
// the log.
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
            throw new InvalidOperationException("The ray down missed the terrain");
        Debug.Log(String.Format("Terrain hit under sample (21, 10) at height {0:F4}", hit.point.y - transform.position.y));
    }
}
