using System;
using System.Globalization;
using VornaEngine;

// Drops a 3 x 3 m cloth flat from 1.5 m above a sphere collider of radius kRadius that stands at
// its own object, drawn with its material and simulated also while no camera sees it. Four
// seconds into the level it checks where the cloth rests: no vertex inside the sphere (less its
// thickness), the vertices above the sphere's crown lying on its surface and at rest there (none
// moved more than a centimetre in the last frame), the rest hanging below the crown. The check
// "Cloth" reports.
public class ClothSettle : MonoBehaviour
{
    public Material material;

    const float kRadius = 0.8f;
    const float kThickness = 0.05f;
    const int kColumns = 15;
    const float kCheckAt = 4.0f;
    InteractiveCloth m_Cloth;
    Vector3[] m_Previous;
    bool m_Reported;

    void Start()
    {
        Vector3 centre = transform.position;
        GameObject ball = new GameObject("Cloth Ball");
        ball.transform.position = centre;
        ball.AddComponent<SphereCollider>().radius = kRadius;

        Mesh sheet = ClothSheet.Make(kColumns, 3.0f);

        GameObject cloth = new GameObject("Cloth Sheet");
        cloth.transform.position = new Vector3(centre.x, centre.y + kRadius + 1.5f, centre.z);
        m_Cloth = cloth.AddComponent<InteractiveCloth>();
        m_Cloth.thickness = kThickness;
        m_Cloth.mesh = sheet;
        ClothRenderer drawn = cloth.AddComponent<ClothRenderer>();
        drawn.pauseWhenNotVisible = false;
        drawn.sharedMaterial = material;
    }

    void LateUpdate()
    {
        if (m_Reported || m_Cloth == null)
            return;
        Vector3[] now = m_Cloth.vertices;
        if (Time.timeSinceLevelLoad < kCheckAt || m_Previous == null)
        {
            m_Previous = now;
            return;
        }
        m_Reported = true;
        Vector3 centre = transform.position;
        double nearest = double.MaxValue, crownOff = 0, moved = 0, highest = double.MinValue;
        int onCrown = 0, aboveCrown = 0;
        for (int i = 0; i < now.Length; ++i)
        {
            Vector3 v = now[i];
            double dx = v.x - centre.x, dy = v.y - centre.y, dz = v.z - centre.z;
            double d = Math.Sqrt(dx * dx + dy * dy + dz * dz);
            nearest = Math.Min(nearest, d);
            highest = Math.Max(highest, dy);
            // Within 0.4 of the vertical through the centre, above it: the crown, where the
            // cloth must lie on the sphere.
            if (dy > 0 && dx * dx + dz * dz < 0.16)
            {
                ++onCrown;
                crownOff = Math.Max(crownOff, Math.Abs(d - kRadius));
            }
            if (dy > kRadius + 2 * kThickness + 0.05)
                ++aboveCrown;
            if (i < m_Previous.Length && dy > 0 && dx * dx + dz * dz < 0.16)
            {
                Vector3 p = m_Previous[i];
                moved = Math.Max(moved, Math.Sqrt((v.x - p.x) * (v.x - p.x) + (v.y - p.y) * (v.y - p.y) + (v.z - p.z) * (v.z - p.z)));
            }
        }
        bool held = now.Length > 0 && nearest > kRadius - kThickness && onCrown > 0 && crownOff < 2 * kThickness + 0.05 &&
                    aboveCrown == 0 && moved < 0.01;
        SampleChecks.Report("Cloth", held, String.Format(CultureInfo.InvariantCulture,
            "Cloth at {0:F2} s: {1} vertices, the nearest {2:F3} from the centre of the sphere of radius {3}, {4} on its crown within {5:F3} of its surface, the highest {6:F3} above its centre, {7} above the crown, the last frame moved the crown's at most {8:F4}",
            Time.timeSinceLevelLoad, now.Length, nearest, kRadius, onCrown, crownOff, highest, aboveCrown, moved));
    }
}
