using System;
using System.Collections.Generic;
using VornaEngine;

// The showcase's procedural material scene: a box drawn with a procedural material whose one
// output texture is generated from its input "tint". Check "Procedural material": the texture is
// generated once the material stops processing; with the tint changed and the textures rebuilt
// the texel changes, and with the tint set back it is the first texel again (the output follows
// the input, the same input gives the same output).
public class ProceduralCheck : MonoBehaviour
{
    public const string kCheck = "Procedural material";
    const string kInput = "tint";
    const float kOtherTint = 0.75f;
    const float kGiveUpSeconds = 8;

    ProceduralMaterial m_Material;
    float m_Tint;
    int m_Step;
    Color32 m_First;
    Color32 m_Second;
    readonly List<string> m_Problems = new List<string>();

    void Start()
    {
        m_Material = GetComponent<Renderer>().sharedMaterial as ProceduralMaterial;
        if (m_Material != null)
            m_Tint = m_Material.GetProceduralFloat(kInput);
    }

    void Update()
    {
        if (m_Step > 2)
            return;
        if (m_Material == null)
        {
            m_Problems.Add("the box's material is not procedural");
            Finish();
            return;
        }
        if (m_Material.isProcessing)
        {
            if (Time.timeSinceLevelLoad > kGiveUpSeconds)
            {
                m_Problems.Add("the material was still processing after " + kGiveUpSeconds + " s");
                Finish();
            }
            return;
        }
        Texture[] generated = m_Material.GetGeneratedTextures();
        ProceduralTexture texture = generated.Length == 1 ? generated[0] as ProceduralTexture : null;
        if (texture == null || !texture.HasBeenGenerated())
        {
            m_Problems.Add("the material's one texture was not generated");
            Finish();
            return;
        }
        Color32 texel = texture.GetPixels32(0, 0, 1, 1)[0];
        if (m_Step == 0)
        {
            m_First = texel;
            m_Material.SetProceduralFloat(kInput, kOtherTint);
        }
        else if (m_Step == 1)
        {
            m_Second = texel;
            if (Same(m_First, m_Second))
                m_Problems.Add("the texel stayed " + Text(texel) + " with the tint changed");
            m_Material.SetProceduralFloat(kInput, m_Tint);
        }
        else if (!Same(texel, m_First))
            m_Problems.Add("the tint set back gave " + Text(texel) + ", not " + Text(m_First));
        if (m_Step < 2)
            m_Material.RebuildTextures();
        if (++m_Step > 2)
            Finish();
    }

    static bool Same(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
    static string Text(Color32 c) { return String.Format("({0}, {1}, {2}, {3})", c.r, c.g, c.b, c.a); }

    void Finish()
    {
        m_Step = 3;
        SampleChecks.Report(kCheck, m_Problems.Count == 0,
                            "Procedural material: " + (m_Problems.Count == 0 ? String.Format("tint {0} gives {1}, tint {2} gives {3}", m_Tint, Text(m_First), kOtherTint, Text(m_Second))
                                                                             : string.Join("; ", m_Problems.ToArray())));
    }
}
