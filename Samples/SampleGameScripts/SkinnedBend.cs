using System;
using System.Globalization;
using VornaEngine;

// Sways and turns the upper bone of its strip (the skinnedStrip mesh: the lower edge bound wholly to
// the lower bone at the strip's origin, the upper edge to the upper bone bound at (0, 1, 0)) and, a
// second into the level, bakes the strip's current pose and checks each vertex against its bone:
// a vertex of the upper edge must stand where the upper bone carries its bind-pose offset, a
// vertex of the lower edge where it was. The check "Skinned mesh" reports what it found.
public class SkinnedBend : MonoBehaviour
{
    public SkinnedMeshRenderer strip;
    public Transform upperBone;

    const float kCheckAt = 1.0f;
    bool m_Reported;

    void Update()
    {
        if (upperBone == null)
            return;
        float t = Time.timeSinceLevelLoad;
        upperBone.localPosition = new Vector3(0.4f * (float)Math.Sin(2.0 * t), 1, 0);
        upperBone.localRotation = Quaternion.Euler(0, 0, 25.0f * (float)Math.Sin(1.3 * t));
        if (!m_Reported && t >= kCheckAt)
        {
            m_Reported = true;
            Check();
        }
    }

    void Check()
    {
        if (strip == null || strip.sharedMesh == null)
        {
            SampleChecks.Report("Skinned mesh", false, "Skinned mesh: the strip has no renderer or mesh");
            return;
        }
        Vector3[] source = strip.sharedMesh.vertices;
        Mesh baked = new Mesh();
        strip.BakeMesh(baked);
        Vector3[] skinned = baked.vertices;
        if (skinned.Length != source.Length || source.Length == 0)
        {
            SampleChecks.Report("Skinned mesh", false, "Skinned mesh: baked " + skinned.Length + " vertices of " + source.Length);
            return;
        }
        Transform root = strip.transform;
        double worst = 0;
        int moved = 0;
        for (int i = 0; i < source.Length; ++i)
        {
            Vector3 v = source[i];
            Vector3 expected = v;
            if (v.y > 0.5f)
            {
                // The upper bone carries its offset from the bind position (0, 1, 0).
                expected = root.InverseTransformPoint(upperBone.TransformPoint(new Vector3(v.x, v.y - 1, v.z)));
                ++moved;
            }
            Vector3 got = skinned[i];
            double off = Math.Sqrt((got.x - expected.x) * (got.x - expected.x) + (got.y - expected.y) * (got.y - expected.y) +
                                   (got.z - expected.z) * (got.z - expected.z));
            worst = Math.Max(worst, off);
        }
        Vector3 corner = skinned[source.Length - 1];
        bool held = worst < 1e-4 && moved == 2 && Math.Abs(upperBone.localPosition.x) > 0.05f;
        SampleChecks.Report("Skinned mesh", held, String.Format(CultureInfo.InvariantCulture,
            "Skinned mesh at {0:F2} s: {1} vertices baked, the upper bone at ({2:F3}, {3:F3}) turned {4:F1} degrees, last vertex ({5:F3}, {6:F3}, {7:F3}), worst off {8:E1}",
            Time.timeSinceLevelLoad, skinned.Length, upperBone.localPosition.x, upperBone.localPosition.y,
            upperBone.localEulerAngles.z, corner.x, corner.y, corner.z, worst));
    }
}
