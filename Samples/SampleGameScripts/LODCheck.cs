using System;
using System.Collections.Generic;
using VornaEngine;

// The showcase's LOD group scene: the script gives the group two levels (the large box down to a
// screen height of 0.5, the small one down to 0.1) and renders its camera (disabled) from three
// distances along -z: half way to the first switch, between the switches and past the last.
// Check "LOD group": near only level 0 is drawn, between the switches only level 1, past the last
// switch neither. The switching distances come from the group's size as the group computed it
// (size / (2 tan(fov / 2) height)); renders come two frames apart so that what the previous one saw
// has gone invisible.
public class LODCheck : MonoBehaviour
{
    public const string kCheck = "LOD group";
    const float kStartSeconds = 0.5f;
    const float kGiveUpSeconds = 8;
    static readonly float[] kHeights = { 0.5f, 0.1f };

    public LODGroup group;
    public Renderer level0;
    public Renderer level1;

    int m_Step = -1;
    int m_NextFrame;
    float[] m_Distances;
    readonly List<string> m_Problems = new List<string>();
    string m_Seen = "";

    void Start()
    {
        group.SetLODS(new LOD[] { new LOD(kHeights[0], new Renderer[] { level0 }), new LOD(kHeights[1], new Renderer[] { level1 }) });
    }

    void Update()
    {
        if (m_Step >= 3 || Time.timeSinceLevelLoad < kStartSeconds || Time.frameCount < m_NextFrame)
            return;
        Camera camera = GetComponent<Camera>();
        if (m_Step < 0)
        {
            float k = 2 * (float)Math.Tan(camera.fieldOfView * Math.PI / 360);
            float switch0 = group.size / (k * kHeights[0]), switch1 = group.size / (k * kHeights[1]);
            m_Distances = new float[] { 0.5f * switch0, 0.5f * (switch0 + switch1), 1.5f * switch1 };
            m_Step = 0;
        }
        if (level0.isVisible || level1.isVisible)
        {
            if (Time.timeSinceLevelLoad > kGiveUpSeconds)
            {
                m_Problems.Add("the group never went unseen before render " + (m_Step + 1));
                m_Step = 3;
                Finish();
            }
            return;
        }
        Vector3 centre = group.transform.TransformPoint(group.localReferencePoint);
        transform.position = new Vector3(centre.x, centre.y, centre.z - m_Distances[m_Step]);
        transform.LookAt(centre);
        camera.Render();
        bool want0 = m_Step == 0, want1 = m_Step == 1;
        m_Seen += String.Format("{0}at {1:0.0}: {2}", m_Step == 0 ? "" : "; ", m_Distances[m_Step],
                                level0.isVisible ? "level 0" : level1.isVisible ? "level 1" : "nothing");
        if (level0.isVisible != want0 || level1.isVisible != want1)
            m_Problems.Add(String.Format("at {0:0.0} level 0 {1}, level 1 {2}", m_Distances[m_Step], level0.isVisible ? "drawn" : "culled",
                                         level1.isVisible ? "drawn" : "culled"));
        ++m_Step;
        m_NextFrame = Time.frameCount + 2;
        if (m_Step == 3)
            Finish();
    }

    void Finish()
    {
        SampleChecks.Report(kCheck, m_Problems.Count == 0 && group.lodCount == 2,
                            "LOD group of " + group.lodCount + " levels, size " + group.size.ToString("0.00") + ": " +
                                (m_Problems.Count == 0 ? m_Seen : string.Join("; ", m_Problems.ToArray())));
    }
}
